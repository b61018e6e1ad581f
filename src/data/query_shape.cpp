#include "data/query_shape.h"

#include <array>
#include <charconv>
#include <initializer_list>

#include "data/jet_sql.h"

namespace brackwell::jet {

namespace {

// Character classes as SQLite's tokenizer has them (ASCII only, whatever the locale), one
// look-up a character.
enum : unsigned char { kBlank = 1, kDigit = 2, kHexDigit = 4, kIdStart = 8, kIdChar = 16 };

constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\f'}) classes[c] = kBlank;
    for (int c = 0; c < 256; ++c) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (digit) classes[c] |= kDigit | kHexDigit | kIdChar;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) classes[c] |= kHexDigit;
        if (letter || c == '_' || c >= 0x80) classes[c] |= kIdStart | kIdChar;
        if (c == '$') classes[c] |= kIdChar;
    }
    return classes;
}();

bool is(char c, unsigned char charClass) { return (kClasses[static_cast<unsigned char>(c)] & charClass) != 0; }
bool isDigit(char c) { return is(c, kDigit); }
bool isHexDigit(char c) { return is(c, kHexDigit); }
bool isIdChar(char c) { return is(c, kIdChar); }

bool equalsNoCase(std::string_view word, std::string_view lowerCase) {
    if (word.size() != lowerCase.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != lowerCase[i]) return false;
    }
    return true;
}

bool isAnyOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view candidate : words)
        if (equalsNoCase(word, candidate)) return true;
    return false;
}

// The index behind the number that starts at `i` (SQLite's reading: hexadecimal, decimals,
// exponent; letters run on make one bad token), and whether it is a plain whole number.
std::size_t numberEnd(std::string_view s, std::size_t i, bool& whole) {
    std::size_t j = i;
    whole = true;
    auto digits = [&] {
        while (j < s.size() && isDigit(s[j])) ++j;
    };
    if (s[j] == '0' && j + 2 < s.size() && (s[j + 1] == 'x' || s[j + 1] == 'X') && isHexDigit(s[j + 2])) {
        whole = false;
        j += 2;
        while (j < s.size() && isHexDigit(s[j])) ++j;
    } else {
        digits();
        if (j < s.size() && s[j] == '.') {
            whole = false;
            ++j;
            digits();
        }
        if (j + 1 < s.size() && (s[j] == 'e' || s[j] == 'E') &&
            (isDigit(s[j + 1]) || (j + 2 < s.size() && (s[j + 1] == '+' || s[j + 1] == '-') && isDigit(s[j + 2])))) {
            whole = false;
            j += 2;
            digits();
        }
    }
    while (j < s.size() && isIdChar(s[j])) {
        whole = false;
        ++j;
    }
    return j;
}

// The index behind the quoted piece that opens at `i` ('...', "...", `...` with the quote
// doubled inside, [...]); npos when it is never closed. `content`, when given, receives the
// text inside with doubled quotes made single.
std::size_t quotedEnd(std::string_view s, std::size_t i, std::string* content = nullptr) {
    const char close = s[i] == '[' ? ']' : s[i];
    for (std::size_t from = i + 1;;) {
        const std::size_t j = s.find(close, from);
        if (j == std::string_view::npos) return j;
        if (content) content->append(s.substr(from, j - from));
        if (close == ']' || j + 1 >= s.size() || s[j + 1] != close) return j + 1;
        if (content) *content += close;
        from = j + 2;
    }
}

// Whether the text from `i` on, blanks skipped, begins a query: the parenthesis before it
// holds a subquery, not a list of values.
bool opensSubquery(std::string_view s, std::size_t i) {
    while (i < s.size() && is(s[i], kBlank)) ++i;
    std::size_t end = i;
    while (end < s.size() && isIdChar(s[end])) ++end;
    return isAnyOf(s.substr(i, end - i), {"select", "values", "with"});
}

}  // namespace

