#include "pagewright/json_renderer.h"

#include <cstdio>

namespace pagewright {

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0 when the byte there starts none.
std::size_t utf8Length(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    const auto second = static_cast<unsigned char>(text[i + 1 < text.size() ? i + 1 : i]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// Appends the text as a JSON string; invalid UTF-8 from the database becomes U+FFFD.
void appendString(std::string& out, const std::string& text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

}  // namespace

std::string renderJson(const std::vector<EmittedPage>& pages) {
    std::string out = "{\"pages\":[";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const EmittedPage& page = pages[p];
        if (p > 0) out += ',';
        out += "{\"number\":" + std::to_string(page.number) + ",\"sections\":[";
        for (std::size_t s = 0; s < page.sections.size(); ++s) {
            const EmittedSection& section = page.sections[s];
            if (s > 0) out += ',';
            out += "{\"name\":";
            appendString(out, section.name);
            out += ",\"controls\":{";
            for (std::size_t c = 0; c < section.controls.size(); ++c) {
                if (c > 0) out += ',';
                appendString(out, section.controls[c].name);
                out += ':';
                appendString(out, section.controls[c].text);
            }
            out += "}}";
        }
        out += "]}";
    }
    out += "]}\n";
    return out;
}

}  // namespace pagewright
