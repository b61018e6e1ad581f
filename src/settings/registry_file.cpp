/*
 * Reads the text of a registry export line by line and writes single values back in the same
 * notation. parse hands each line it meets to the StoreDocument, decoded where it can be and as
 * plain text where it cannot, so text() still returns the input unchanged. parseValueLine and
 * formatValueLine are the two directions of one conversion and have to change together. Text is
 * UTF-8 in memory and becomes UTF-16LE only inside hex data. createKey and setValue do not look at
 * rewritable_, so that check rests with the caller.
 */
#include "settings/registry_file.h"

#include <algorithm>

#include "settings/settings.h"

namespace brackwell {

namespace {

// Parser and formatter both ask this to decide whether hex data is converted or passed byte for
// byte; if they disagreed, a value would change on its way through the file.
bool isTextType(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameName(text.substr(0, prefix.size()), prefix);
}

std::optional<std::uint32_t> parseHex(std::string_view digits) {
    // Eight digits fill 32 bits, so the shift below never pushes one out.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t number = 0;
    for (char c : digits) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return std::nullopt;
        // "1f" goes 0, 1, 0x1f, which is 31.
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    return number;
}

std::string hexText(std::uint32_t number, int width) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // The body runs before the test, so zero still gives a digit. width is a minimum: 10 at width
    // 2 gives "0a", and a longer number is not cut.
    do {
        text.insert(text.begin(), kDigits[number & 0xF]);
        number >>= 4;
    } while (number != 0 || static_cast<int>(text.size()) < width);
    return text;
}

// Low byte first. The unit must fit 16 bits, so larger code points have to be split into a
// surrogate pair before they get here.
void appendUtf16(std::string& out, std::uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// Each byte after the lead carries six bits: U+20AC becomes E2 82 AC. The code point is not
// checked here; fromUtf16le replaces surrogates before calling.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text bytes to the UTF-16LE the export writes. A byte that is not part of valid UTF-8
// becomes the lone surrogate U+DC80..U+DCFF, which the way back turns into that byte again.
std::string toUtf16le(std::string_view text) {
    // Indexed by sequence length: the smallest code point that needs that many bytes. It rejects
    // overlong forms such as C0 80, which decodes to 0 although two bytes start at 0x80.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
        std::uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = cp << 6 | (next & 0x3Fu);
        }
        // Encoded surrogates must be refused: ED B2 80 would decode to U+DC80, which fromUtf16le
        // would take for the single byte 0x80.
        valid = valid && cp >= kLeast[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!valid) {
            // An ASCII byte is always valid, so lead is at least 0x80 here and the unit lands in
            // the reserved range. Only one byte is consumed, which gives the bytes after it a
            // fresh chance to start a valid sequence.
            appendUtf16(out, 0xDC00u + lead);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits give D83D, its lower ten DE00.
            appendUtf16(out, 0xD800u + ((cp - 0x10000) >> 10));
            appendUtf16(out, 0xDC00u + ((cp - 0x10000) & 0x3FF));
        } else {
            appendUtf16(out, cp);
        }
        i += length;
    }
    return out;
}

// UTF-16LE bytes (an even number) to text bytes; see toUtf16le. Any other lone surrogate
// becomes U+FFFD.
std::string fromUtf16le(std::string_view bytes) {
    auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t unit = unitAt(i);
        // Pairs are tested before escaped bytes, because the second half of a pair may itself lie
        // in DC80..DCFF. toUtf16le never writes a high surrogate alone, so an escaped byte of its
        // making is not mistaken for such a half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size() && unitAt(i + 2) >= 0xDC00 &&
            unitAt(i + 2) <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);
        } else {
            appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
    return out;
}

