#include "data/jet_text.h"

#include <cerrno>
#include <stdexcept>

#include "core/variant.h"

namespace brackwell::dao {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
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
                text::appendUtf8(out_, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (u - 0xDC00));
                return;
            }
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

std::string fromUtf16(const unsigned char* bytes, std::size_t size) {
    std::string out;
    out.reserve(size);
    Utf16Writer writer(out);
    const bool compressed = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool oneByte = compressed;
    for (std::size_t i = compressed ? 2 : 0; i < size;) {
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
    return out;
}

}  // namespace

JetText JetText::unicode() { return JetText(kNoConverter); }

JetText JetText::codePage(int number) {
    if (number == 0) number = 1252;
    const std::string name = "CP" + std::to_string(number);
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == kNoConverter)
        throw std::invalid_argument("its text is in code page " + std::to_string(number) +
                                    ", which this system cannot convert");
    return JetText(converter);
}

JetText::JetText(JetText&& other) noexcept : converter_(other.converter_) { other.converter_ = kNoConverter; }

JetText::~JetText() {
    if (converter_ != kNoConverter) iconv_close(converter_);
}

std::string JetText::operator()(const unsigned char* bytes, std::size_t size) const {
    return converter_ == kNoConverter ? fromUtf16(bytes, size) : fromCodePage(bytes, size);
}

std::string JetText::fromCodePage(const unsigned char* bytes, std::size_t size) const {
    // Four bytes of UTF-8 for each byte read is room enough for every code page; more is made
    // should one need it.
    std::string out(size * 4 + 4, '\0');
    char* to = out.data();
    std::size_t toLeft = out.size();
    auto grow = [&] {
        const std::size_t used = out.size() - toLeft;
        out.resize(out.size() * 2);
        to = out.data() + used;
        toLeft = out.size() - used;
    };
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = size;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0 && iconv(converter_, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // A byte the code page does not define, or a character cut short at the end.
        if (toLeft < 3) grow();
        for (char c : {'\xEF', '\xBF', '\xBD'}) *to++ = c;
        toLeft -= 3;
        ++in;
        --inLeft;
    }
    while (iconv(converter_, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1) && errno == E2BIG) grow();
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace brackwell::dao
