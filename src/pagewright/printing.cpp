/*
 * Builds the pages a print job sends by copying the chosen range out of a laid-out document, once
 * per copy.
 */
#include "pagewright/printing.h"

#include <algorithm>

namespace pagewright {

Document chosenPages(const Document& document, const PrintChoice& choice) {
    const int count = static_cast<int>(document.pages.size());
    const bool whole = choice.firstPage <= 0 && choice.lastPage <= 0;
    if (count == 0 || (whole && choice.copies <= 1)) return document;
    const int first = whole ? 1 : std::clamp(choice.firstPage, 1, count);
    // Using `first` as the lower bound keeps the range from being empty: with 5 pages, a choice of
    // 8 to 2 becomes 5 to 5.
    const int last = whole || choice.lastPage <= 0 ? count : std::clamp(choice.lastPage, first, count);
    Document chosen{document.widthMm, document.heightMm, {}, document.title, document.creator, document.printedAt};
    for (int copy = 0; copy < std::max(1, choice.copies); ++copy) {
        for (int page = first; page <= last; ++page) chosen.pages.push_back(document.pages[static_cast<std::size_t>(page - 1)]);
    }
    return chosen;
}

}  // namespace pagewright