// A text between double quotes, from text[pos] == '"'; \\ and \" are the only escapes.
std::optional<std::string> readQuoted(std::string_view text, std::size_t& pos) {
    std::string out;
    // The opening quote is skipped unseen. On success pos stands just past the closing quote,
    // where the callers go on reading.
    for (++pos; pos < text.size();) {
        char c = text[pos++];
        if (c == '"') return out;
        if (c == '\\') {
            // A single backslash before any other character fails the whole text, so a path has to
            // be written as "C:\\temp".
            if (pos >= text.size() || (text[pos] != '\\' && text[pos] != '"')) return std::nullopt;
            c = text[pos++];
        }
        out += c;
    }
    return std::nullopt;
}

// Whether a value line's data is hex: "name"=hex... or @=hex...
bool isHexData(std::string_view line) {
    std::size_t pos = 0;
    if (line.starts_with('@')) {
        pos = 1;
    } else if (!readQuoted(line, pos)) {
        return false;
    }
    return line.substr(pos).starts_with("=hex");
}

// The inverse of readQuoted: a\b becomes "a\\b". Line breaks have no escape, which is why quotable
// turns away data that holds them.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

std::optional<std::string> parseHexBytes(std::string_view list) {
    std::string bytes;
    // No bytes at all is a valid, empty value, whereas an empty item between or after commas fails
    // in parseHex.
    if (trimmed(list).empty()) return bytes;
    for (std::size_t start = 0;;) {
        std::size_t comma = list.find(',', start);
        // Without a further comma the count is npos, which takes the rest of the list.
        std::string_view item = trimmed(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
        auto byte = item.size() <= 2 ? parseHex(item) : std::nullopt;
        if (!byte) return std::nullopt;
        bytes += static_cast<char>(*byte);
        if (comma == std::string_view::npos) return bytes;
        start = comma + 1;
    }
}

// The name stays empty for an @ line, and the empty name is how the key's default value is looked
// up.
struct ParsedValue {
    std::string name;
    RegistryValue value;
};

// Parses `"name"=data` or `@=data`; on failure returns what was expected.
std::optional<std::string> parseValueLine(std::string_view line, ParsedValue& parsed) {
    std::size_t pos = 0;
    // The line must not be empty; parse passes only lines that begin with a quote or @.
    if (line[0] == '@') {
        pos = 1;
    } else if (auto name = readQuoted(line, pos)) {
        parsed.name = std::move(*name);
    } else {
        return "a value name in double quotes, with \\\\ and \\\" as its only escapes";
    }
    std::string_view rest = trimmed(line.substr(pos));
    if (rest.empty() || rest[0] != '=') return "= after the value name";
    rest = trimmed(rest.substr(1));

    if (!rest.empty() && rest[0] == '"') {
        std::size_t end = 0;
        auto text = readQuoted(rest, end);
        if (!text) return "a text closed by \", with \\\\ and \\\" as its only escapes";
        if (!trimmed(rest.substr(end)).empty()) return "nothing after the text's closing quote";
        // The quoted form does not show the terminating zero, so it is added here: "ab" is held as
        // three bytes and "" as one.
        parsed.value = {REG_SZ, *text + '\0'};
        return std::nullopt;
    }
    if (startsWithNoCase(rest, "dword:")) {
        auto number = parseHex(rest.substr(6));
        if (!number) return "dword: followed by 8 hex digits";
        std::string data;
        // Lowest byte first, as the registry stores it: dword:0000012c, which is 300, becomes 2c
        // 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>(*number >> shift & 0xFF);
        parsed.value = {REG_DWORD, data};
        return std::nullopt;
    }
    if (startsWithNoCase(rest, "hex")) {
        // Plain hex: means binary; a number in parentheses names any other type. In hex(2): the
        // parenthesis is at 3 and the closing one at 5, so pos moves on to the colon at 6.
        std::uint32_t type = REG_BINARY;
        pos = 3;
        if (pos < rest.size() && rest[pos] == '(') {
            std::size_t close = rest.find(')', pos);
            auto number =
                close == std::string_view::npos ? std::nullopt : parseHex(rest.substr(pos + 1, close - pos - 1));
            if (!number) return "hex(type): with the type in hex digits";
            type = *number;
            pos = close + 1;
        }
        if (pos >= rest.size() || rest[pos] != ':') return "hex: or hex(type): before the bytes";
        auto bytes = parseHexBytes(rest.substr(pos + 1));
        if (!bytes) return "bytes of two hex digits separated by commas";
        // Checked before the conversion, since fromUtf16le would silently drop an odd last byte.
        if (isTextType(type) && bytes->size() % 2 != 0) return "UTF-16 text, an even number of bytes";
        parsed.value = {type, isTextType(type) ? fromUtf16le(*bytes) : std::move(*bytes)};
        return std::nullopt;
    }
    if (rest == "-") return "a value (deleting one with =- has no meaning in a store file)";
    return "a text in double quotes, dword: or hex: after =";
}

// A text stored with its one terminating zero and holding nothing a quoted line cannot.
bool quotable(std::string_view data) {
    // The first zero must also be the last byte, which rules out both a missing terminator and a
    // zero inside the text.
    return !data.empty() && data.find('\0') == data.size() - 1 && data.find_first_of("\r\n") == std::string_view::npos;
}

// The result has no line ending after its last line, which the document adds. ending is used only
// where long data wraps, so it should be the document's own.
std::string formatValueLine(std::string_view name, const RegistryValue& value, const std::string& ending) {
    std::string line = (name.empty() ? std::string("@") : quoted(name)) + "=";
    // Text that is not quotable falls through to hex(1), which keeps its exact form: "ab" without
    // a terminator becomes hex(1):61,00,62,00 and reads back without one.
    if (value.type == REG_SZ && quotable(value.data))
        return line + quoted(std::string_view(value.data).substr(0, value.data.size() - 1));
    // A REG_DWORD of any other size cannot be shown as a number and is written as hex(4).
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[i]);
        return line + "dword:" + hexText(number, 8);
    }
    line += value.type == REG_BINARY ? std::string("hex:") : "hex(" + hexText(value.type, 1) + "):";
    // Wrapped as the export wraps long data: lines of at most 80 characters, each but the
    // last ending in ",\", the next indented by two blanks.
    std::string bytes = isTextType(value.type) ? toUtf16le(value.data) : value.data;
    std::size_t column = line.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string item = hexText(static_cast<unsigned char>(bytes[i]), 2) + (i + 1 < bytes.size() ? "," : "");
        // The limit of 78 leaves room for the backslash. A continued line takes 25 bytes, 2 + 25 *
        // 3 = 77 columns; one more would reach 80. The test on i keeps the first byte beside the
        // name, however long the name is.
        if (column + item.size() > 78 && i > 0) {
            line += "\\" + ending + "  ";
            column = 2;
        }
        line += item;
        column += item.size();
    }
    return line;
}

}  // namespace

