#include "pagewright/json_renderer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pagewright/utf8_text.h"

namespace pagewright {

namespace {

// The bytes that stand for themselves in a JSON string: ASCII but the controls, the double
// quote and the backslash.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

// Whether none of eight bytes needs escaping: none is a control, a quote, a backslash or
// beyond ASCII. (A byte's high bit is set below where one of them is, and only there.)
bool allPlain(std::uint64_t bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const std::uint64_t quotes = bytes ^ (kOnes * '"');
    const std::uint64_t backslashes = bytes ^ (kOnes * '\\');
    return ((((bytes - kOnes * 0x20) & ~bytes) | ((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes) |
             bytes) &
            kHighBits) == 0;
}

// The JSON text as it is written: bytes go straight into a buffer, which is handed on
// whenever the next piece would not fit.
class JsonOutput {
public:
    explicit JsonOutput(const std::function<void(std::string_view)>& sink) : sink_(sink), buffer_(kPiece) {}

    // Where the next `size` bytes go; write them there and call `wrote` with their end.
    char* room(std::size_t size) {
        if (buffer_.size() - used_ < size) {
            handOn();
            if (buffer_.size() < size) buffer_.resize(size);
        }
        return buffer_.data() + used_;
    }
    void wrote(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    void append(std::string_view text) {
        char* at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        wrote(at + text.size());
    }
    void handOn() {
        if (used_ > 0) sink_(std::string_view(buffer_.data(), used_));
        used_ = 0;
    }

private:
    static constexpr std::size_t kPiece = 32 * 1024;

    const std::function<void(std::string_view)>& sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Writes the text as a JSON string, between quotes, at `at`; returns its end. Invalid UTF-8
// from the database becomes U+FFFD. No byte takes more than six ("\u001f").
char* writeString(char* at, std::string_view text) {
    *at++ = '"';
    for (std::size_t i = 0; i < text.size();) {
        // Characters that stand for themselves are copied as they are, eight at a time while
        // all eight do.
        for (std::uint64_t bytes; i + 8 <= text.size(); i += 8, at += 8) {
            std::memcpy(&bytes, text.data() + i, sizeof bytes);
            if (!allPlain(bytes)) break;
            std::memcpy(at, &bytes, sizeof bytes);
        }
        while (i < text.size() && kPlain[static_cast<unsigned char>(text[i])]) *at++ = text[i++];
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            bool valid = false;
            const std::size_t length = utf8SequenceAt(text, i, valid);
            if (valid) {
                std::memcpy(at, text.data() + i, length);
                at += length;
            } else {
                std::memcpy(at, "\xEF\xBF\xBD", 3);
                at += 3;
            }
            i += length;
            continue;
        }
        *at++ = '\\';
        switch (c) {
            case '"': *at++ = '"'; break;
            case '\\': *at++ = '\\'; break;
            case '\b': *at++ = 'b'; break;
            case '\f': *at++ = 'f'; break;
            case '\n': *at++ = 'n'; break;
            case '\r': *at++ = 'r'; break;
            case '\t': *at++ = 't'; break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                const char escaped[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                std::memcpy(at, escaped, sizeof escaped);
                at += sizeof escaped;
            }
        }
        ++i;
    }
    *at++ = '"';
    return at;
}

// The most bytes writeString takes for a text.
std::size_t mostBytesOf(std::string_view text) { return 6 * text.size() + 2; }

// Writes the JSON text as the composer walks its pages, handing it on in pieces.
class JsonWriter final : public EmittedVisitor {
public:
    explicit JsonWriter(const std::function<void(std::string_view)>& sink) : out_(sink) { out_.append("{\"pages\":["); }

    void page(int number) override {
        closePage();
        if (pages_++ > 0) out_.append(",");
        out_.append("{\"number\":");
        out_.append(std::to_string(number));
        out_.append(",\"sections\":[");
        inPage_ = true;
    }
    void section(const std::string& name) override {
        closeSection();
        char* at = out_.room(mostBytesOf(name) + 24);
        if (sections_++ > 0) *at++ = ',';
        at = copy(at, "{\"name\":");
        at = writeString(at, name);
        at = copy(at, ",\"controls\":{");
        out_.wrote(at);
        inSection_ = true;
        controls_ = 0;
    }
    void control(const std::string& name, std::string_view text) override {
        char* at = out_.room(mostBytesOf(name) + mostBytesOf(text) + 2);
        if (controls_++ > 0) *at++ = ',';
        at = writeString(at, name);
        *at++ = ':';
        out_.wrote(writeString(at, text));
    }
    void finish() {
        closePage();
        out_.append("]}\n");
        out_.handOn();
    }

private:
    template <std::size_t N>
    static char* copy(char* at, const char (&text)[N]) {
        std::memcpy(at, text, N - 1);
        return at + N - 1;
    }
    void closeSection() {
        if (inSection_) out_.append("}}");
        inSection_ = false;
    }
    void closePage() {
        closeSection();
        if (inPage_) out_.append("]}");
        inPage_ = false;
        sections_ = 0;
    }

    JsonOutput out_;
    int pages_ = 0;
    int sections_ = 0;
    int controls_ = 0;
    bool inPage_ = false;
    bool inSection_ = false;
};

}  // namespace

void writeJson(const Composer& composer, const std::function<void(std::string_view)>& sink) {
    JsonWriter writer(sink);
    composer.visitEmitted(writer);
    writer.finish();
}

}  // namespace pagewright
