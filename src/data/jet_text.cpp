/*
 * Turns stored text into UTF-8 by one of two routes, picked by the code page the object holds: 0
 * runs the UTF-16 decoder here, any other number goes to the platform's converter. The decoder
 * assembles bytes into code units and feeds them singly to a writer, which holds back a high
 * surrogate until the next unit shows whether it has a partner. The writer must be finished after
 * the last unit, or a held surrogate would vanish.
 */
#include "data/jet_text.h"

#include <stdexcept>

#include "core/variant.h"
#include "platform/code_page.h"

namespace brackwell::dao {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// UTF-16 code units to UTF-8, pairing surrogates.
class Utf16Writer {
public:
    explicit Utf16Writer(std::string& out) : out_(out) {}

    void unit(char16_t u) {
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (pendingHigh_ != 0) {
            const char16_t first = pendingHigh_;
            pendingHigh_ = 0;
            if (low) {
                // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                text::appendUtf8(out_, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (u - 0xDC00));
                return;
            }
            // The held surrogate found no partner; the current unit is still handled below and may
            // itself start a pair.
            text::appendUtf8(out_, kReplacement);
        }
        if (high)
            pendingHigh_ = u;
        else
            text::appendUtf8(out_, low ? kReplacement : u);
    }

    // A unit cut short: the last byte of an odd count.
    void broken() {
        finish();
        text::appendUtf8(out_, kReplacement);
    }

    void finish() {
        if (pendingHigh_ != 0) text::appendUtf8(out_, kReplacement);
        pendingHigh_ = 0;
    }

private:
    std::string& out_;
    char16_t pendingHigh_ = 0;
};

void fromUtf16(const unsigned char* bytes, std::size_t size, std::string& out) {
    out.reserve(size);
    Utf16Writer writer(out);
    const bool compressed = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool oneByte = compressed;
    for (std::size_t i = compressed ? 2 : 0; i < size;) {
        // Tested before a pair is read, so a zero here is a switch even in a two-byte stretch: FF
        // FE 41 00 42 30 00 43 gives U+0041, U+3042, U+0043.
        if (compressed && bytes[i] == 0) {
            oneByte = !oneByte;
            ++i;
        } else if (oneByte) {
            writer.unit(bytes[i++]);
        } else if (i + 1 < size) {
            writer.unit(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
            i += 2;
        } else {
            writer.broken();
            ++i;
        }
    }
    writer.finish();
}

}  // namespace

JetText JetText::unicode() { return JetText(0); }

JetText JetText::codePage(int number) {
    // Replaced before construction, since a stored 0 would select UTF-16.
    if (number == 0) number = 1252;
    if (!platform::convertsCodePage(number))
        throw std::invalid_argument("its text is in code page " + std::to_string(number) +
                                    ", which this system cannot convert");
    return JetText(number);
}

std::string JetText::operator()(const unsigned char* bytes, std::size_t size) const {
    std::string out;
    decode(bytes, size, out);
    return out;
}

void JetText::decode(const unsigned char* bytes, std::size_t size, std::string& out) const {
    out.clear();
    if (codePage_ == 0)
        fromUtf16(bytes, size, out);
    else
        platform::appendFromCodePage(codePage_, bytes, size, out);
}

}  // namespace brackwell::dao
