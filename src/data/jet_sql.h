#pragma once
// Text-level handling of queries in the host's Jet dialect: turning it into SQL that SQLite
// runs, and reading the shape of a SELECT so the engine can type its expression columns.
// Pure functions over text; quoted values and bracketed names are never looked into.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwell::jet {

// Replaces every date literal #mm/dd/yyyy# (month and day of one or two digits, "/" or "-"
// between the parts, a real calendar day of the years 100 to 9999) by its OLE day number with
// a blank on each side: "#04/01/2004#" becomes " 38078 ". Text between apostrophes ('' inside
// one), between double quotes and between square brackets is left alone, and so is any "#"
// that does not open such a literal.
std::string rewriteDateLiterals(std::string_view sql);

// The OLE day number of the date literal that opens at `at` (a "#"), as rewriteDateLiterals
// reads it, and in `end` the index behind its closing "#"; nothing when none opens there.
std::optional<long> dateLiteralAt(std::string_view sql, std::size_t at, std::size_t& end);

// One item of a select list: when the item is a single function call (an alias after it
// allowed), the call's lower-case name and its argument text; both empty otherwise.
struct SelectItem {
    std::string function;
    std::string argument;
};

// The select list of a SELECT and its FROM clause (the text after the top-level FROM up to the
// next clause, empty when there is none).
struct SelectShape {
    std::vector<SelectItem> items;
    std::string from;
};

// The shape of a query that starts with SELECT; nothing for any other text.
std::optional<SelectShape> parseSelect(std::string_view sql);

}  // namespace brackwell::jet
