/*
 * Holds a settings text as an ordered list of entries, each with its raw text beside the section,
 * name and data decoded from it. text() joins the raw parts, so entries that were not edited come
 * back byte for byte. A reader adds entries in file order, and a value joins the section opened
 * last. Edits have to change raw text and decoded fields together, or lookups and output drift
 * apart.
 */
#include "settings/store_document.h"

#include <algorithm>

namespace brackwell {

// Lines keep their endings, so joining them gives the input back: "a\r\nb" splits into "a\r\n" and
// "b". Empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string_view lineContent(std::string_view line) {
    // The order matters: the carriage return is last only once the line feed is gone.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Returns a view into the argument, which must outlive it.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Only ASCII letters are folded; all other bytes, including those of UTF-8 letters, must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

bool isBlankLine(std::string_view raw) { return raw.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

void StoreDocument::addOther(std::string raw) { entries_.push_back({Kind::Other, std::move(raw), {}, {}, 0, {}}); }

void StoreDocument::addSection(std::string raw, std::string name) {
    // Copied before the next line moves name away.
    openSection_ = name;
    entries_.push_back({Kind::Section, std::move(raw), std::move(name), {}, 0, {}});
}

bool StoreDocument::addValue(std::string raw, std::string name, std::uint32_t type, std::string data) {
    // Without an open section nothing is stored, and the caller has to keep the line itself.
    if (!openSection_) return false;
    entries_.push_back({Kind::Value, std::move(raw), *openSection_, std::move(name), type, std::move(data)});
    return true;
}

void StoreDocument::prepend(std::string raw) {
    entries_.insert(entries_.begin(), {Kind::Other, std::move(raw), {}, {}, 0, {}});
}

const StoreDocument::Entry* StoreDocument::findValue(std::string_view section, std::string_view name) const {
    // Searching from the end lets the last duplicate win, the same one setValue replaces. The
    // pointer is good only until entries_ changes.
    auto found = std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& e) {
        return e.kind == Kind::Value && sameName(e.section, section) && sameName(e.name, name);
    });
    return found == entries_.rend() ? nullptr : &*found;
}

bool StoreDocument::hasSection(std::string_view section) const {
    return std::ranges::any_of(entries_,
                               [&](const Entry& e) { return e.kind == Kind::Section && sameName(e.section, section); });
}

bool StoreDocument::blank() const {
    return std::ranges::all_of(entries_, [](const Entry& e) { return isBlankLine(e.raw); });
}

std::string StoreDocument::lineEnding() const {
    // The first line feed found decides for the whole document, even if later lines differ.
    for (const Entry& e : entries_) {
        std::size_t newline = e.raw.find('\n');
        if (newline != std::string::npos) return newline > 0 && e.raw[newline - 1] == '\r' ? "\r\n" : "\n";
    }
    return "\n";
}

void StoreDocument::endLastLine() {
    if (entries_.empty() || entries_.back().raw.empty()) return;
    std::string& raw = entries_.back().raw;
    // A carriage return at the very end already ends the line as it is read; adding a whole
    // ending after it would leave that return inside the line.
    if (raw.back() == '\r')
        raw += '\n';
    else if (raw.back() != '\n')
        raw += lineEnding();
}

void StoreDocument::appendSection(std::string_view section, const std::string& line) {
    std::string ending = lineEnding();
    endLastLine();
    // The last line has to be ended first; otherwise this would merely end it instead of adding a
    // blank line.
    if (!entries_.empty() && !isBlankLine(entries_.back().raw)) addOther(ending);
    addSection(line + ending, std::string(section));
}

// line must describe the same value as type and data, and carry no ending of its own.
void StoreDocument::setValue(std::string_view section, std::string_view name, std::uint32_t type, std::string data,
                             const std::string& line, const std::string& sectionLine) {
    std::string ending = lineEnding();
    auto current = std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& e) {
        return e.kind == Kind::Value && sameName(e.section, section) && sameName(e.name, name);
    });
    if (current != entries_.rend()) {
        // A last line without an ending stays without one.
        bool ended = !current->raw.empty() && current->raw.back() == '\n';
        current->raw = line + (ended ? ending : "");
        current->name = std::string(name);
        current->type = type;
        current->data = std::move(data);
        return;
    }
    auto block = std::find_if(entries_.rbegin(), entries_.rend(),
                              [&](const Entry& e) { return e.kind == Kind::Section && sameName(e.section, section); });
    if (block == entries_.rend()) {
        appendSection(section, sectionLine);
        entries_.push_back(
            {Kind::Value, line + ending, std::string(section), std::string(name), type, std::move(data)});
        return;
    }
    // After the last line of the block that is not blank, so that the value stays with its
    // section and the blank lines between blocks stay where they are.
    auto start = block.base() - 1;
    // start is the section's own line; the block runs to the next section of whatever name.
    auto end = std::find_if(start + 1, entries_.end(), [](const Entry& e) { return e.kind == Kind::Section; });
    auto last = start;
    for (auto it = start + 1; it != end; ++it)
        if (!isBlankLine(it->raw)) last = it;
    // Only the document's last line can lack its ending. This changes text without adding an
    // entry, so last stays valid for the insert.
    if (last + 1 == entries_.end()) endLastLine();
    entries_.insert(last + 1,
                    {Kind::Value, line + ending, std::string(section), std::string(name), type, std::move(data)});
}

std::string StoreDocument::text() const {
    std::string out;
    for (const Entry& e : entries_) out += e.raw;
    return out;
}

}  // namespace brackwell
