#pragma once
// A store file held as its lines, grouped into sections (a registry key, an INI section)
// of named values. Every entry keeps the text it was read from, so writing the document
// back gives every line it did not change byte for byte, malformed ones included.
// Section and value names compare without regard to (ASCII) case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwell {

// The UTF-8 byte-order mark that some editors put before a file's text.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The lines of a text, each with its line ending ("\n" or "\r\n"); the last may have none.
std::vector<std::string> splitLines(std::string_view text);
// A line without its ending.
std::string_view lineContent(std::string_view line);
std::string_view trimmed(std::string_view text);
bool sameName(std::string_view a, std::string_view b);

class StoreDocument {
public:
    enum class Kind { Other, Section, Value };

    struct Entry {
        Kind kind = Kind::Other;
        std::string raw;      // the lines as they stand in the file, endings included
        std::string section;  // a section's name, or the name of the section a value lies in
        std::string name;     // a value's name
        std::uint32_t type = 0;
        std::string data;
    };

    // Building the document while parsing, line by line in file order.
    void addOther(std::string raw);
    void addSection(std::string raw, std::string name);
    // A value of the section added last; false (and nothing added) before any section.
    bool addValue(std::string raw, std::string name, std::uint32_t type, std::string data);
    // Puts a line before all others.
    void prepend(std::string raw);

    const std::vector<Entry>& entries() const { return entries_; }
    // The value that counts: the last one of that name in that section.
    const Entry* findValue(std::string_view section, std::string_view name) const;
    bool hasSection(std::string_view section) const;
    // True when the document holds nothing but blank lines.
    bool blank() const;
    // The line ending the file uses (that of its first line), "\n" for a file without one.
    std::string lineEnding() const;

    // Appends a section block at the end, after a blank line. `line` has no ending.
    void appendSection(std::string_view section, const std::string& line);
    // Sets a value: rewrites the line of the value that counts, or adds the line at the end
    // of the section's last block, or appends a new block for the section (`sectionLine`).
    void setValue(std::string_view section, std::string_view name, std::uint32_t type, std::string data,
                  const std::string& line, const std::string& sectionLine);

    std::string text() const;

private:
    // Gives the last line an ending, so that lines can follow it.
    void endLastLine();

    std::vector<Entry> entries_;
    // The name of the section added last, which the values added next belong to.
    std::optional<std::string> openSection_;
};

}  // namespace brackwell
