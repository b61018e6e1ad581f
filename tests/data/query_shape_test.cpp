#include <gtest/gtest.h>

#include "data/query_shape.h"

namespace brackwell::jet {
namespace {

struct ShapeCase {
    const char* name;
    const char* jet;
    const char* shape;  // nullptr: the text has no shape
    // The values lifted out, in order: texts as they are, numbers as "#" and their digits.
    std::vector<std::string> values;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.jet; }

std::vector<std::string> describe(const std::vector<ShapeValue>& values) {
    std::vector<std::string> out;
    for (const ShapeValue& value : values) out.push_back(value.isText ? value.text : "#" + std::to_string(value.number));
    return out;
}

class QueryShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QueryShapes, LiftOutTheValues) {
    const std::optional<QueryShape> shape = shapeOf(GetParam().jet);
    if (GetParam().shape == nullptr) {
        EXPECT_FALSE(shape) << shape->text;
        return;
    }
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->text, GetParam().shape);
    EXPECT_EQ(describe(shape->values), GetParam().values);
}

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
    EXPECT_FALSE(shapeOf(std::string_view("where a = 1\0 or b = 2", 21)));
    EXPECT_FALSE(shapeOf(std::string_view("where a = 'x\0y'", 16)));
}

}  // namespace
}  // namespace brackwell::jet
