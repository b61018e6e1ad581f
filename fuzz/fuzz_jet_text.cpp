// Jet text values from any bytes: as Jet 4 text (UTF-16 or its compressed form) and in a
// single-byte and a two-byte code page, the result is always valid UTF-8, as the database
// requires of text.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/jet_text.h"
#include "fuzz_check.h"

namespace {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brackwell::dao::JetText;
    static const JetText unicode = JetText::unicode();
    static const JetText western = JetText::codePage(1252);
    static const JetText japanese = JetText::codePage(932);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const JetText* text : {&unicode, &western, &japanese})
        brackwell::fuzz::expect(validUtf8((*text)(data, size)), "the text is not valid UTF-8", input);
    return 0;
}
