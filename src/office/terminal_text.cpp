/*
 * Copies the text byte by byte, escaping C0 and DEL as single bytes and C1 in its two-byte UTF-8
 * form.
 */
#include "office/terminal_text.h"

#include <cstdio>

namespace brackwell::office {

std::string shownOnTerminal(const std::string& text, bool reversible) {
    std::string out;
    char code[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(code, sizeof code, "\\u%04x", next);
            out += code;
            ++i;
        } else {
            if (reversible && c == '\\') out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace brackwell::office
