/*
 * Tests two functions that work on SQL text alone, with no database open. rewriteDateLiterals
 * replaces Jet's #month/day/year# dates with day numbers, and parseSelect splits a select into its
 * items and its from clause. Each table row becomes a test of its own, named by the row's first
 * field, so those names must be unique within a table and hold only letters, digits and
 * underscores.
 */
#include <gtest/gtest.h>

#include "data/jet_sql.h"

namespace brackwell::jet {
namespace {

struct RewriteCase {
    const char* name;
    const char* jet;
    const char* sqlite;
};

// GoogleTest finds this by argument type and prints the SQL when a case fails; otherwise it would
// dump the struct's raw bytes. ShapeCase has its own for the same reason.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.jet; }

class DateLiteralRewrite : public ::testing::TestWithParam<RewriteCase> {};

// Text that only resembles a date must come back unchanged: impossible days or months, years
// without exactly four digits, mixed separators, and anything inside quotes or brackets, even
// unclosed ones. A stray hash must not swallow a date after it: in "##04/01/2004#" the first hash
// stays and the second opens the literal.
TEST_P(DateLiteralRewrite, GivesTheExpectedText) {
    EXPECT_EQ(rewriteDateLiterals(GetParam().jet), GetParam().sqlite);
}

// Dates are read month first and counted in days from 30 December 1899, so 04/01/2004 is 38078,
// 02/29/2004 is 32 days less at 38046, and the day before the epoch is -1. The number gets a blank
// on each side, which keeps it apart from a word that follows directly: "#03/31/2005#and" becomes
// " 38442 and". Where the input already had a blank, two appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateLiteralRewrite,
    ::testing::Values(
        RewriteCase{"OneLiteral", "where [date] >= #04/01/2004#", "where [date] >=  38078 "},
        RewriteCase{"FollowedDirectlyByAnd", "[date] <= #03/31/2005#and [revenue group] in ('sdfjh','R1')",
                    "[date] <=  38442 and [revenue group] in ('sdfjh','R1')"},
        RewriteCase{"SeveralLiterals", "[date] >= #04/01/2004# and [date] <= #03/31/2005#",
                    "[date] >=  38078  and [date] <=  38442 "},
        RewriteCase{"OneDigitMonthAndDay", "d = #4/1/2004#", "d =  38078 "},
        RewriteCase{"DashSeparators", "d = #04-01-2004#", "d =  38078 "},
        RewriteCase{"BeforeTheEpoch", "d = #12/29/1899#", "d =  -1 "},
        RewriteCase{"LeapDay", "d = #02/29/2004#", "d =  38046 "},
        RewriteCase{"InsideApostrophes", "description = '#04/01/2004#'", "description = '#04/01/2004#'"},
        RewriteCase{"InsideApostrophesWithDoubledOnes", "d = 'it''s #04/01/2004#' or d = #04/01/2004#",
                    "d = 'it''s #04/01/2004#' or d =  38078 "},
        RewriteCase{"InsideDoubleQuotes", "d = \"#04/01/2004#\"", "d = \"#04/01/2004#\""},
        RewriteCase{"InsideBrackets", "select [#04/01/2004#] from t", "select [#04/01/2004#] from t"},
        RewriteCase{"NoSuchDay", "d = #02/30/2004#", "d = #02/30/2004#"},
        RewriteCase{"NoSuchMonth", "d = #13/01/2004#", "d = #13/01/2004#"},
        RewriteCase{"TwoDigitYear", "d = #04/01/04#", "d = #04/01/04#"},
        RewriteCase{"FiveDigitYear", "d = #04/01/20040#", "d = #04/01/20040#"},
        RewriteCase{"MixedSeparators", "d = #04/01-2004#", "d = #04/01-2004#"},
        RewriteCase{"Unclosed", "d = #04/01/2004", "d = #04/01/2004"},
        RewriteCase{"LoneHashes", "a # b ## #/# #04/#01/2004#", "a # b ## #/# #04/#01/2004#"},
        RewriteCase{"LiteralAfterAHash", "a ##04/01/2004#", "a # 38078 "},
        RewriteCase{"UnclosedQuoteHidesTheRest", "a = 'x #04/01/2004#", "a = 'x #04/01/2004#"},
        RewriteCase{"UnclosedBracketHidesTheRest", "a = [x #04/01/2004#", "a = [x #04/01/2004#"},
        RewriteCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// An item's function and argument are filled only when the whole item is one call; for a plain
// column or a larger expression both stay empty. The from text stops before where, group by, order
// by, limit or a closing semicolon.
struct ShapeCase {
    const char* name;
    const char* sql;
    std::vector<SelectItem> items;
    const char* from;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.sql; }

class SelectShapeOf : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SelectShapeOf, ReadsItemsAndFromClause) {
    const std::optional<SelectShape> shape = parseSelect(GetParam().sql);
    ASSERT_TRUE(shape.has_value());
    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(shape->items.size(), GetParam().items.size());
    for (std::size_t i = 0; i < shape->items.size(); ++i) {
        EXPECT_EQ(shape->items[i].function, GetParam().items[i].function) << "item " << i;
        EXPECT_EQ(shape->items[i].argument, GetParam().items[i].argument) << "item " << i;
    }
    EXPECT_EQ(shape->from, GetParam().from);
}

// "max(a) + 1" is no call because text follows the bracket, while "coalesce(max(a), 0)" is one,
// with the inner call left inside its argument. Function names come out in lower case and
// arguments trimmed, so "MAX ( a )" gives max and a. Commas and keywords inside brackets or quotes
// split nothing, so a subquery keeps its own where and group by within the from text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectShapeOf,
    ::testing::Values(
        ShapeCase{"IncomeQuery",
                  "select sum(Amount) as revamount, max([revenue group]) as revgroup, max(taxable_yn) as taxable "
                  "from revenues inner join glcodes on revenues.[revenue group] = glcodes.gl_code where "
                  "glcodes.type = 1 group by [revenue group]",
                  {{"sum", "Amount"}, {"max", "[revenue group]"}, {"max", "taxable_yn"}},
                  "revenues inner join glcodes on revenues.[revenue group] = glcodes.gl_code"},
        ShapeCase{"PlainColumns", "SELECT code, property.[When Acquired] FROM property ORDER BY code",
                  {{"", ""}, {"", ""}}, "property"},
        ShapeCase{"BareAliasAndUpperCase", "select MAX ( a ) total, Min(b) [low], count(*) from t",
                  {{"max", "a"}, {"min", "b"}, {"count", "*"}}, "t"},
        ShapeCase{"CallInsideAnExpressionIsNoCall", "select max(a) + 1 as x, coalesce(max(a), 0) from t",
                  {{"", ""}, {"coalesce", "max(a), 0"}}, "t"},
        ShapeCase{"CommasInsideCallsAndQuotes", "select max(a, b), 'x, from y' as [from, where] from t;",
                  {{"max", "a, b"}, {"", ""}}, "t"},
        ShapeCase{"Distinct", "select distinct max(a) from t where b = 1", {{"max", "a"}}, "t"},
        ShapeCase{"NoFrom", "select max(1)", {{"max", "1"}}, ""},
        ShapeCase{"SubqueryInFrom", "select max(x) from (select a as x from t where a > 0 group by a) q limit 1",
                  {{"max", "x"}}, "(select a as x from t where a > 0 group by a) q"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// No result means the text is not a select, unlike a select without a from clause, which gives a
// shape with an empty from. "selector" shows that the keyword must be a whole word.
TEST(SelectShape, NothingForOtherStatements) {
    EXPECT_FALSE(parseSelect("").has_value());
    EXPECT_FALSE(parseSelect("pragma table_info(t)").has_value());
    EXPECT_FALSE(parseSelect("selector from t").has_value());
}

}  // namespace
}  // namespace brackwell::jet
