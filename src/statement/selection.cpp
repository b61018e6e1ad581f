/*
 * Parses the property selection in one pass from left to right, with a single position that the
 * helpers move forward. read drives them: expect takes the punctuation, quoted takes a code and
 * undoes its doubled quotes. The first mismatch makes the whole result nullopt, so a caller never
 * gets part of a list.
 */
#include "statement/selection.h"

namespace brackwell {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class SelectionReader {
public:
    explicit SelectionReader(const std::string& text) : text_(text) {}

    std::optional<std::vector<std::string>> read() {
        std::vector<std::string> codes;
        if (!expect('(')) return std::nullopt;
        // At least one code is required, and another after each comma, so "()" and "('P1',)" both
        // fail.
        do {
            std::optional<std::string> code = quoted();
            if (!code) return std::nullopt;
            codes.push_back(std::move(*code));
        } while (expect(','));
        if (!expect(')')) return std::nullopt;
        skipBlanks();
        // Text after the closing parenthesis, other than blanks, rejects the selection.
        if (pos_ != text_.size()) return std::nullopt;
        return codes;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }

    // Consumes the character only on a match; a failed test for a comma leaves the closing
    // parenthesis for the next call.
    bool expect(char c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::optional<std::string> quoted() {
        skipBlanks();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"')) return std::nullopt;
        // Only the opening kind of quote ends the code, so the other kind is an ordinary character
        // inside it.
        char quote = text_[pos_++];
        std::string code;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c != quote) {
                code += c;
            } else if (pos_ < text_.size() && text_[pos_] == quote) {
                // In 'O''Brien' the second apostrophe is followed by a third: one is added, both
                // are passed, and the code becomes O'Brien.
                code += quote;
                ++pos_;
            } else {
                return code;
            }
        }
        return std::nullopt;  // the quote never closes
    }

    // Held by reference, so the text must outlive the reader.
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<std::string>> ParsePropertySelection(const std::string& selection) {
    return SelectionReader(selection).read();
}

}  // namespace brackwell
