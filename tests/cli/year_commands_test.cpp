// year-start and depreciation on the command line, against the worked examples of the
// financial year and the depreciation schedule, with the year-end month given or read
// from the configured database.

#include <gtest/gtest.h>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

struct YearStartCase {
    std::string date;
    std::string yearEndMonth;
    std::string start;
    friend void PrintTo(const YearStartCase& c, std::ostream* os) { *os << c.date << " / " << c.yearEndMonth; }
};

class YearStart : public ::testing::TestWithParam<YearStartCase> {};

TEST_P(YearStart, PrintsTheFirstDayOfTheFinancialYear) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"year-start", GetParam().date, "--year-end-month", GetParam().yearEndMonth});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.out, GetParam().start + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, YearStart,
    ::testing::Values(YearStartCase{"2005-06-15", "3", "2005-04-01"}, YearStartCase{"2005-04-01", "3", "2005-04-01"},
                      YearStartCase{"2005-03-31", "3", "2004-04-01"}, YearStartCase{"2005-02-15", "3", "2004-04-01"},
                      YearStartCase{"2004-02-29", "2", "2003-03-01"}, YearStartCase{"2005-12-31", "12", "2005-01-01"},
                      YearStartCase{"2005-12-31", "0", "2005-01-01"}));

struct DepreciationCase {
    std::string method;
    std::string purchase;
    std::string cost;
    std::string rate;
    std::string year;
    std::string opening;
    std::string depreciation;
    friend void PrintTo(const DepreciationCase& c, std::ostream* os) {
        *os << c.method << " " << c.purchase << " " << c.cost << " at " << c.rate << " in " << c.year;
    }
};

class DepreciationYear : public ::testing::TestWithParam<DepreciationCase> {};

TEST_P(DepreciationYear, PrintsTheOpeningValueAndTheYearsDepreciationWithEveryDigit) {
    const DepreciationCase& c = GetParam();
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"depreciation", "--purchase", c.purchase, "--cost", c.cost, "--rate", c.rate,
                                        "--method", c.method, "--year", c.year, "--year-end-month", "3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.out, "opening " + c.opening + "\ndepreciation " + c.depreciation + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, DepreciationYear,
    ::testing::Values(
        DepreciationCase{"SL", "2004-06-15", "10000", "10", "2005", "10000", "833.3333587646484"},
        DepreciationCase{"SL", "2004-06-15", "10000", "10", "2006", "9166.666641235352", "1000.0000305175781"},
        DepreciationCase{"SL", "2004-06-15", "10000", "10", "2016", "0", "166.66636657714844"},
        DepreciationCase{"DV", "2004-06-15", "10000", "10", "2006", "9166.666654249033", "916.666679084301"},
        DepreciationCase{"SL", "2005-02-01", "1200", "50", "2007", "500", "500"},
        DepreciationCase{"DV", "2005-02-01", "1200", "50", "2016", "1.07421875", "0.537109375"},
        DepreciationCase{"SL", "2004-03-31", "3000", "20", "2004", "3000", "50"}));

TEST(DepreciationSchedule, ListsEveryYearUntilTheValueIsUsedUp) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"depreciation", "--purchase", "2005-02-01", "--cost", "1200", "--rate", "50",
                                        "--method", "SL", "--schedule", "--year-end-month", "3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.out,
              "  Year          Opening     Depreciation          Closing\n"
              "  2005          1200.00           100.00          1100.00\n"
              "  2006          1100.00           600.00           500.00\n"
              "  2007           500.00           500.00             0.00\n");
}

TEST(DepreciationSchedule, StopsAfterAHundredYearsWhenTheValueLasts) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "1000000", "--rate", "5",
                                        "--method", "DV", "--schedule", "--year-end-month", "3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_NE(result.out.find("\n  2104 "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("\n  2105 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("stopped after 100 years"), std::string::npos) << result.out;
}

TEST(YearEndMonthFromTheDatabase, IsReadFromTheOptionsRowOfTheConfiguredDatabase) {
    CliSandbox sandbox;
    sandbox.writeUserSettings("[Settings]\napppath=" + sandbox.writeDatabase() + "\n");
    CommandResult start = sandbox.run({"year-start", "2005-03-31"});
    ASSERT_EQ(start.exitStatus, 0) << describe(start);
    EXPECT_EQ(start.out, "2004-04-01\n");
    CommandResult depreciation = sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "10000", "--rate",
                                              "10", "--method", "SL", "--year", "2006"});
    ASSERT_EQ(depreciation.exitStatus, 0) << describe(depreciation);
    EXPECT_EQ(depreciation.out, "opening 9166.666641235352\ndepreciation 1000.0000305175781\n");
}

class YearCommandErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(YearCommandErrors, SayWhatIsWrongOnOneLine) {
    CliSandbox sandbox;
    sandbox.writeUserSettings("[Settings]\napppath=" + sandbox.file("empty") + "\n");
    CommandResult result = sandbox.run(GetParam().arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << describe(result);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << describe(result);
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YearCommandErrors,
    ::testing::Values(
        ErrorCase{"BadDate",
                  {"year-start", "2005-02-30", "--year-end-month", "3"},
                  2,
                  "DATE '2005-02-30' is not a date: write it as YYYY-MM-DD"},
        ErrorCase{"MonthOutOfRange", {"year-start", "2005-06-15", "--year-end-month", "13"}, 2, "--year-end-month"},
        ErrorCase{"NoDatabase", {"year-start", "2005-06-15"}, 1, "cannot open the database: Could not find file"},
        ErrorCase{"LowerCaseMethod",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "1", "--rate", "10", "--method", "sl",
                   "--year", "2005", "--year-end-month", "3"},
                  2,
                  "--method"},
        ErrorCase{"NeitherYearNorSchedule",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "1", "--rate", "10", "--method", "SL",
                   "--year-end-month", "3"},
                  2,
                  "give --year N for one year or --schedule for every year"},
        ErrorCase{"YearAndSchedule",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "1", "--rate", "10", "--method", "SL",
                   "--year", "2005", "--schedule", "--year-end-month", "3"},
                  2,
                  "excludes"},
        ErrorCase{"NegativeCost",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "-5", "--rate", "10", "--method", "SL",
                   "--year", "2005", "--year-end-month", "3"},
                  2,
                  "--cost"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
