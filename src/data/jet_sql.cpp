/*
 * Works on query text in two independent ways: one pass replaces date literals by day numbers, the
 * other splits a SELECT into its items and its FROM text. Both step over quoted values and
 * bracketed names through skipQuoted, so a "#", a comma or a keyword inside them has no effect.
 * The SELECT side runs on Scanner, whose paren depth keeps subqueries and call arguments from
 * being taken for the outer query's own clauses. Nothing here raises an error for malformed SQL:
 * text that does not fit is copied unchanged or described as empty.
 */
#include "data/jet_sql.h"

#include <array>
#include <cctype>
#include <chrono>

#include "core/ole_date.h"

namespace brackwell::jet {

namespace {

// The cast matters in these helpers: passing a negative char to the <cctype> functions is
// undefined. Digits count as word characters, but a dot does not, so "t.id" scans as three tokens.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool opensQuoted(char c) { return c == '\'' || c == '"' || c == '[' || c == '`'; }

// Index just behind the quoted value or bracketed name that opens at `i` (the end of the text
// when it is never closed). Apostrophes and double quotes escape themselves by doubling.
std::size_t skipQuoted(std::string_view s, std::size_t i) {
    const char close = s[i] == '[' ? ']' : s[i];
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != close) continue;
        // A doubled closing mark is content, so 'it''s' is stepped over whole and gives 7 from
        // index 0. A bracketed name has no such escape and ends at its first "]".
        if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return s.size();
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Reads `width` digits at `pos` into `out` (between `minWidth` and `width` of them);
// returns the index behind them, or npos.
std::size_t readNumber(std::string_view s, std::size_t pos, std::size_t minWidth, std::size_t width, int& out) {
    out = 0;
    std::size_t n = 0;
    while (n < width && pos + n < s.size() && isDigit(s[pos + n])) out = out * 10 + (s[pos + n++] - '0');
    return n >= minWidth ? pos + n : std::string_view::npos;
}

// Walks a query's text at the top level: quoted values and bracketed names are stepped over
// whole, parentheses counted. Each step yields one word, one punctuation character or one
// quoted piece, with its paren depth before it.
class Scanner {
public:
    // The scanner and its tokens only view the text, which must outlive them.
    explicit Scanner(std::string_view s) : s_(s) {}

    struct Token {
        std::size_t begin;
        std::size_t end;
        // Taken before the token itself is counted: in "f(a)" the "(" has depth 0, while "a" and
        // the ")" have depth 1.
        int depth;
        std::string_view text;
        // False for quoted pieces, so a column written [from] is not mistaken for the keyword.
        bool isWord;
    };

