#pragma once
// Dates on the command line: YYYY-MM-DD arguments read into OLE dates, and the long form
// ("1 April 2004") that the statement's period texts default to.

#include <string>

namespace brackwell::cli {

// The OLE date of a YYYY-MM-DD argument; a UsageError naming `what` (such as "--from")
// when the text is not in that form, is no calendar day, or falls before the year 101.
double parseDateArgument(const std::string& text, const std::string& what);

// Day, the user's locale's month name and year: "1 April 2004".
std::string longDate(double oleDate);

}  // namespace brackwell::cli
