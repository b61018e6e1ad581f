#pragma once
// A registry export file ("Windows Registry Editor Version 5.00") as the machine-wide
// store: its keys and typed values, read from the text and written back in the same
// format with every line that did not change kept as it stood. Value data is held as the
// registry's ANSI calls hand it out: the text types as bytes (UTF-8 standing in for the
// ANSI code page) with the terminating zero they were stored with, the others as stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/parse_report.h"
#include "settings/store_document.h"

namespace brackwell {

inline constexpr std::string_view kRegistryFileHeader = "Windows Registry Editor Version 5.00";

struct RegistryValue {
    std::uint32_t type = 0;
    std::string data;

    bool operator==(const RegistryValue&) const = default;
};

class RegistryFile {
public:
    // Reads as much as is sound; every malformed line is kept, and named in problems().
    static RegistryFile parse(std::string_view content);

    const std::vector<ParseProblem>& problems() const { return problems_; }
    // False for a file that could not be written back without harm: UTF-16 text, or text
    // that does not start with the header line (and so may be no registry file at all).
    bool rewritable() const { return rewritable_; }

    // Key paths are full paths from the root: "HKEY_LOCAL_MACHINE\SOFTWARE\...".
    // True when the file holds the key or a key beneath it.
    bool hasKey(std::string_view path) const;
    // A value by name; the empty name is the key's default value ("@").
    std::optional<RegistryValue> value(std::string_view keyPath, std::string_view name) const;

    void createKey(std::string_view path);
    void setValue(std::string_view keyPath, std::string_view name, const RegistryValue& value);

    std::string text() const { return document_.text(); }

private:
    // Gives a file that holds nothing yet its header line.
    void startFile();

    StoreDocument document_;
    std::vector<ParseProblem> problems_;
    bool rewritable_ = true;
};

}  // namespace brackwell