    bool next(Token& token) {
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
        if (pos_ >= s_.size()) return false;
        const std::size_t begin = pos_;
        const int depth = depth_;
        bool word = false;
        const char c = s_[pos_];
        if (opensQuoted(c)) {
            pos_ = skipQuoted(s_, pos_);
        } else if (isWordChar(c)) {
            while (pos_ < s_.size() && isWordChar(s_[pos_])) ++pos_;
            word = true;
        } else {
            if (c == '(') ++depth_;
            // A stray ")" leaves the depth at 0 instead of driving it negative, which would hide
            // the top-level keywords behind it.
            if (c == ')' && depth_ > 0) --depth_;
            ++pos_;
        }
        token = Token{begin, pos_, depth, s_.substr(begin, pos_ - begin), word};
        return true;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// These words close the FROM text, or the select list when there is no FROM. JOIN and ON are not
// among them and so stay part of the FROM text.
bool endsFromClause(std::string_view word) {
    static constexpr std::array<std::string_view, 9> kClauses = {"where",  "group",     "order",
                                                                 "having", "limit",     "union",
                                                                 "except", "intersect", "window"};
    for (std::string_view clause : kClauses)
        if (equalsNoCase(word, clause)) return true;
    return false;
}

bool isName(std::string_view s) {
    if (s.empty()) return false;
    // A quoted name must reach the end of the text, so "[a] + [b]" is refused.
    if (opensQuoted(s.front())) return skipQuoted(s, 0) == s.size();
    for (char c : s)
        if (!isWordChar(c)) return false;
    return true;
}

// An item that is a single call "name(argument)", followed by nothing or by an alias.
SelectItem describeItem(std::string_view item) {
    Scanner scanner(item);
    Scanner::Token name{}, open{}, token{};
    if (!scanner.next(name) || !name.isWord || !scanner.next(open) || open.text != "(") return {};
    std::size_t close = std::string_view::npos;
    while (scanner.next(token)) {
        // The scanner starts afresh on the item, so depth 1 marks the ")" of the outer call; in
        // "max(abs(x))" the inner one has depth 2 and is passed by.
        if (token.text == ")" && token.depth == 1) {
            close = token.begin;
            break;
        }
    }
    if (close == std::string_view::npos) return {};
    std::string_view rest = trim(item.substr(close + 1));
    // The size test keeps rest[2] in range, and the test of that character keeps an alias such as
    // "asset" from losing its first two letters.
    if (rest.size() > 2 && equalsNoCase(rest.substr(0, 2), "as") && !isWordChar(rest[2])) rest = trim(rest.substr(2));
    if (!rest.empty() && !isName(rest)) return {};
    return SelectItem{lower(name.text), std::string(trim(item.substr(open.end, close - open.end)))};
}

}  // namespace

// For "#04/01/2004#" at 0, the reads stop at 3, 6 and 11, and `end` becomes 12. `end` is written
// only on success, so callers must not read it otherwise.
std::optional<long> dateLiteralAt(std::string_view s, std::size_t at, std::size_t& end) {
    if (at >= s.size() || s[at] != '#') return std::nullopt;
    int month, day, year;
    std::size_t pos = readNumber(s, at + 1, 1, 2, month);
    if (pos == std::string_view::npos || pos >= s.size() || (s[pos] != '/' && s[pos] != '-')) return std::nullopt;
    const char separator = s[pos];
    pos = readNumber(s, pos + 1, 1, 2, day);
    if (pos == std::string_view::npos || pos >= s.size() || s[pos] != separator) return std::nullopt;
    pos = readNumber(s, pos + 1, 4, 4, year);
    if (pos == std::string_view::npos || pos >= s.size() || s[pos] != '#' || year < 100) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // The digits may have the right form and still name no day, as in #02/30/2004#.
    if (!date.ok()) return std::nullopt;
    end = pos + 1;
    return ole::dayNumber(date);
}

std::string rewriteDateLiterals(std::string_view sql) {
    std::string out;
    // A literal takes at least 10 characters (#1/1/2004#) and its replacement at most 9 (" -657434
    // " for the first day of year 100), so the result never outgrows this reservation.
    out.reserve(sql.size() + 8);
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (opensQuoted(c)) {
            const std::size_t end = skipQuoted(sql, i);
            out.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        std::size_t end;
        if (const std::optional<long> dayNumber = c == '#' ? dateLiteralAt(sql, i, end) : std::nullopt) {
            // The blanks keep the number apart from its neighbours: without them a word right
            // behind the literal would fuse with it, and a minus before a negative day number
            // would form "--", which starts an SQL comment.
            out += ' ';
            out += std::to_string(*dayNumber);
            out += ' ';
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// "select count(*), name from owner where id = 1" gives the items {"count", "*"} and {"", ""}, and
// the FROM text "owner". An item that is no single call still gets its entry, so positions in the
// list are kept.
std::optional<SelectShape> parseSelect(std::string_view sql) {
    Scanner scanner(sql);
    Scanner::Token token{};
    if (!scanner.next(token) || !equalsNoCase(token.text, "select")) return std::nullopt;

    SelectShape shape;
    std::size_t itemBegin = token.end;
    bool first = true;
    bool inFrom = false;
    std::size_t fromBegin = 0;
    std::size_t fromEnd = sql.size();
    // Reads itemBegin by reference, so it must be called before itemBegin moves on to the next
    // item.
    auto addItem = [&](std::size_t end) { shape.items.push_back(describeItem(trim(sql.substr(itemBegin, end - itemBegin)))); };

    while (scanner.next(token)) {
        const bool topWord = token.isWord && token.depth == 0;
        // Only depth 0 counts, so the WHERE of a subquery in parentheses does not end the outer
        // FROM.
        const bool ends = token.depth == 0 && (token.text == ";" || (topWord && endsFromClause(token.text)));
        if (inFrom) {
            if (ends) {
                fromEnd = token.begin;
                break;
            }
            continue;
        }
        // DISTINCT and ALL are skipped only ahead of the first item; `first` stays true here and
        // turns false at the first token of that item.
        if (first && topWord && (equalsNoCase(token.text, "distinct") || equalsNoCase(token.text, "all"))) {
            itemBegin = token.end;
            continue;
        }
        first = false;
        if (token.depth == 0 && token.text == ",") {
            addItem(token.begin);
            itemBegin = token.end;
        } else if (topWord && equalsNoCase(token.text, "from")) {
            addItem(token.begin);
            inFrom = true;
            fromBegin = token.end;
        } else if (ends) {
            addItem(token.begin);
            return shape;
        }
    }
    if (inFrom) {
        shape.from = std::string(trim(sql.substr(fromBegin, fromEnd - fromBegin)));
    } else {
        // Without a FROM or a closing clause, as in "select 1", the last item runs to the end of
        // the text.
        addItem(sql.size());
    }
    return shape;
}

}  // namespace brackwell::jet
