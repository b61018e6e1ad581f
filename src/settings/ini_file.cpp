#include "settings/ini_file.h"

namespace brackwell {

namespace {

// Every INI value is text; the document's type field is not used here.
constexpr std::uint32_t kText = 0;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Drops one pair of quotes at most: a lone quote is too short and stays, while "" gives an empty
// value.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

// The value as it must stand after "=" so that reading gives it back.
std::string written(std::string_view value) {
    // Reading trims the value and drops one outer pair of quotes, so a value with a blank or a
    // quote at either end gets a further pair: "a" with its quotes is written as ""a"" and reads
    // back as "a".
    if (!value.empty() &&
        (isBlank(value.front()) || isBlank(value.back()) || value.front() == '"' || value.back() == '"'))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

}  // namespace

IniFile IniFile::parse(std::string_view content) {
    IniFile file;
    std::vector<std::string> lines = splitLines(content);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& raw = lines[i];
        std::string_view content = lineContent(raw);
        // A file saved with a UTF-8 byte-order mark reads as one without; the mark stays in the line.
        if (i == 0 && content.starts_with(kUtf8Mark)) content.remove_prefix(kUtf8Mark.size());
        std::string_view text = trimmed(content);
        std::string problem;
        if (text.empty() || text[0] == ';' || text[0] == '#') {
            file.document_.addOther(std::move(raw));
            continue;
        }
        if (text[0] == '[') {
            std::string name(text.size() >= 2 && text.back() == ']' ? trimmed(text.substr(1, text.size() - 2)) : "");
            if (!name.empty()) {
                file.document_.addSection(std::move(raw), std::move(name));
                continue;
            }
            problem = "a section name between [ and ]";
        } else if (std::size_t equals = text.find('='); equals != std::string_view::npos && equals > 0) {
            std::string key(trimmed(text.substr(0, equals)));
            std::string value(unquoted(trimmed(text.substr(equals + 1))));
            if (file.document_.addValue(raw, std::move(key), kText, std::move(value))) continue;
            problem = "a [section] line before the first setting";
        } else {
            problem = "key=value, a [section] line or a comment (; or #)";
        }
        file.problems_.push_back({i + 1, std::move(problem)});
        file.document_.addOther(std::move(raw));
    }
    return file;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const StoreDocument::Entry* entry = document_.findValue(section, key);
    if (entry == nullptr) return std::nullopt;
    return entry->data;
}

std::optional<std::string> IniFile::unwritable(std::string_view section, std::string_view key, std::string_view value) {
    auto breaksLine = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
    if (section.empty() || trimmed(section) != section || breaksLine(section))
        return "a section name must be non-empty, without blanks at its ends or line breaks";
    // A key starting with [, ; or # would read back as a section or a comment, and one holding "="
    // would be cut at it.
    if (key.empty() || trimmed(key) != key || breaksLine(key) || key.find('=') != std::string_view::npos ||
        key[0] == '[' || key[0] == ';' || key[0] == '#')
        return "a key must be non-empty, without blanks at its ends, line breaks or \"=\", and must not start with [ ; "
               "or #";
    if (breaksLine(value)) return "a value cannot hold a line break";
    return std::nullopt;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    document_.setValue(section, key, kText, std::string(value), std::string(key) + "=" + written(value),
                       "[" + std::string(section) + "]");
}

}  // namespace brackwell
