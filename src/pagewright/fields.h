#pragma once
// Engine fields in layout texts: "{page}", "{pages}" and "{date}" stand for the page
// number, the page count and the print date; "{Section.control}" for the text a body
// section's control was last emitted with before the page; "{{" and "}}" write a brace.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagewright {

struct FieldValues {
    int page = 1;
    int pages = 1;
    std::string date;
    // Emitted texts by "Section.control"; a control field not in it shows nothing.
    const std::map<std::string, std::string, std::less<>>* emitted = nullptr;
};

// Empty when every brace of the text belongs to a known field or an escape, else what is
// wrong, for a layout error message.
std::optional<std::string> fieldError(std::string_view text);

// The "Section.control" names of the text's control fields, in order; the text must have
// passed fieldError.
std::vector<std::string> controlFields(std::string_view text);

// Whether the text holds a brace at all, i.e. needs expanding.
bool hasFields(std::string_view text);

// The text with its fields replaced; the text must have passed fieldError.
std::string expandFields(std::string_view text, const FieldValues& values);

// The print date as the "{date}" field shows it: day, month name and year in the user's
// locale ("1 April 2004").
std::string formatPrintDate(double oleDate);

}  // namespace pagewright
