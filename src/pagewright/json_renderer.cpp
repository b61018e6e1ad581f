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

// Writes the JSON text as the composer walks its pages.
class JsonWriter final : public EmittedVisitor {
public:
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
    void control(const std::string& name, const std::string& text) override {
        if (controls_++ > 0) out_ += ',';
        appendString(out_, name);
        out_ += ':';
        appendString(out_, text);
    }
    std::string finish() {
        closePage();
        out_ += "]}\n";
        return std::move(out_);
    }

private:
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

    std::string out_ = "{\"pages\":[";
    int pages_ = 0;
    int sections_ = 0;
    int controls_ = 0;
    bool inPage_ = false;
    bool inSection_ = false;
};

}  // namespace

std::string renderJson(const Composer& composer) {
    JsonWriter writer;
    composer.visitEmitted(writer);
    return writer.finish();
}

}  // namespace pagewright
