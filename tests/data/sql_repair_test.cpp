/*
 * Checks repairSqlQuotes, which doubles stray apostrophes in query text and turns the words true
 * and false outside quoted values into -1 and 0. A table gives single examples; writtenRule then
 * restates the rule step by step on UTF-16 text and serves as a second implementation to compare
 * with. Tens of thousands of short generated texts go through both, split by whether the
 * apostrophes pair up afterwards, since only then can the two differ. The last tests probe the
 * 16-bit limit on apostrophe positions and texts far longer than it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/error.h"
#include "data/sql_repair.h"

namespace brackwell {
namespace {

// `why` is printed only on failure; the test names come from the index, so inserting a case
// renumbers those after it.
struct RepairCase {
    const char* why;
    std::string before;
    std::string after;
};

class SqlRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(SqlRepair, RepairsTheText) {
    const RepairCase& c = GetParam();
    EXPECT_EQ(repairSqlQuotes(c.before), c.after) << c.why;
}

// An even count of apostrophes leaves them all alone. With an odd count each is kept if a window
// beside it holds an operator or keyword, or if it is the final character, and is doubled
// otherwise. Whether a word lies inside a value is judged on the text after doubling, and if the
// count is still odd then, the words change everywhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlRepair,
    ::testing::Values(
        RepairCase{"the first follows =, the last is the final character, the middle one is doubled",
                   "select * from owner where code = 'O'Brien'", "select * from owner where code = 'O''Brien'"},
        RepairCase{"the end of like protects the opening apostrophe, ' ord' the closing one",
                   "where name like 'O'B%' order by name", "where name like 'O''B%' order by name"},
        RepairCase{"even count: the words go outside values only", "where a = true and b = 'untrue'",
                   "where a = -1 and b = 'untrue'"},
        RepairCase{"the window before the middle apostrophe still holds the =", "where a='d'Arcy'", "where a='d'Arcy'"},
        RepairCase{"false becomes 0", "select * from t where flag = false", "select * from t where flag = 0"},
        RepairCase{"the words are case-sensitive", "where a = True or b = FALSE", "where a = True or b = FALSE"},
        RepairCase{"inside a longer unquoted word too", "select untrue, falsetto from t where x = truefalse",
                   "select un-1, 0tto from t where x = -10"},
        RepairCase{"a doubled apostrophe stays inside its value", "where n = 'it''s true' and x = true",
                   "where n = 'it''s true' and x = -1"},
        RepairCase{"an empty value opens and closes", "where n = '' and x = true and m = 'false'",
                   "where n = '' and x = -1 and m = 'false'"},
        RepairCase{"odd count made even by the doubling: quoting is judged on the repaired text",
                   "where code = 'O'Brien' and active = true and b = 'untrue'",
                   "where code = 'O''Brien' and active = -1 and b = 'untrue'"},
        RepairCase{"odd count left odd, the last character an apostrophe, the rest pass a test: the words "
                   "change everywhere and the apostrophes stay",
                   "where a = true and b = 'x' and c = '", "where a = -1 and b = 'x' and c = '"},
        RepairCase{"odd count left odd: nothing is quoted for certain, so a word in an apparent value changes too",
                   "where a = true and b = 'true' and c = '", "where a = -1 and b = '-1' and c = '"},
        RepairCase{"odd count left odd by a protected apostrophe in a value", "where a='d'Arcy' and b = 'untrue'",
                   "where a='d'Arcy' and b = 'un-1'"},
        RepairCase{"the after-window ignores case", "where n = 'O'Neil' AND x = 1", "where n = 'O''Neil' AND x = 1"},
        RepairCase{"' or ' closes a value", "where a = 'x'y' or b = 1", "where a = 'x''y' or b = 1"},
        RepairCase{"two blanks and 'an' close a value", "where a = 'x'y'  and b = 1", "where a = 'x''y'  and b = 1"},
        RepairCase{"every apostrophe that passes no test is doubled", "where a = 'x'y'z'w' order by a",
                   "where a = 'x''y''z''w' order by a"},
        RepairCase{"a lone apostrophe in the last position is left", "'", "'"},
        RepairCase{"at position 1 there is no window before it", "'x", "''x"},
        RepairCase{"at position 2 the window is the one character before it", "a'b", "a''b"},
        RepairCase{"at position 2 that one character may be the operator", "='b", "='b"},
        RepairCase{"at position 3 the window is the two characters before it", "=a'b", "=a'b"},
        RepairCase{"windows count UTF-16 units, not bytes", "where a =\xc3\xa9\xc3\xa9'x",
                   "where a =\xc3\xa9\xc3\xa9'x"},
        RepairCase{"a character outside the Basic Multilingual Plane fills two units of the window before",
                   "where a =x\xf0\x9f\x98\x80'x", "where a =x\xf0\x9f\x98\x80''x"},
        RepairCase{"so the = just before it is still inside", "where a =\xf0\x9f\x98\x80'x",
                   "where a =\xf0\x9f\x98\x80'x"},
        RepairCase{"bytes that are not UTF-8 come back unchanged", "where a = '\xff'\xfe' and b = true",
                   "where a = '\xff''\xfe' and b = -1"}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return "case" + std::to_string(info.index); });

// The repair as its rule is written, on UTF-16 text, positions in 16-bit integers: every
// "false" and then every "true" replaced wherever it stands; for an odd count of
// apostrophes, the walk that doubles those neither window protects.
std::u16string writtenRule(std::u16string s) {
    // The search goes on behind the replacement, so each occurrence is handled once: "truefalse"
    // becomes "true0" and then "-10".
    auto replaceAll = [&s](std::u16string_view word, std::u16string_view number) {
        for (std::size_t at = s.find(word); at != std::u16string::npos; at = s.find(word, at + number.size()))
            s.replace(at, word.size(), number);
    };
    replaceAll(u"false", u"0");
    replaceAll(u"true", u"-1");
    // Leaving here for an even count also skips every narrowing to 16 bits, which is why a long
    // text with paired apostrophes cannot overflow.
    if (std::count(s.begin(), s.end(), u'\'') % 2 == 0) return s;

    // Stands in for a 16-bit integer that raises an error instead of wrapping: 32767 passes, 32768
    // throws.
    auto int16 = [](std::size_t value) {
        if (value > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) throw errors::overflow();
        return static_cast<std::int16_t>(value);
    };
    // `first` and `last` are positions counted from 1, both included, and callers must keep them
    // within the text. A needle counts only if it lies wholly inside the window. The window is a
    // copy, so lowering its ASCII letters leaves `s` as it was, and `s` is captured by reference
    // so that apostrophes already inserted are seen.
    auto windowHolds = [&s](std::size_t first, std::size_t last, std::initializer_list<std::u16string_view> needles) {
        std::u16string window = s.substr(first - 1, last - first + 1);
        for (char16_t& c : window)
            if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
        return std::any_of(needles.begin(), needles.end(),
                           [&](std::u16string_view n) { return window.find(n) != std::u16string::npos; });
    };
    // Positions count from 1 as in the rule, hence the - 1 and + 1 around find, which counts from
    // 0.
    std::int16_t start = 1;
    for (std::size_t found; (found = s.find(u'\'', start - 1)) != std::u16string::npos;) {
        const std::int16_t p = int16(found + 1);
        // Looks at up to three units before the apostrophe. In "= 'O'B" the middle one sees " 'O"
        // and is not protected, but in "='d'A" it sees "='d", which still holds the =. "ke" is the
        // end of like: before the quote in "like 'O" the window is "ke ".
        bool left = p >= 2 && windowHolds(p > 3 ? p - 3 : 1, p - 1, {u"=", u"<", u">", u"ke"});
        // The window after is four units and so is each needle, so a match has to begin right
        // behind the apostrophe. It is consulted only when the text goes on beyond the window: in
        // "x' and" p + 4 is 6, the whole length, so the apostrophe is doubled, while one more
        // character at the end would protect it.
        if (!left && p + 4 < static_cast<std::int64_t>(s.size()))
            left = windowHolds(p + 1, p + 4, {u" and", u"  an", u" or ", u" ord"});
        if (!left && static_cast<std::size_t>(p) != s.size()) {
            // Index p, counted from 0, is the place just behind the apostrophe at position p. The
            // search must then resume at p + 2; from p + 1 it would find the new apostrophe and
            // could double it again.
            s.insert(static_cast<std::size_t>(p), u"'");
            start = int16(p + 2);
        } else {
            // The next start is narrowed as well, so a kept apostrophe at 32767 overflows here
            // although its own position fits. 32766 is thus the last usable position for a kept
            // one, and 32765 for a doubled one.
            start = int16(p + 1);
        }
    }
    return s;
}

// Through a UTF-8 path, whatever the system's narrow encoding.
std::u16string utf16(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).u16string();
}

// Every text of up to four pieces: words, apostrophes, window keywords and characters of
// one, two and four bytes.
std::vector<std::string> generatedTexts() {
    // The 14 pieces give 1 + 14 + 196 + 2,744 + 38,416 = 41,371 texts, some of them equal because
    // two single apostrophes also make the double piece.
    const std::vector<std::string> pieces = {"'", "''", "true", "false", " and ", "=", " like ", "x", " order by",
                                             " or ", "  an", "<", "\xc3\xa9", "\xf0\x9f\x98\x80"};
    std::vector<std::string> texts = {""};
    for (std::size_t from = 0, length = 0; length < 4; ++length) {
        // `from` and `to` enclose the texts of the previous length. `to` is fixed before the loop
        // appends, otherwise the loop would keep extending its own output and not end.
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i)
            for (const std::string& piece : pieces) texts.push_back(texts[i] + piece);
        from = to;
    }
    return texts;
}

// Where the repaired text's apostrophes do not pair up, or the text holds neither word,
// the repair is the written rule exactly.
TEST(SqlRepairRule, FollowsTheWrittenRuleWhereQuotedValuesCannotBeTold) {
    // Counts what the filter lets through, so that the test cannot pass by skipping nearly
    // everything.
    std::size_t compared = 0;
    for (const std::string& text : generatedTexts()) {
        const std::u16string written = writtenRule(utf16(text));
        const bool paired = std::count(written.begin(), written.end(), u'\'') % 2 == 0;
        const bool words = text.find("true") != std::string::npos || text.find("false") != std::string::npos;
        // These are the texts where the repair may rightly differ, because a word can stand inside
        // a value: for 'true' the written rule gives '-1' and the repair keeps 'true'. The next
        // test covers them.
        if (paired && words) continue;
        ++compared;
        ASSERT_EQ(utf16(repairSqlQuotes(text)), written) << text;
    }
    EXPECT_GT(compared, 10000u);
}

// Where they pair up, the repair differs from the written rule only in words it put back.
TEST(SqlRepairRule, ElsewhereDiffersFromTheWrittenRuleOnlyInWordsPutBack) {
    for (const std::string& text : generatedTexts()) {
        const std::u16string written = writtenRule(utf16(text));
        // Unpaired texts were already compared exactly in the test above.
        if (std::count(written.begin(), written.end(), u'\'') % 2 != 0) continue;
        std::u16string repaired = utf16(repairSqlQuotes(text));
        // Applies the written rule's replacement to the words the repair kept, so 'true' becomes
        // '-1' and must then match. Searching from the start each time still ends, since neither 0
        // nor -1 can form a new word.
        for (std::size_t at; (at = repaired.find(u"false")) != std::u16string::npos;) repaired.replace(at, 5, u"0");
        for (std::size_t at; (at = repaired.find(u"true")) != std::u16string::npos;) repaired.replace(at, 4, u"-1");
        ASSERT_EQ(repaired, written) << text;
    }
}

// Runs the repair and answers the number of the error it raised, 0 when it raised none.
std::int32_t repairError(const std::string& sql) {
    // Only Error is caught; an exception of another type leaves the helper and fails the test.
    try {
        repairSqlQuotes(sql);
        return 0;
    } catch (const Error& e) {
        return e.number();
    }
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

TEST(SqlRepairLimit, AnApostropheFromUnitPosition32767OverflowsSixteenBits) {
    struct LimitCase {
        const char* why;
        std::string sql;
        std::int32_t error;
    };
    const std::string e = "\xc3\xa9";              // one unit, two bytes
    const std::string face = "\xf0\x9f\x98\x80";  // two units, four bytes
    // An error of 0 means the repair must succeed. In "x'y'z" plus 32,759 letters the last
    // apostrophe starts at 5 + 32,759 + 1 = 32,765; doubling the two before it moves it to 32,767,
    // which overflows. With one letter less it ends at 32,766 and passes.
    const LimitCase cases[] = {
        {"the last position that fits", std::string(32765, 'a') + "'", 0},
        {"the first position that does not", std::string(32766, 'a') + "'", errors::kOverflow},
        {"a two-byte character is one unit: 20,000 of them fit", repeat(e, 20000) + "'", 0},
        {"a two-byte character is one unit: 32,766 of them do not", repeat(e, 32766) + "'", errors::kOverflow},
        {"a character outside the plane is two units: 16,382 of them fit", repeat(face, 16382) + "a'", 0},
        {"a character outside the plane is two units: 16,383 of them do not", repeat(face, 16383) + "'",
         errors::kOverflow},
        {"doubling an apostrophe at 32766 searches on from beyond the limit", std::string(32765, 'a') + "'b",
         errors::kOverflow},
        {"leaving one there does not", std::string(32762, 'a') + " = 'b", 0},
        {"an even count is not walked, so a long list of codes still runs", "where a in ('" + std::string(40000, 'x') + "')", 0},
        {"two doubled apostrophes push the last one over", "x'y'z" + std::string(32759, 'c') + "'", errors::kOverflow},
        {"two doubled apostrophes leave it just inside", "x'y'z" + std::string(32758, 'c') + "'", 0},
        {"a long text whose apostrophes all stand early", "where a = 'x' and b = true" + std::string(40000, ' '), 0},
    };
    // Both implementations face the same expected number, so the table is also a check on
    // writtenRule itself.
    for (const LimitCase& c : cases) {
        EXPECT_EQ(repairError(c.sql), c.error) << c.why;
        std::int32_t written = 0;
        try {
            writtenRule(utf16(c.sql));
        } catch (const Error& error) {
            written = error.number();
        }
        EXPECT_EQ(written, c.error) << "the written rule: " << c.why;
    }
}

TEST(SqlRepairLimit, OverflowIsTheHostLanguagesError) {
    try {
        // One apostrophe is an odd count and it stands at position 40,001, so the walk has to
        // overflow.
        repairSqlQuotes(std::string(40000, ' ') + "'");
        FAIL() << "no overflow";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errors::kOverflow);
        EXPECT_EQ(e.description(), "Overflow");
    }
}

TEST(SqlRepairLimit, LongTextKeepsItsTail) {
    std::string sql = "select * from owner where code = 'O1'" + std::string(40000, ' ') + " and x = true";
    std::string repaired = repairSqlQuotes(sql);
    // The two apostrophes pair up, so only the word changes: true to -1 makes the text two
    // characters shorter. The tail is compared because that is what a 16-bit length would cut off.
    EXPECT_EQ(repaired.size(), sql.size() - 2);
    EXPECT_EQ(repaired.substr(repaired.size() - 6), "x = -1");
}

}  // namespace
}  // namespace brackwell
