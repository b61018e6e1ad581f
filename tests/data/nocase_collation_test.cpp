/*
 * Checks that compareNoCase returns the same integer as SQLite's NOCASE, not merely the same sign,
 * and that the data engine reads a NOCASE index as SQLite does. Fixed pairs and then random ones
 * go through two wrappers, one over compareNoCase and one over sqlite3_strnicmp, and the results
 * are compared. The last test builds one database file and runs the same queries through the
 * engine and through a bare SQLite connection. Agreement matters because an index is stored in
 * collation order, and a search that orders texts differently can miss rows.
 */
#include "data/nocase_collation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "data/dao.h"
#include "data/sqlite_script.h"
#include "support/temp_dir.h"

namespace brackwell::dao {
namespace {

// SQLite's own NOCASE, from its own comparison function.
int sqliteNoCase(const std::string& a, const std::string& b) {
    const int size1 = static_cast<int>(a.size());
    const int size2 = static_cast<int>(b.size());
    // The call folds only ASCII letters and stops at a NUL that both texts share. "a\0x" and
    // "a\0y" therefore give 0 here, and with 3 bytes each they count as equal.
    const int r = sqlite3_strnicmp(a.data(), b.data(), size1 < size2 ? size1 : size2);
    // When the common part is equal the lengths decide: "abc" against "ab" gives 3 - 2 = 1.
    return r != 0 ? r : size1 - size2;
}

// data() of a std::string is never null, so the null-pointer cases have to call compareNoCase
// directly.
int ours(const std::string& a, const std::string& b) {
    return compareNoCase(nullptr, static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
}

std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
    return out;
}

TEST(NoCaseCollation, AnswersAsSqliteDoes) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after an embedded NUL; a plain literal would end there. The
    // punctuation sits next to the letters in ASCII and shows which way case is folded: "Z"
    // against "[" is 122 - 91 = 31 in lower case, but would be negative in upper case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},         {"", "a"},          {"abc", "ABC"},       {"R07", "r01"},      {"a", "B"},
        {"abc", "ab"},    {"Z", "["},         {"@", "a"},           {"`", "A"},          {"{", "z"},
        {"a\0x"s, "a\0y"s}, {"a\0"s, "ab"},   {"ab", "a\0"s},       {"\0"s, ""},         {"\xC3\xA9", "\xC3\x89"},
        {"\xFF", "a"},    {"P000212", "p000213"}, {"same text", "SAME TEXT but longer"},
    };
    for (const auto& [a, b] : cases) {
        EXPECT_EQ(ours(a, b), sqliteNoCase(a, b)) << printable(a) << " against " << printable(b);
        EXPECT_EQ(ours(b, a), sqliteNoCase(b, a)) << printable(b) << " against " << printable(a);
    }
    // Texts without bytes, as SQLite answers for them.
    EXPECT_EQ(compareNoCase(nullptr, 0, nullptr, 0, nullptr), 0);
    // No bytes are there to compare, so the answer is the length difference, 0 - 1.
    EXPECT_EQ(compareNoCase(nullptr, 0, nullptr, 1, "a"), -1);
    EXPECT_EQ(compareNoCase(nullptr, 1, "a", 0, nullptr), 1);
}

TEST(NoCaseCollation, AgreesWithSqliteOnManyTexts) {
    // Letters on both sides of the case boundary, the bytes next to the capitals, NUL, and
    // bytes of UTF-8 sequences; short texts, so that equal prefixes are common.
    const std::string alphabet("aAbBzZ@[`{0\0\x80\xC3\xFF", 15);
    std::mt19937 random(24);
    std::uniform_int_distribution<int> length(0, 9);
    // Both bounds are inclusive, hence the - 1: with 15 bytes the last index is 14.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    auto text = [&] {
        std::string t(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : t) c = alphabet[pick(random)];
        return t;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string a = text();
        // Odd rounds compare two independent texts. Even rounds compare a text with a copy whose
        // middle byte is redrawn, index 4 of 9, so the comparison has to get past an equal prefix.
        std::string b = i % 2 ? text() : a;
        if (i % 2 == 0 && !b.empty()) b[b.size() / 2] = alphabet[pick(random)];
        // ASSERT ends the test at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(ours(a, b), sqliteNoCase(a, b)) << printable(a) << " against " << printable(b);
    }
}

// A file whose NOCASE index SQLite built, read through the data engine: the index finds
// every row whatever the case asked, and grouping gives SQLite's order.
TEST(NoCaseCollation, ReadsTheIndexesSqliteBuilt) {
    // Declared first so that it is destroyed last, after db and engine.
    testing::TempDir dir;
    const std::string path = dir.file("codes.sqlite");
    std::string script = "CREATE TABLE t (code TEXT COLLATE NOCASE, n INTEGER);\n";
    const std::vector<std::string> codes = {"R07", "r07", "R01", "P000212", "p000213", "Zeta", "[x]", "@home",
                                            "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "ab", "AB", "a", ""};
    // n is the position in codes, so it tells apart rows whose codes differ only in case. The
    // codes go into the SQL unescaped and must not contain an apostrophe.
    for (std::size_t i = 0; i < codes.size(); ++i)
        script += "INSERT INTO t VALUES ('" + codes[i] + "', " + std::to_string(i) + ");\n";
    script += "CREATE INDEX ix_t_code ON t (code);\n";
    createDatabase(path, script);

    // SQLite's own order and groups, from a connection that keeps its NOCASE.
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto rowsOf = [&](const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(plain, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        // If prepare failed, statement is still null; step then returns an error code, the loop
        // ends at once, and finalizing null does nothing.
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) + std::string("|") +
                           std::to_string(sqlite3_column_int(statement, 1)));
        // A statement left open would make sqlite3_close refuse to close the connection.
        sqlite3_finalize(statement);
        return rows;
    };

    DBEngine engine;
    DatabasePtr db = engine.OpenDatabase(path);
    // Joins the two columns with "|" exactly as rowsOf does, so that the two vectors can be
    // compared directly.
    auto engineRows = [&](const std::string& sql) {
        std::vector<std::string> rows;
        RecordsetPtr rs = db->OpenRecordset(sql);
        for (; !rs->Eof(); rs->MoveNext())
            rows.push_back(rs->Fields().Item(0).Value().toText() + "|" + rs->Fields().Item(1).Value().toText());
        return rows;
    };
    // 'r07' matches rows 0 and 1, while the accented code matches only row 8, since its bytes are
    // not folded. Where codes differing only in case tie, n fixes the order; without it the two
    // sides could list equal codes differently.
    const std::vector<std::string> queries = {
        "select min(code), count(*) from t group by code order by code",
        "select code, n from t where code = 'r07' order by n",
        "select code, n from t where code = '\xC3\xA9t\xC3\xA9' order by n",
        "select code, n from t where code >= 'P' and code < 'S' order by code, n",
        "select code, n from t where code in ('ab', 'zeta') order by code, n",
    };
    for (const std::string& sql : queries) EXPECT_EQ(engineRows(sql), rowsOf(sql)) << sql;
    sqlite3_close(plain);
}

}  // namespace
}  // namespace brackwell::dao
