#include "data/sql_repair.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/error.h"
#include "core/variant.h"

namespace brackwell {

namespace {

// The text as UTF-16 code units, the units the host language counted positions in: a
// character outside the Basic Multilingual Plane is a surrogate pair. A byte that is no
// part of a valid UTF-8 sequence becomes one lone unit of its own in U+DC80..U+DCFF, which
// valid UTF-8 never yields (a low surrogate always follows its high one), so that it comes
// back as the same byte.
using Units = std::u16string;
constexpr char16_t kStrayByteBase = 0xDC00;

Units decode(std::string_view text) {
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    Units result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            result += static_cast<char16_t>(lead);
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
        if (!valid) {
            result += static_cast<char16_t>(kStrayByteBase + lead);
            ++i;
        } else if (code < 0x10000) {
            result += static_cast<char16_t>(code);
            i += length;
        } else {
            result += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            i += length;
        }
    }
    return result;
}

std::string encode(const Units& units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            text::appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (u >= kStrayByteBase + 0x80 && u <= kStrayByteBase + 0xFF) {
            out += static_cast<char>(u - kStrayByteBase);
        } else {
            text::appendUtf8(out, u);
        }
    }
    return out;
}

// One replaced word: where it stood in the input (so it can be put back) and how many
// units its number took.
struct Replacement {
    std::u16string_view word;
    std::size_t numberLength;
};

// The text being repaired, each unit tagged with the replacement it came from (its
// index + 1), 0 for a unit of the input.
struct TaggedText {
    Units units;
    std::vector<std::size_t> tags;

    void append(char16_t u, std::size_t tag) {
        units += u;
        tags.push_back(tag);
    }
};

// Every "false" becomes "0" and every "true" "-1", case-sensitively and inside longer
// words too. The two words never overlap, so one pass does what replacing all "false"
// and then all "true" does.
TaggedText replaceWords(const Units& input, std::vector<Replacement>& made) {
    static constexpr std::pair<std::u16string_view, std::u16string_view> kWords[] = {{u"false", u"0"},
                                                                                     {u"true", u"-1"}};
    TaggedText result;
    result.units.reserve(input.size());
    result.tags.reserve(input.size());
    std::size_t i = 0;
    while (i < input.size()) {
        const auto* hit = std::find_if(std::begin(kWords), std::end(kWords), [&](const auto& w) {
            return std::u16string_view(input).substr(i, w.first.size()) == w.first;
        });
        if (hit == std::end(kWords)) {
            result.append(input[i++], 0);
            continue;
        }
        made.push_back({hit->first, hit->second.size()});
        for (char16_t u : hit->second) result.append(u, made.size());
        i += hit->first.size();
    }
    return result;
}

constexpr char16_t kApostrophe = u'\'';

// Whether the units [from, to) contain one of the needles, ignoring the case of ASCII
// letters (the needles are lower-case ASCII).
bool windowHolds(const Units& text, std::size_t from, std::size_t to,
                 std::initializer_list<std::u16string_view> needles) {
    Units window = text.substr(from, to - from);
    for (char16_t& u : window)
        if (u >= u'A' && u <= u'Z') u += u'a' - u'A';
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::u16string_view n) { return window.find(n) != Units::npos; });
}

// Walks the apostrophes in order and doubles each one that neither opens a value (an
// operator or the end of "like" in the three units before it) nor closes one (the start
// of "and", "or" or "order by" in the four after it), except one in the last position.
// The windows read the text as already repaired: the part before the apostrophe is the
// output so far, the part after it is input not yet walked. Positions are 16-bit: one
// found at kFirstOverflowingPosition or later overflows, and so does doubling one just
// before it, since the walk then searches on from beyond it.
TaggedText doubleStrayApostrophes(const TaggedText& input) {
    TaggedText result;
    result.units.reserve(input.units.size() + input.units.size() / 8);
    result.tags.reserve(result.units.capacity());
    const std::size_t count = input.units.size();
    for (std::size_t j = 0; j < count; ++j) {
        char16_t u = input.units[j];
        result.append(u, input.tags[j]);
        if (u != kApostrophe) continue;
        const std::size_t p = result.units.size();  // 1-based position of this apostrophe
        if (p >= kFirstOverflowingPosition) throw errors::overflow();
        const std::size_t length = p + (count - j - 1);
        if (p >= 2 &&
            windowHolds(result.units, p - 1 - std::min<std::size_t>(3, p - 1), p - 1, {u"=", u"<", u">", u"ke"}))
            continue;
        if (p + 4 < length && windowHolds(input.units, j + 1, j + 5, {u" and", u"  an", u" or ", u" ord"})) continue;
        if (p == length) continue;
        if (p + 2 > kFirstOverflowingPosition) throw errors::overflow();
        result.append(kApostrophe, 0);
    }
    return result;
}

// The text with each replaced word that lies inside a quoted value (an apostrophe-quoted
// region, '' inside it being part of it) put back as it was.
Units restoreQuotedWords(const TaggedText& text, const std::vector<Replacement>& made) {
    Units result;
    result.reserve(text.units.size());
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.units.size()) {
        char16_t u = text.units[i];
        if (u == kApostrophe) {
            if (quoted && i + 1 < text.units.size() && text.units[i + 1] == kApostrophe) {
                result += u"''";
                i += 2;
                continue;
            }
            quoted = !quoted;
        } else if (std::size_t tag = text.tags[i]; tag != 0 && quoted) {
            const Replacement& r = made[tag - 1];
            result += r.word;
            i += r.numberLength;
            continue;
        }
        result += u;
        ++i;
    }
    return result;
}

}  // namespace

bool needsSqlRepair(std::string_view sql) {
    return std::count(sql.begin(), sql.end(), '\'') % 2 != 0 || sql.find("true") != std::string_view::npos ||
           sql.find("false") != std::string_view::npos;
}

std::string repairSqlQuotes(std::string_view sql) {
    // The component's own texts need no repair, however long a list of codes they carry.
    if (!needsSqlRepair(sql)) return std::string(sql);
    const bool paired = std::count(sql.begin(), sql.end(), '\'') % 2 == 0;
    std::vector<Replacement> made;
    TaggedText text = replaceWords(decode(sql), made);
    if (!paired) text = doubleStrayApostrophes(text);
    // Quoted values can be told only where the repaired text's apostrophes pair up; where
    // they do not, the words stay replaced everywhere.
    if (std::count(text.units.begin(), text.units.end(), kApostrophe) % 2 != 0) return encode(text.units);
    return encode(restoreQuotedWords(text, made));
}

}  // namespace brackwell
