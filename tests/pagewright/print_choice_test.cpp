// What a print dialog's choice prints of a document: its page range, copies one whole copy
// after another, and ranges that reach past the document kept to its pages.

#include <gtest/gtest.h>

#include <vector>

#include "pagewright/printing.h"

namespace pagewright {
namespace {

std::vector<int> printed(int pages, const PrintChoice& choice) {
    Document document;
    for (int number = 1; number <= pages; ++number) document.pages.push_back(Page{number, {}});
    document.title = "Statement";
    const Document chosen = chosenPages(document, choice);
    EXPECT_EQ(chosen.title, "Statement");
    std::vector<int> numbers;
    for (const Page& page : chosen.pages) numbers.push_back(page.number);
    return numbers;
}

TEST(PrintChoice, PrintsTheRangeChosenAsManyTimesAsAsked) {
    struct Case {
        const char* label;
        PrintChoice choice;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {"everything once", {"", 1, 0, 0}, {1, 2, 3, 4}},
        {"a range", {"", 1, 2, 3}, {2, 3}},
        {"two copies, collated", {"", 2, 3, 4}, {3, 4, 3, 4}},
        {"everything twice", {"", 2, 0, 0}, {1, 2, 3, 4, 1, 2, 3, 4}},
        {"a range past the end", {"", 1, 3, 9}, {3, 4}},
        {"a range wholly past the end", {"", 1, 7, 9}, {4}},
        {"a range backwards", {"", 1, 3, 2}, {3}},
        {"no copies", {"", 0, 1, 1}, {1}},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(4, c.choice), c.pages) << c.label;
    EXPECT_TRUE(printed(0, PrintChoice{"", 2, 1, 3}).empty()) << "a document without pages";
}

}  // namespace
}  // namespace pagewright