RegistryFile RegistryFile::parse(std::string_view content) {
    RegistryFile file;
    // The content is kept as one undecoded entry, so no key or value is found in it.
    if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
        file.problems_.push_back({1, "UTF-8 text, but the file is UTF-16 (convert it: iconv -f UTF-16 -t UTF-8)"});
        file.rewritable_ = false;
        file.document_.addOther(std::string(content));
        return file;
    }
    std::vector<std::string> lines = splitLines(content);
    std::size_t i = 0;
    // An empty or all-blank file needs no header, as startFile supplies it with the first write.
    // Passing this test also means lines[0] exists.
    if (std::ranges::any_of(lines, [](const std::string& l) { return !trimmed(lineContent(l)).empty(); })) {
        std::string_view first = lineContent(lines[0]);
        if (first.starts_with(kUtf8Mark)) first.remove_prefix(kUtf8Mark.size());
        // The mark is left out of the comparison only; the stored line keeps it. When the header
        // is missing, i stays 0 and the loop below treats the first line like any other.
        if (trimmed(first) == kRegistryFileHeader) {
            file.document_.addOther(lines[i++]);
        } else {
            file.problems_.push_back({1, "\"" + std::string(kRegistryFileHeader) + "\" as the first line"});
            file.rewritable_ = false;
        }
    }
    for (; i < lines.size(); ++i) {
        // Taken before continuation lines advance i, so a problem in wrapped data is reported at
        // the line where the value starts.
        std::size_t number = i + 1;
        std::string raw = lines[i];
        std::string_view text = trimmed(lineContent(raw));
        std::optional<std::string> problem;
        if (text.empty() || text[0] == ';') {
            file.document_.addOther(std::move(raw));
            continue;
        }
        if (text[0] == '[') {
            if (text.size() > 2 && text.back() == ']' && text[1] != '-') {
                // Copied out before raw is moved, because text is a view into raw.
                std::string path(text.substr(1, text.size() - 2));
                file.document_.addSection(std::move(raw), std::move(path));
                continue;
            }
            problem = text.size() > 1 && text[1] == '-'
                          ? "a key (deleting one with [-...] has no meaning in a store file)"
                          : "a key path between [ and ]";
        } else if (text[0] == '"' || text[0] == '@') {
            // Long hex data continues on the next line after a closing backslash; a quoted
            // text never does, even one cut short after a backslash.
            std::string logical(text);
            while (isHexData(logical) && logical.ends_with('\\') && i + 1 < lines.size()) {
                raw += lines[++i];
                logical.pop_back();
                logical += trimmed(lineContent(lines[i]));
            }
            ParsedValue parsed;
            problem = parseValueLine(logical, parsed);
            if (!problem) {
                // raw is copied, not moved: if no section is open, addValue refuses and the line
                // is still needed for addOther below.
                if (file.document_.addValue(raw, std::move(parsed.name), parsed.value.type,
                                            std::move(parsed.value.data)))
                    continue;
                problem = "a [key] line before the first value";
            }
        } else {
            problem = "a [key] line, a value (\"name\"=data or @=data) or a comment (;)";
        }
        file.problems_.push_back({number, std::move(*problem)});
        file.document_.addOther(std::move(raw));
    }
    return file;
}

