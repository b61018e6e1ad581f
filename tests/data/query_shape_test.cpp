/*
 * Pins down how a query text is split into a shape, with "?" where values stood, and the list of
 * values lifted out. shapeOf does this from scratch; valuesLike takes a text already analysed,
 * with the spans of its shape, and reads the values of a second text against them. A table of
 * queries fixes what shapeOf returns, and the later tests then use shapeOf as the reference for
 * valuesLike. That check is first made on hand-picked pairs and finally on 3000 generated ones.
 */
#include <gtest/gtest.h>

#include <random>

#include "data/query_shape.h"

namespace brackwell::jet {
namespace {

struct ShapeCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // characters GoogleTest accepts in names.
    const char* name;
    const char* jet;
    const char* shape;  // nullptr: the text has no shape
    // The values lifted out, in order: texts as they are, numbers as "#" and their digits.
    std::vector<std::string> values;
};

// GoogleTest finds this by argument-dependent lookup and prints the query for a failing case,
// rather than the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.jet; }

// Flattens the values to strings so that a whole list compares in one expectation, with the kind
// still visible: the text '5' gives "5", the number 5 gives "#5".
std::vector<std::string> describe(const std::vector<ShapeValue>& values) {
    std::vector<std::string> out;
    // A date counts as a number here: #04/01/2004# is lifted out as its day number and reads
    // "#38078", just as a plain 38078 would.
    for (const ShapeValue& value : values) out.push_back(value.isText ? value.text : "#" + std::to_string(value.number));
    return out;
}

// The table's tests run under the suite name Cases/QueryShapes, so the plain TEST named
// QueryShapes further down is listed apart from them.
class QueryShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QueryShapes, LiftOutTheValues) {
    const std::optional<QueryShape> shape = shapeOf(GetParam().jet);
    if (GetParam().shape == nullptr) {
        // The streamed text is evaluated only when the expectation fails, which is when there is a
        // shape to dereference.
        EXPECT_FALSE(shape) << shape->text;
        return;
    }
    // Leaves the test here if there is no shape, since the lines below dereference it.
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->text, GetParam().shape);
    EXPECT_EQ(describe(shape->values), GetParam().values);
}

