/*
 * utf8SequenceAt() alone judges what is well formed; the other functions step through a text by
 * the length it returns, which is at least 1, so their loops always advance.
 */
#include "pagewright/utf8_text.h"

namespace pagewright {

// The byte at `i` is read unchecked, so `i` must lie inside the text. E2 82 41 returns 2 with
// `valid` false: the two bytes could begin a character, and 41 is left for the next call.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i, bool& valid) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        valid = true;
        return 1;
    }
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 1;
    std::size_t k = 1;
    while (k < length && i + k < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // Only the second byte has narrower limits: they exclude overlong forms after E0 and F0,
        // surrogates after ED, and values above U+10FFFF after F4.
        const unsigned low = k > 1 ? 0x80 : lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = k > 1 ? 0xBF : lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (next < low || next > high) break;
        ++k;
    }
    valid = length > 1 && k == length;
    return k;
}

std::size_t appendUtf8Character(std::string& out, std::string_view text, std::size_t i) {
    bool valid = false;
    const std::size_t length = utf8SequenceAt(text, i, valid);
    if (valid) {
        out.append(text.substr(i, length));
    } else {
        out += "\xEF\xBF\xBD";
    }
    return i + length;
}

void appendValidUtf8(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) i = appendUtf8Character(out, text, i);
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool valid = false;
        const std::size_t length = utf8SequenceAt(text, i, valid);
        const auto lead = static_cast<unsigned char>(text[i]);
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; valid && k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(valid ? code : U'?');
        i += length;
    }
    return out;
}

}  // namespace pagewright