bool RegistryFile::hasKey(std::string_view path) const {
    return std::ranges::any_of(document_.entries(), [&](const StoreDocument::Entry& e) {
        if (e.kind != StoreDocument::Kind::Section) return false;
        // A key may exist only through its subkeys: the section A\B answers for A, but AB does
        // not, since a backslash must follow the path.
        std::string_view name = e.section;
        return sameName(name, path) ||
               (name.size() > path.size() && name[path.size()] == '\\' && sameName(name.substr(0, path.size()), path));
    });
}

std::optional<RegistryValue> RegistryFile::value(std::string_view keyPath, std::string_view name) const {
    // Of several values with the same name, the last in the file answers. The result is a copy and
    // outlives later changes to the document.
    const StoreDocument::Entry* entry = document_.findValue(keyPath, name);
    if (entry == nullptr) return std::nullopt;
    return RegistryValue{entry->type, entry->data};
}

void RegistryFile::startFile() {
    // Must run before a section is added, because after that the document is no longer blank and
    // would never get its header.
    if (document_.blank()) document_.prepend(std::string(kRegistryFileHeader) + document_.lineEnding());
}

void RegistryFile::createKey(std::string_view path) {
    // A key that exists only through a subkey counts as present, so no line is added for it.
    if (hasKey(path)) return;
    startFile();
    document_.appendSection(path, "[" + std::string(path) + "]");
}

void RegistryFile::setValue(std::string_view keyPath, std::string_view name, const RegistryValue& value) {
    startFile();
    // The decoded data and the formatted line go in together, so that value() and text() agree
    // afterwards. The section line is used only if the key has none yet.
    document_.setValue(keyPath, name, value.type, value.data, formatValueLine(name, value, document_.lineEnding()),
                       "[" + std::string(keyPath) + "]");
}

}  // namespace brackwell
