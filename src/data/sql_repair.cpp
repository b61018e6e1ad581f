#include "data/sql_repair.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/error.h"

namespace brackwell {

namespace {

// The text as characters. A byte that is no part of a valid UTF-8 sequence becomes one
// character of its own in U+DC80..U+DCFF, which valid UTF-8 never yields, so that it
// comes back as the same byte.
using Characters = std::u32string;
constexpr char32_t kStrayByteBase = 0xDC00;

Characters decode(std::string_view text) {
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    Characters result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            result += lead;
            ++i;
            continue;
        }
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool valid = length > 0 && lead < 0xF5 && i + length <= text.size();
        char32_t code = valid ? lead & (0x7Fu >> length) : 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        valid = valid && code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (valid) {
            result += code;
            i += length;
        } else {
            result += kStrayByteBase + lead;
            ++i;
        }
    }
    return result;
}

void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c >= kStrayByteBase + 0x80 && c <= kStrayByteBase + 0xFF) {
        out += static_cast<char>(c - kStrayByteBase);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One replaced word: where it stood in the input (so it can be put back) and how many
// characters its number took.
struct Replacement {
    std::u32string_view word;
    std::size_t numberLength;
};

// The text being repaired, each character tagged with the replacement it came from
// (its index + 1), 0 for a character of the input.
struct TaggedText {
    Characters chars;
    std::vector<std::size_t> tags;

    void append(char32_t c, std::size_t tag) {
        chars += c;
        tags.push_back(tag);
    }
};

// Every "false" becomes "0" and every "true" "-1", case-sensitively and inside longer
// words too. The two words never overlap, so one pass does what replacing all "false"
// and then all "true" does.
TaggedText replaceWords(const Characters& input, std::vector<Replacement>& made) {
    static constexpr std::pair<std::u32string_view, std::u32string_view> kWords[] = {{U"false", U"0"},
                                                                                     {U"true", U"-1"}};
    TaggedText result;
    result.chars.reserve(input.size());
    result.tags.reserve(input.size());
    std::size_t i = 0;
    while (i < input.size()) {
        const auto* hit = std::find_if(std::begin(kWords), std::end(kWords), [&](const auto& w) {
            return std::u32string_view(input).substr(i, w.first.size()) == w.first;
        });
        if (hit == std::end(kWords)) {
            result.append(input[i++], 0);
            continue;
        }
        made.push_back({hit->first, hit->second.size()});
        for (char32_t c : hit->second) result.append(c, made.size());
        i += hit->first.size();
    }
    return result;
}

constexpr char32_t kApostrophe = U'\'';

// Raises Overflow for an apostrophe whose 1-based position does not fit a 16-bit integer.
void checkPosition(std::size_t position) {
    if (position >= kFirstOverflowingPosition) throw errors::overflow();
}

// Whether the characters [from, to) contain one of the needles, ignoring the case of
// ASCII letters (the needles are lower-case ASCII).
bool windowHolds(const Characters& text, std::size_t from, std::size_t to,
                 std::initializer_list<std::u32string_view> needles) {
    Characters window = text.substr(from, to - from);
    for (char32_t& c : window)
        if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::u32string_view n) { return window.find(n) != Characters::npos; });
}

// Walks the apostrophes in order and doubles each one that neither opens a value (an
// operator or the end of "like" in the three characters before it) nor closes one (the
// start of "and", "or" or "order by" in the four after it), except one in the last
// position. The windows read the text as already repaired: the part before the
// apostrophe is the output so far, the part after it is input not yet walked.
TaggedText doubleStrayApostrophes(const TaggedText& input) {
    TaggedText result;
    result.chars.reserve(input.chars.size() + input.chars.size() / 8);
    result.tags.reserve(result.chars.capacity());
    const std::size_t count = input.chars.size();
    for (std::size_t j = 0; j < count; ++j) {
        char32_t c = input.chars[j];
        result.append(c, input.tags[j]);
        if (c != kApostrophe) continue;
        const std::size_t p = result.chars.size();  // 1-based position of this apostrophe
        checkPosition(p);
        const std::size_t length = p + (count - j - 1);
        if (p >= 2 &&
            windowHolds(result.chars, p - 1 - std::min<std::size_t>(3, p - 1), p - 1, {U"=", U"<", U">", U"ke"}))
            continue;
        if (p + 4 < length && windowHolds(input.chars, j + 1, j + 5, {U" and", U"  an", U" or ", U" ord"})) continue;
        if (p != length) result.append(kApostrophe, 0);
    }
    return result;
}

// The final text, with each replaced word that now lies inside a quoted value (an
// apostrophe-quoted region, '' inside it being part of it) put back as it was.
std::string restoreQuotedWords(const TaggedText& text, const std::vector<Replacement>& made) {
    std::string result;
    result.reserve(text.chars.size());
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.chars.size()) {
        char32_t c = text.chars[i];
        if (c == kApostrophe) {
            if (quoted && i + 1 < text.chars.size() && text.chars[i + 1] == kApostrophe) {
                result += "''";
                i += 2;
                continue;
            }
            quoted = !quoted;
        } else if (std::size_t tag = text.tags[i]; tag != 0 && quoted) {
            const Replacement& r = made[tag - 1];
            for (char32_t w : r.word) encode(w, result);
            i += r.numberLength;
            continue;
        }
        encode(c, result);
        ++i;
    }
    return result;
}

}  // namespace

std::string repairSqlQuotes(std::string_view sql) {
    // The component's own texts hold neither word and pair their apostrophes: they need
    // no repair, however long a list of codes they carry.
    bool paired = std::count(sql.begin(), sql.end(), '\'') % 2 == 0;
    if (paired && sql.find("true") == std::string_view::npos && sql.find("false") == std::string_view::npos)
        return std::string(sql);
    std::vector<Replacement> made;
    TaggedText text = replaceWords(decode(sql), made);
    if (!paired) text = doubleStrayApostrophes(text);
    return restoreQuotedWords(text, made);
}

}  // namespace brackwell
