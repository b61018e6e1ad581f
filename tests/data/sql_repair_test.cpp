#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "data/sql_repair.h"

namespace brackwell {
namespace {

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
        RepairCase{"odd count: quoting is judged on the repaired text",
                   "where code = 'O'Brien' and active = true and b = 'untrue'",
                   "where code = 'O''Brien' and active = -1 and b = 'untrue'"},
        RepairCase{"the after-window ignores case", "where n = 'O'Neil' AND x = 1", "where n = 'O''Neil' AND x = 1"},
        RepairCase{"' or ' closes a value", "where a = 'x'y' or b = 1", "where a = 'x''y' or b = 1"},
        RepairCase{"two blanks and 'an' close a value", "where a = 'x'y'  and b = 1", "where a = 'x''y'  and b = 1"},
        RepairCase{"every apostrophe that passes no test is doubled", "where a = 'x'y'z'w' order by a",
                   "where a = 'x''y''z''w' order by a"},
        RepairCase{"odd count, the last character an apostrophe, the rest pass a test: only the words change",
                   "where a = true and b = 'x' and c = '", "where a = -1 and b = 'x' and c = '"},
        RepairCase{"a lone apostrophe in the last position is left", "'", "'"},
        RepairCase{"at position 1 there is no window before it", "'x", "''x"},
        RepairCase{"at position 2 the window is the one character before it", "a'b", "a''b"},
        RepairCase{"at position 2 that one character may be the operator", "='b", "='b"},
        RepairCase{"at position 3 the window is the two characters before it", "=a'b", "=a'b"},
        RepairCase{"windows count characters, not bytes", "where a =\xc3\xa9\xc3\xa9'x", "where a =\xc3\xa9\xc3\xa9'x"},
        RepairCase{"bytes that are not UTF-8 come back unchanged", "where a = '\xff'\xfe' and b = true",
                   "where a = '\xff''\xfe' and b = -1"}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return "case" + std::to_string(info.index); });

// Runs the repair and answers the number of the error it raised, 0 when it raised none.
std::int32_t repairError(const std::string& sql) {
    try {
        repairSqlQuotes(sql);
        return 0;
    } catch (const Error& e) {
        return e.number();
    }
}

TEST(SqlRepairLimit, AnApostropheFromCharacterPosition32767OverflowsSixteenBits) {
    struct LimitCase {
        const char* why;
        std::string sql;
        std::int32_t error;
    };
    const std::string e = "\xc3\xa9";  // one character, two bytes
    auto repeat = [](const std::string& piece, std::size_t times) {
        std::string s;
        for (std::size_t i = 0; i < times; ++i) s += piece;
        return s;
    };
    const LimitCase cases[] = {
        {"the last position that fits", std::string(32765, 'a') + "'", 0},
        {"the first position that does not", std::string(32766, 'a') + "'", errors::kOverflow},
        {"counted in characters: 20,000 two-byte characters fit", repeat(e, 20000) + "'", 0},
        {"counted in characters: 32,766 two-byte characters do not", repeat(e, 32766) + "'", errors::kOverflow},
        {"an even count is not walked, so a long list of codes still runs", "where a in ('" + std::string(40000, 'x') + "')", 0},
        {"two doubled apostrophes push the last one over", "x'y'z" + std::string(32759, 'c') + "'", errors::kOverflow},
        {"two doubled apostrophes leave it just inside", "x'y'z" + std::string(32758, 'c') + "'", 0},
        {"a long text whose apostrophes all stand early", "where a = 'x' and b = true" + std::string(40000, ' '), 0},
    };
    for (const LimitCase& c : cases) EXPECT_EQ(repairError(c.sql), c.error) << c.why;
}

TEST(SqlRepairLimit, OverflowIsTheHostLanguagesError) {
    try {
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
    EXPECT_EQ(repaired.size(), sql.size() - 2);
    EXPECT_EQ(repaired.substr(repaired.size() - 6), "x = -1");
}

}  // namespace
}  // namespace brackwell
