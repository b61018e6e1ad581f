#include "pagewright/json_renderer.h"

#include <array>
#include <cstdio>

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

// Appends the text as a JSON string; invalid UTF-8 from the database becomes U+FFFD.
void appendString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // A run of characters that stand for themselves goes in at once.
        std::size_t plain = i;
        while (plain < text.size() && kPlain[static_cast<unsigned char>(text[plain])]) ++plain;
        out.append(text.substr(i, plain - i));
        i = plain;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i = appendUtf8Character(out, text, i);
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
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
        }
        ++i;
    }
    out += '"';
}

// Writes the JSON text as the composer walks its pages, handing it on in pieces.
class JsonWriter final : public EmittedVisitor {
public:
    explicit JsonWriter(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

    void page(int number) override {
        closePage();
        if (pages_++ > 0) out_ += ',';
        out_ += "{\"number\":";
        out_ += std::to_string(number);
        out_ += ",\"sections\":[";
        inPage_ = true;
    }
    void section(const std::string& name) override {
        closeSection();
        if (sections_++ > 0) out_ += ',';
        out_ += "{\"name\":";
        appendString(out_, name);
        out_ += ",\"controls\":{";
        inSection_ = true;
        controls_ = 0;
    }
    void control(const std::string& name, std::string_view text) override {
        if (controls_++ > 0) out_ += ',';
        appendString(out_, name);
        out_ += ':';
        appendString(out_, text);
        if (out_.size() >= kPiece) handOn();
    }
    void finish() {
        closePage();
        out_ += "]}\n";
        handOn();
    }

private:
    static constexpr std::size_t kPiece = 32 * 1024;

    void handOn() {
        sink_(out_);
        out_.clear();
    }
    void closeSection() {
        if (inSection_) out_ += "}}";
        inSection_ = false;
    }
    void closePage() {
        closeSection();
        if (inPage_) out_ += "]}";
        inPage_ = false;
        sections_ = 0;
    }

    const std::function<void(std::string_view)>& sink_;
    std::string out_ = "{\"pages\":[";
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
