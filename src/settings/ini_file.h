#pragma once
// The per-user store's INI file: "[section]" lines, "key=value" lines and comments (";"
// or "#"). Sections and keys compare without regard to case, as the platform's per-user
// settings do; a value keeps its inner blanks, and a pair of double quotes around it is
// dropped (so that blanks at its ends can be kept). A rewrite keeps every line it does
// not change, malformed ones included.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/parse_report.h"
#include "settings/store_document.h"

namespace brackwell {

class IniFile {
public:
    // Reads as much as is sound; every malformed line is kept, and named in problems().
    static IniFile parse(std::string_view content);

    const std::vector<ParseProblem>& problems() const { return problems_; }
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Why a section, key or value cannot be written to the file; nullopt when it can.
    static std::optional<std::string> unwritable(std::string_view section, std::string_view key,
                                                 std::string_view value);
    // Sets a value; the caller has checked it with unwritable().
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const { return document_.text(); }

private:
    StoreDocument document_;
    std::vector<ParseProblem> problems_;
};

}  // namespace brackwell