std::optional<QueryShape> shapeOf(std::string_view s) {
    // SQLite reads a text only up to a NUL character.
    if (s.find('\0') != std::string_view::npos) return std::nullopt;
    QueryShape shape;
    shape.text.reserve(s.size());
    shape.values.reserve(8);
    // Paren depths at which an ORDER BY, GROUP BY or PARTITION BY is being read: no value is
    // lifted out while any is open.
    std::vector<int> byClauses;
    // Paren depths of the lists of IN operators being read ("a in ('x', 'y')"). Their values
    // stay in the text too: SQLite tests a list of constants through a table built once a
    // run, or knows its few values are not Null, where a list of parameters costs a
    // comparison and a Null test for every value on every row.
    std::vector<int> inLists;
    auto liftable = [&] { return byClauses.empty() && inLists.empty(); };
    int depth = 0;
    std::string_view lastWord;  // the word just read, when nothing but blanks followed it
    std::size_t lastWordEnd = 0;
    std::size_t copied = 0;     // the text before this index is in the shape

    // Puts the text up to `begin` into the shape, then a "?" for the value that ends at `end`.
    auto lift = [&](std::size_t begin, std::size_t end, ShapeValue value) {
        shape.text.append(s.substr(copied, begin - copied));
        shape.text += '?';
        // A "?" followed by digits would read as a numbered parameter.
        if (end < s.size() && isDigit(s[end])) shape.text += ' ';
        shape.values.push_back(std::move(value));
        shape.spans.push_back(ValueSpan{begin, end});
        copied = end;
    };

    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (is(c, kBlank)) {
            ++i;
            continue;
        }
        const std::string_view word = lastWord;
        lastWord = {};

        if (c == '\'') {
            // x'..' is a blob literal.
            if (lastWordEnd == i && (word == "x" || word == "X")) return std::nullopt;
            ShapeValue value{true, 0, {}};
            const std::size_t end = quotedEnd(s, i, &value.text);
            if (end == std::string_view::npos) return std::nullopt;
            if (liftable()) lift(i, end, std::move(value));
            i = end;
        } else if (c == '"' || c == '`' || c == '[') {
            i = quotedEnd(s, i);
            if (i == std::string_view::npos) return std::nullopt;
        } else if (c == '#') {
            std::size_t end = 0;
            const std::optional<long> day = dateLiteralAt(s, i, end);
            if (!day) return std::nullopt;
            // Rewritten as rewriteDateLiterals does: the day number with a blank each side.
            shape.text.append(s.substr(copied, i - copied));
            shape.text += ' ';
            copied = i;
            if (liftable()) {
                lift(i, i, ShapeValue{false, *day, {}});
                shape.spans.back().end = end;
            } else {
                shape.text += std::to_string(*day);
            }
            shape.text += ' ';
            copied = i = end;
        } else if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
            bool whole = false;
            const std::size_t end = numberEnd(s, i, whole);
            std::int64_t number = 0;
            if (whole && liftable() && std::from_chars(s.data() + i, s.data() + end, number).ec == std::errc())
                lift(i, end, ShapeValue{false, number, {}});
            i = end;
        } else if (is(c, kIdStart)) {
            std::size_t end = i;
            while (end < s.size() && isIdChar(s[end])) ++end;
            const std::string_view current = s.substr(i, end - i);
            if (equalsNoCase(current, "by") && isAnyOf(word, {"order", "group", "partition"})) {
                byClauses.push_back(depth);
            } else if (!byClauses.empty() && byClauses.back() == depth &&
                       isAnyOf(current, {"having", "limit", "union", "except", "intersect", "window"})) {
                byClauses.pop_back();
            }
            lastWord = current;
            lastWordEnd = end;
            i = end;
        } else if (c == '?' || c == ':' || c == '@' || c == '$' || (c == '-' && i + 1 < s.size() && s[i + 1] == '-') ||
                   (c == '/' && i + 1 < s.size() && s[i + 1] == '*')) {
            return std::nullopt;
        } else {
            if (c == '(') {
                ++depth;
                if (equalsNoCase(word, "in") && !opensSubquery(s, i + 1)) inLists.push_back(depth);
            }
            if (c == ')') {
                --depth;
                while (!byClauses.empty() && byClauses.back() > depth) byClauses.pop_back();
                while (!inLists.empty() && inLists.back() > depth) inLists.pop_back();
            }
            if (c == ';') {
                byClauses.clear();
                inLists.clear();
            }
            ++i;
        }
    }
    shape.text.append(s.substr(copied));
    return shape;
}

std::optional<std::vector<ShapeValue>> valuesLike(std::string_view sql, std::string_view original,
                                                  const std::vector<ValueSpan>& spans) {
    // Whether `sql` holds `piece` at `at`.
    auto holds = [&](std::size_t at, std::string_view piece) {
        return sql.size() - at >= piece.size() && sql.compare(at, piece.size(), piece) == 0;
    };
    std::vector<ShapeValue> values;
    std::size_t at = 0;    // in sql
    std::size_t from = 0;  // in original
    for (const ValueSpan& span : spans) {
        const std::string_view piece = original.substr(from, span.begin - from);
        if (!holds(at, piece)) return std::nullopt;
        if (values.empty()) values.reserve(spans.size());
        at += piece.size();
        if (at >= sql.size()) return std::nullopt;
        // A literal of the original's kind opens here, read as shapeOf reads it; the text
        // between the values being the same, shapeOf reads the same words and parentheses
        // around it.
        const char kind = original[span.begin];
        if (kind == '\'' || kind == '#' ? sql[at] != kind : !isDigit(sql[at])) return std::nullopt;
        ShapeValue value;
        std::size_t end = 0;
        if (kind == '\'') {
            value.isText = true;
            end = quotedEnd(sql, at, &value.text);
            if (end == std::string_view::npos || value.text.find('\0') != std::string::npos) return std::nullopt;
        } else if (kind == '#') {
            const std::optional<long> day = dateLiteralAt(sql, at, end);
            if (!day) return std::nullopt;
            value.number = *day;
        } else {
            bool whole = false;
            end = numberEnd(sql, at, whole);
            if (!whole || std::from_chars(sql.data() + at, sql.data() + end, value.number).ec != std::errc())
                return std::nullopt;
        }
        values.push_back(std::move(value));
        at = end;
        from = span.end;
    }
    const std::string_view rest = original.substr(from);
    if (sql.size() - at != rest.size() || !holds(at, rest)) return std::nullopt;
    return values;
}

}  // namespace brackwell::jet
