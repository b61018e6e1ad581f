#pragma once
// Renders laid-out pages as fixed-width text for the text export and the terminal preview:
// positions map to a grid of 2.1 mm columns (100 on an A4 page) and rows of six to the
// inch; texts keep their alignment in their boxes and are cut to them with an ellipsis,
// horizontal rules become dashes, and pages are separated by a form feed.

#include <string>
#include <vector>

#include "pagewright/page_model.h"

namespace pagewright {

inline constexpr double kTextColumnMm = 2.1;
inline constexpr double kTextRowMm = 25.4 / 6;

// One page as lines ending in "\n", trailing blanks and blank lines removed.
std::string renderTextPage(const Page& page);

// Each page of the document so.
std::vector<std::string> renderTextPages(const Document& document);

// The pages joined by form feeds.
std::string renderText(const Document& document);

}  // namespace pagewright