// The expected shapes must match to the space. A lifted date leaves " ? " with a space on each
// side, so "#03/31/2005#and" becomes " ? and" and cannot run into the next word. 'x'5 becomes "?
// ?", because SQLite would read "?5" as a numbered parameter. Values listed directly after IN, and
// those in ORDER BY, GROUP BY or PARTITION BY, stay in the shape, where a date turns into its bare
// day number; a subquery inside an IN list has its values lifted again. A minus sign stays in the
// text and only the digits after it are lifted.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryShapes,
    ::testing::Values(
        ShapeCase{"IncomeQuery",
                  "select sum(Amount) as revamount from revenues where glcodes.type = 1 and [date] >= #04/01/2004# "
                  "and [Property Code] = 'P1' and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
                  "select sum(Amount) as revamount from revenues where glcodes.type = ? and [date] >=  ?  "
                  "and [Property Code] = ? and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
                  {"#1", "#38078", "P1"}},
        ShapeCase{"DoubledApostrophes", "select name from owner where code = 'O''Brien'''",
                  "select name from owner where code = ?", {"O'Brien'"}},
        ShapeCase{"EmptyText", "select 1 from t where a = ''", "select ? from t where a = ?", {"#1", ""}},
        ShapeCase{"KeywordsInsideValues", "select a from t where b = 'order by' and c = 'select' group by a",
                  "select a from t where b = ? and c = ? group by a", {"order by", "select"}},
        ShapeCase{"ValuesRightAgainstWords", "where o = 'O1'and [date] <= #03/31/2005#and g in ('sdfjh','R1')",
                  "where o = ?and [date] <=  ? and g in ('sdfjh','R1')", {"O1", "#38442"}},
        ShapeCase{"ANumberAfterAValueStaysApart", "where a = 'x'5", "where a = ? ?", {"x", "#5"}},
        ShapeCase{"NamesKeepTheirNumbers",
                  "select [Property 2], \"col 3\", `x 4`, table1, c_5, v$6 from [t 7] where [date] = 8",
                  "select [Property 2], \"col 3\", `x 4`, table1, c_5, v$6 from [t 7] where [date] = ?", {"#8"}},
        ShapeCase{"OnlyWholeNumbersOf64Bits",
                  "where a = 1.5 or a = .5 or a = 1e3 or a = 2E-1 or a = 0x1F or a = 9223372036854775807 or "
                  "a = 9223372036854775808 or a = 007 or a = 12ab",
                  "where a = 1.5 or a = .5 or a = 1e3 or a = 2E-1 or a = 0x1F or a = ? or "
                  "a = 9223372036854775808 or a = ? or a = 12ab",
                  {"#9223372036854775807", "#7"}},
        ShapeCase{"NegativeNumbers", "where a = -1 and b <> - 2", "where a = -? and b <> - ?", {"#1", "#2"}},
        ShapeCase{"OrderAndGroupByKeepTheirValues",
                  "select a from t where b = 1 group by 1, 'x' having count(*) > 2 order by 2 desc, #04/01/2004# "
                  "limit 3",
                  "select a from t where b = ? group by 1, 'x' having count(*) > ? order by 2 desc,  38078  limit ?",
                  {"#1", "#2", "#3"}},
        ShapeCase{"AByClauseEndsWithItsParentheses",
                  "select a from t where b in (select c from u order by 1) and d = 2 and e in (1) "
                  "and sum(x) over (partition by 4) > 5",
                  "select a from t where b in (select c from u order by 1) and d = ? and e in (1) "
                  "and sum(x) over (partition by 4) > ?",
                  {"#2", "#5"}},
        ShapeCase{"InListsKeepTheirValues",
                  "where a in ('x', 2, #04/01/2004#, (3)) and b NOT IN('y') and c = 'z' and d in (select e from f "
                  "where g = 'h' and k in (4)) and m in ( values (5)) and n in(with q as (select 6) select * from q)",
                  "where a in ('x', 2,  38078 , (3)) and b NOT IN('y') and c = ? and d in (select e from f "
                  "where g = ? and k in (4)) and m in ( values (?)) and n in(with q as (select ?) select * from q)",
                  {"z", "h", "#5", "#6"}},
        ShapeCase{"AnInListEndsWithItsStatement", "select 1 where a in ('x';select 'y'", "select ? where a in ('x';select ?",
                  {"#1", "y"}},
        ShapeCase{"OrderAndByAcrossLines", "select a from t\norder\n  by 1", "select a from t\norder\n  by 1", {}},
        ShapeCase{"ALiteralDateNextToText", "where d = 'x'#04/01/2004#'y'", "where d = ? ? ?", {"x", "#38078", "y"}},
        ShapeCase{"NoValues", "select * from options", "select * from options", {}},
        ShapeCase{"Empty", "", "", {}},
        ShapeCase{"LineComment", "select 1 -- it's\n", nullptr, {}},
        ShapeCase{"BlockComment", "select /* 'a' */ 1", nullptr, {}},
        ShapeCase{"ItsOwnParameters", "where a = ?", nullptr, {}},
        ShapeCase{"NumberedParameter", "where a = ?1", nullptr, {}},
        ShapeCase{"NamedParameters", "where a = :a or b = @b or c = $c", nullptr, {}},
        ShapeCase{"HashOpeningNoDate", "where d = #13/45/2004#", nullptr, {}},
        ShapeCase{"UnclosedApostrophe", "where a = 'O'Brien'", nullptr, {}},
        ShapeCase{"UnclosedBracket", "select [a from t", nullptr, {}},
        ShapeCase{"BlobLiteral", "where a = x'00ff'", nullptr, {}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(QueryShapes, ANulCharacterLeavesNoShape) {
    // The length is given because a view built from the pointer alone would end at the NUL and
    // leave "where a = 1", an ordinary query with a shape. The 21 characters are 11 before the
    // NUL, the NUL itself and 9 after it.
    EXPECT_FALSE(shapeOf(std::string_view("where a = 1\0 or b = 2", 21)));
    EXPECT_FALSE(shapeOf(std::string_view("where a = 'x\0y'", 16)));
}


// valuesLike must answer exactly as shapeOf would, or not at all.
void expectAsShapeOf(const std::string& original, const std::string& sql, bool matches) {
    // Both texts go into the trace, as a failure inside this helper would not otherwise tell which
    // pair was being compared.
    SCOPED_TRACE(original + "  |  " + sql);
    const std::optional<QueryShape> model = shapeOf(original);
    // Returns from this helper alone; the caller's loop goes on to its next pair.
    ASSERT_TRUE(model);
    // The spans belong to the shape of this same original, so the two have to be passed together.
    const std::optional<std::vector<ShapeValue>> values = valuesLike(sql, original, model->spans);
    // Checked in both directions, so a needless refusal fails as well as a wrong match. A refusal
    // does not imply a different shape: '1' in place of 1 also leaves a single "?", yet the pair
    // is expected not to match because the kind of literal changed.
    EXPECT_EQ(values.has_value(), matches);
    // A refusal carries no values, so there is nothing further to compare.
    if (!values) return;
    const std::optional<QueryShape> own = shapeOf(sql);
    ASSERT_TRUE(own);
    // Equal values are not enough: the second text must also reduce to the very shape of the
    // first, or its values would be paired with the wrong statement.
    EXPECT_EQ(own->text, model->text);
    EXPECT_EQ(describe(*values), describe(own->values));
}

TEST(ValuesLike, MatchesATextThatDiffersOnlyInItsValues) {
    using namespace std::string_literals;
    // Three values are lifted from this text: 1, the date and 'P1'. The two in the IN list belong
    // to the shape, which is why changing 'R2' to 'R3' below must end the match while 22,
    // #12/31/1999# and 'O''Brien''s' must not.
    const std::string income =
        "select sum(Amount) from revenues where glcodes.type = 1 and [date] >= #04/01/2004# and [Property Code] = 'P1' "
        "and [revenue group] not in ('xzyfe','R2') group by [revenue group]";
    const struct {
        // A std::string rather than a pointer, since one case holds a NUL, kept by the s suffix on
        // its literal, and the last two are built from income.
        std::string sql;
        bool matches;
    } cases[] = {
        {income, true},
        {"select sum(Amount) from revenues where glcodes.type = 22 and [date] >= #12/31/1999# and [Property Code] = "
         "'O''Brien''s' and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         true},
        {"select sum(Amount) from revenues where glcodes.type = 007 and [date] >= #04/01/2004# and [Property Code] = '' "
         "and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         true},
        // Another list, another text around the values, or a literal of another kind.
        {"select sum(Amount) from revenues where glcodes.type = 1 and [date] >= #04/01/2004# and [Property Code] = 'P1' "
         "and [revenue group] not in ('xzyfe','R3') group by [revenue group]",
         false},
        {"select sum(Amount) from revenues where glcodes.type = 1 and [date] > #04/01/2004# and [Property Code] = 'P1' "
         "and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         false},
        {"select sum(Amount) from revenues where glcodes.type = '1' and [date] >= #04/01/2004# and [Property Code] = "
         "'P1' and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         false},
        {"select sum(Amount) from revenues where glcodes.type = 1 and [date] >= 38078 and [Property Code] = 'P1' "
         "and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         false},
        // Numbers that are no whole number of 64 bits, dates that are no date, a NUL, the end.
        {"select sum(Amount) from revenues where glcodes.type = 1.5 and [date] >= #04/01/2004# and [Property Code] = "
         "'P1' and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         false},
        {"select sum(Amount) from revenues where glcodes.type = 0x1F and [date] >= #04/01/2004# and [Property Code] = "
         "'P1' and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         false},
        {"select sum(Amount) from revenues where glcodes.type = 99999999999999999999 and [date] >= #04/01/2004# and "
         "[Property Code] = 'P1' and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         false},
        {"select sum(Amount) from revenues where glcodes.type = 1 and [date] >= #13/45/2004# and [Property Code] = 'P1' "
         "and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
         false},
        {"select sum(Amount) from revenues where glcodes.type = 1 and [date] >= #04/01/2004# and [Property Code] = "
         "'P\0' and [revenue group] not in ('xzyfe','R2') group by [revenue group]"s,
         false},
        {income + " ", false},
        {income.substr(0, income.size() - 1), false},
    };
    for (const auto& c : cases) expectAsShapeOf(income, c.sql, c.matches);
}

// Each pair turns on where a literal stops. 'x''y' is one text holding an apostrophe, not the two
// texts 'x' 'y'; 5and and 12ab run on into letters and so are not taken as whole numbers. The
// number after ORDER BY has to stay the same, while the one after the minus sign may change.
TEST(ValuesLike, ReadsEachLiteralToItsEnd) {
    const struct {
        const char* original;
        const char* sql;
        bool matches;
    } cases[] = {
        {"where a = 'x'5", "where a = 'yy'70", true},
        {"where a = 'x' 'y'", "where a = 'x''y'", false},
        {"where a = 5 and b = 'x'", "where a = 5and b = 'x'", false},
        {"where a = 5", "where a = 12ab", false},
        {"where a = -1 order by 2", "where a = -3 order by 2", true},
        {"where a = -1 order by 2", "where a = -1 order by 3", false},
        {"where d = 'x'#04/01/2004#'y'", "where d = 'z'#05/01/2004#''", true},
        {"select * from options", "select * from options", true},
        {"select * from options", "select * from option", false},
    };
    for (const auto& c : cases) expectAsShapeOf(c.original, c.sql, c.matches);
}

// Texts of one pattern with literals of every sort in its slots: whatever valuesLike answers
// for a pair of them is what shapeOf answers, and texts whose slots hold valid literals of
// the same kinds always match.
TEST(ValuesLike, AgreesWithShapeOfOnManyTexts) {
    // A fixed seed makes a failure repeatable with the same standard library; the distributions
    // used below may draw differently in another one.
    std::mt19937 random(24);
    const std::vector<std::string> texts = {"'P1'", "'O''Brien'", "''", "'a b''c'", "'x'", "'order by'"};
    // 7 and 007 are two spellings of one value, and the last entry is the largest signed 64-bit
    // number.
    const std::vector<std::string> numbers = {"0", "7", "007", "38078", "9223372036854775807"};
    const std::vector<std::string> dates = {"#04/01/2004#", "#12/31/1999#", "#1/2/2003#"};
    // Not every entry is wrong in every slot: 38078 is a valid number in a number slot and '1' a
    // valid text in a text slot. A text given one of these may therefore still match.
    const std::vector<std::string> odd = {"1.5",        "0x10",  "9223372036854775808", "12ab", "#13/45/2004#",
                                          "'unclosed", "x'00'", "?",                   "38078", "'1'"};
    auto pick = [&](const std::vector<std::string>& from) {
        // The distribution includes both its ends, hence size() - 1; the list must not be empty.
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    // Slot kinds: 0 text, 1 number, 2 date; the fourth slot lies in an IN list, whose values
    // are part of the shape.
    const int kinds[] = {0, 1, 2, 0, 1};
    // Draws one literal for each slot in the order of kinds. Without valid, one randomly chosen
    // slot, possibly the one in the IN list, is then overwritten from odd.
    auto slots = [&](bool valid) {
        std::vector<std::string> values;
        for (int kind : kinds) values.push_back(pick(kind == 0 ? texts : kind == 1 ? numbers : dates));
        if (!valid) values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)] = pick(odd);
        return values;
    };
    // Needs five literals, in slot order. The 'k' in the list and the 2 after ORDER BY are the
    // same in each text, so they never cause a mismatch themselves.
    auto text = [](const std::vector<std::string>& v) {
        return "select a from t where c = " + v[0] + " and n = " + v[1] + " and d >= " + v[2] + " and e in ('k', " +
               v[3] + ") and m <> " + v[4] + " order by 2";
    };
    int matched = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::vector<std::string> first = slots(true);
        // Every third text gets an odd literal: 1000 of the 3000, leaving 2000 with valid ones.
        const bool valid = i % 3 != 0;
        const std::vector<std::string> second = slots(valid);
        const std::string original = text(first);
        const std::string sql = text(second);
        const std::optional<QueryShape> model = shapeOf(original);
        ASSERT_TRUE(model) << original;
        const std::optional<std::vector<ShapeValue>> values = valuesLike(sql, original, model->spans);
        // The fourth slot is compared as it is spelled, because IN list values remain in the
        // shape. Here a match is compulsory; in the other cases either answer is accepted,
        // provided that the values returned agree with shapeOf.
        if (valid && first[3] == second[3]) {
            ASSERT_TRUE(values) << original << "  |  " << sql;
            ++matched;
        }
        // No answer is a permitted outcome for the remaining pairs, and there is nothing to
        // compare.
        if (!values) continue;
        const std::optional<QueryShape> own = shapeOf(sql);
        ASSERT_TRUE(own) << sql;
        ASSERT_EQ(own->text, model->text) << original << "  |  " << sql;
        ASSERT_EQ(describe(*values), describe(own->values)) << sql;
    }
    // Guards against a loop that passes because hardly any pair matched. With six texts to choose
    // from, the fourth slots agree in about one valid pair of six, so roughly 333 of 2000 are
    // expected, well above this floor.
    EXPECT_GT(matched, 100);
}

}  // namespace
}  // namespace brackwell::jet
