// year-start and depreciation on the command line, against the worked examples of the
// financial year and the depreciation schedule, with the year-end month given or read
// from the configured database.

#include <gtest/gtest.h>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

// Runs the year-start and depreciation commands in a CliSandbox and compares exit status, standard
// output and standard error with literal text. Tables of cases feed the parameterised tests, whose
// single body runs once per row, while the longer schedules have tests of their own that compare
// the whole table or look for chosen rows. Where --year-end-month is passed, the month comes from
// the arguments; the database tests leave it out so that the command has to read it. Each test
// builds its own sandbox and the fixtures hold nothing, so no order between cases is relied on.
struct YearStartCase {
    std::string date;
    std::string yearEndMonth;
    std::string start;
    // googletest finds this friend by argument-dependent lookup and shows the case with it when a
    // test fails; without it the struct would appear as raw bytes.
    friend void PrintTo(const YearStartCase& c, std::ostream* os) { *os << c.date << " / " << c.yearEndMonth; }
};

class YearStart : public ::testing::TestWithParam<YearStartCase> {};

TEST_P(YearStart, PrintsTheFirstDayOfTheFinancialYear) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"year-start", GetParam().date, "--year-end-month", GetParam().yearEndMonth});
    // ASSERT ends the test here, so a failed command is reported once with its description and not
    // again as a mismatch of the output.
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.out, GetParam().start + "\n");
}

// The year starts on the first day of the month after the year-end month. With month 3, 2005-03-31
// is the last day of the year begun on 2004-04-01, and the next day starts a new one. With month 2
// the leap day 2004-02-29 still belongs to the year begun on 2003-03-01. Month 0 gives the same
// answer as month 12.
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
    // A financial year goes by the calendar year in which it ends: with year-end month 3, year
    // 2005 runs from 2004-04-01 to 2005-03-31.
    std::string year;
    std::string opening;       // as the statement prints amounts
    std::string depreciation;
    std::string exactOpening;  // with --exact
    std::string exactDepreciation;
    friend void PrintTo(const DepreciationCase& c, std::ostream* os) {
        *os << c.method << " " << c.purchase << " " << c.cost << " at " << c.rate << " in " << c.year;
    }
};

class DepreciationYear : public ::testing::TestWithParam<DepreciationCase> {};

TEST_P(DepreciationYear, PrintsTheOpeningValueAndTheYearsDepreciationAsTheStatementDoesOrExactly) {
    const DepreciationCase& c = GetParam();
    CliSandbox sandbox;
    // Kept in a variable because the same arguments run twice, the second time with --exact. The
    // fixed month 3 means that the months of a first year are counted up to March in each row.
    const std::vector<std::string> year = {"depreciation", "--purchase", c.purchase, "--cost",           c.cost,
                                           "--rate",       c.rate,       "--method", c.method, "--year", c.year,
                                           "--year-end-month", "3"};
    CommandResult printed = sandbox.run(year);
    ASSERT_EQ(printed.exitStatus, 0) << describe(printed);
    EXPECT_EQ(printed.out, "opening " + c.opening + "\ndepreciation " + c.depreciation + "\n");
    CommandResult exact = sandbox.run(year + std::vector<std::string>{"--exact"});
    ASSERT_EQ(exact.exitStatus, 0) << describe(exact);
    // The digits are compared as text, so a change in the order of the arithmetic or in its
    // precision shows here even when the two-place amounts above stay the same.
    EXPECT_EQ(exact.out, "opening " + c.exactOpening + "\ndepreciation " + c.exactDepreciation + "\n");
}

// Straight line works from one month's charge in single precision: 1000 / 12 becomes
// 83.33333587646484. The month of purchase counts whole, so June to March is ten months,
// 833.3333587646484, and a full year is 1000.0000305175781. By 2016 the value is gone: the opening
// is 0 and the depreciation repeats that of 2015, the 166.66636657714844 left after nine full
// years. Diminishing value takes the rate off each opening value: 1200 at 50 loses 100 for two
// months, then 1100 halves ten times to open 2016 at 1.07421875.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, DepreciationYear,
    ::testing::Values(
        DepreciationCase{"SL", "2004-06-15", "10000", "10", "2005", "10000.00", "833.33", "10000", "833.3333587646484"},
        // The method is given in any case.
        DepreciationCase{"sl", "2004-06-15", "10000", "10", "2006", "9166.67", "1000.00", "9166.666641235352",
                         "1000.0000305175781"},
        DepreciationCase{"SL", "2004-06-15", "10000", "10", "2016", "0.00", "166.67", "0", "166.66636657714844"},
        DepreciationCase{"Dv", "2004-06-15", "10000", "10", "2006", "9166.67", "916.67", "9166.666654249033",
                         "916.666679084301"},
        DepreciationCase{"SL", "2005-02-01", "1200", "50", "2007", "500.00", "500.00", "500", "500"},
        DepreciationCase{"DV", "2005-02-01", "1200", "50", "2016", "1.07", "0.54", "1.07421875", "0.537109375"},
        DepreciationCase{"SL", "2004-03-31", "3000", "20", "2004", "3000.00", "50.00", "3000", "50"}));

TEST(DepreciationSchedule, ListsEveryYearUntilTheValueIsUsedUp) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"depreciation", "--purchase", "2005-02-01", "--cost", "1200", "--rate", "50",
                                        "--method", "SL", "--schedule", "--year-end-month", "3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // A full year's charge is 600. February and March 2005 take two twelfths of it, 100; 2006
    // takes all of it; 2007 takes only the 500 that is left, which brings the closing value to
    // 0.00 and ends the table. The whole output is compared, so column widths count too.
    EXPECT_EQ(result.out,
              "  Year          Opening     Depreciation          Closing\n"
              "  2005          1200.00           100.00          1100.00\n"
              "  2006          1100.00           600.00           500.00\n"
              "  2007           500.00           500.00             0.00\n");
}

TEST(DepreciationSchedule, StopsAfterAHundredYearsWhenTheValueLasts) {
    CliSandbox sandbox;
    // At 5 % a year a million still leaves several thousand after a century, so it is the limit on
    // years that ends this schedule and not the value running out.
    CommandResult result = sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "1000000", "--rate", "5",
                                        "--method", "DV", "--schedule", "--year-end-month", "3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The first year is 2005, so the hundredth is 2104. The line break and blanks around the year
    // tie the match to the start of a row, so that digits within an amount cannot satisfy it.
    EXPECT_NE(result.out.find("\n  2104 "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("\n  2105 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("stopped after 100 years"), std::string::npos) << result.out;
}

// The last year of diminishing value leaves a remainder below 1 that is written off.
TEST(DepreciationSchedule, SaysWhenARemainderBelowOneIsWrittenOff) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "100", "--rate", "10",
                                        "--method", "DV", "--schedule", "--year-end-month", "3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The first ten months take 8.33 and leave 91.67, which then loses a tenth each year until
    // 2048 opens at 1.10. That year's 0.11 leaves 0.99, yet the closing column shows 0.00, so the
    // line beneath has to account for the difference.
    EXPECT_NE(result.out.find("  2048             1.10             0.11             0.00\n"
                              "(the remainder of 0.99, below 1, is written off after 2048)\n"),
              std::string::npos)
        << result.out;
}

// Straight line stops after 99 years even when value is left; no year repeats the last.
TEST(DepreciationSchedule, EndsWhereStraightLineStops) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "1000", "--rate", "0.5",
                                        "--method", "SL", "--schedule", "--year-end-month", "3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // A full year's charge is 5.00 and the first ten months take 4.17. After 2005 and the 97 full
    // years to 2102, 1000 - 4.17 - 485 leaves 510.83 to open 2103, the 99th year.
    EXPECT_NE(result.out.find("  2103           510.83             5.00           505.83\n"
                              "(the straight-line schedule stops after 99 years; 505.83 is left undepreciated)\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("\n  2104 "), std::string::npos) << result.out;
}

struct YearNoteCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as googletest requires.
    std::string name;
    std::string rate;
    std::string year;
    std::string note;
    friend void PrintTo(const YearNoteCase& c, std::ostream* os) { *os << c.name; }
};

class DepreciationYearNote : public ::testing::TestWithParam<YearNoteCase> {};

// A year the schedule does not work out still prints what the calculation gives, with a note.
TEST_P(DepreciationYearNote, SaysWhenTheYearIsNotOneOfTheSchedule) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "10000", "--rate",
                                        GetParam().rate, "--method", "SL", "--year", GetParam().year,
                                        "--year-end-month", "3"});
    // A year outside the schedule is not an error: the command succeeds and the note goes to
    // standard error, apart from the figures.
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // A case without a note demands that standard error be wholly empty, so a stray warning for an
    // ordinary year fails too.
    if (GetParam().note.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find("brackwell: note: " + GetParam().note), std::string::npos) << describe(result);
    }
}

// For the purchase of June 2004 the value is used up in 2015 at 10 %, and at 0.5 % the 99 years
// end in 2103. Those two last years must pass without a note, which pins the boundary against an
// error of one year.
INSTANTIATE_TEST_SUITE_P(
    Cases, DepreciationYearNote,
    ::testing::Values(
        YearNoteCase{"BeforePurchase", "10", "2000",
                     "the asset's first financial year is 2005, after 2000; the figures shown are not a year"},
        YearNoteCase{"UsedUp", "10", "2030",
                     "the value was used up before 2030; the depreciation shown is that of the last year worked out"},
        YearNoteCase{"AfterStraightLineStops", "0.5", "2200", "the schedule stops before 2200"},
        YearNoteCase{"LastYear", "10", "2015", ""}, YearNoteCase{"LastYearOfStraightLine", "0.5", "2103", ""}),
    [](const ::testing::TestParamInfo<YearNoteCase>& info) { return info.param.name; });

TEST(YearEndMonthFromTheDatabase, IsReadFromTheDatabaseNamedOnTheCommandLine) {
    CliSandbox sandbox;
    // June differs from the March year-end used elsewhere, so the answers below show that the
    // month came from this database.
    const std::string data = sandbox.writeDatabase("data", "UPDATE options SET YearEndMonth = 6;");
    CommandResult start = sandbox.run({"year-start", "2005-06-15", "--data", data});
    ASSERT_EQ(start.exitStatus, 0) << describe(start);
    // With a June year-end, 2005-06-15 falls in the year from 2004-07-01 to 2005-06-30; a March
    // year-end would give 2005-04-01.
    EXPECT_EQ(start.out, "2004-07-01\n");
    // --data above names the folder, while --database here names the file itself; both ways must
    // lead to the same options row.
    CommandResult depreciation =
        sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "1200", "--rate", "10", "--method", "SL",
                     "--year", "2004", "--database", data + "/property.mdb"});
    ASSERT_EQ(depreciation.exitStatus, 0) << describe(depreciation);
    // Year 2004 ends on 30 June 2004, so the purchase of 15 June gets one month: 1200 at 10 % is
    // 120 a year, or 10.00.
    EXPECT_EQ(depreciation.out, "opening 1200.00\ndepreciation 10.00\n");
}

TEST(YearEndMonthFromTheDatabase, IsReadFromTheOptionsRowOfTheConfiguredDatabase) {
    CliSandbox sandbox;
    // Neither command below names a database or a month, so the apppath setting is what leads them
    // to the database.
    sandbox.writeUserSettings("[Settings]\napppath=" + sandbox.writeDatabase() + "\n");
    CommandResult start = sandbox.run({"year-start", "2005-03-31"});
    ASSERT_EQ(start.exitStatus, 0) << describe(start);
    // For 2005-03-31 only a year-end month of 3 gives this start, so the line also proves which
    // month was read.
    EXPECT_EQ(start.out, "2004-04-01\n");
    CommandResult depreciation = sandbox.run({"depreciation", "--purchase", "2004-06-15", "--cost", "10000", "--rate",
                                              "10", "--method", "SL", "--year", "2006"});
    ASSERT_EQ(depreciation.exitStatus, 0) << describe(depreciation);
    EXPECT_EQ(depreciation.out, "opening 9166.67\ndepreciation 1000.00\n");
}

class YearCommandErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(YearCommandErrors, SayWhatIsWrongOnOneLine) {
    CliSandbox sandbox;
    // Gives the commands without a month a known folder to look in; the message that lists the
    // choices is expected to contain /empty/property.mdb.
    sandbox.writeUserSettings("[Settings]\napppath=" + sandbox.file("empty") + "\n");
    CommandResult result = sandbox.run(GetParam().arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << describe(result);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << describe(result);
    // A failed command must print no figures, so that whoever reads its standard output cannot
    // take part of an answer for a result.
    EXPECT_EQ(result.out, "");
}

// Status 2 means that the arguments were refused, 1 that they were accepted but the work failed.
// So 1e308 passes as a cost and fails with 1 when the calculation overflows, while nan, which C
// number parsing accepts, must be refused with 2. /dev/null exists but is not a regular file, and
// is refused as an argument too.
INSTANTIATE_TEST_SUITE_P(
    Cases, YearCommandErrors,
    ::testing::Values(
        ErrorCase{"BadDate",
                  {"year-start", "2005-02-30", "--year-end-month", "3"},
                  2,
                  "DATE 2005-02-30 is not a date: there is no such day"},
        ErrorCase{"MonthOutOfRange", {"year-start", "2005-06-15", "--year-end-month", "13"}, 2, "--year-end-month"},
        ErrorCase{"NoDatabase", {"year-start", "2005-06-15"}, 1, "cannot open the database: Could not find file"},
        ErrorCase{"NoDatabaseGivesTheChoices",
                  {"year-start", "2005-06-15"},
                  1,
                  "/empty/property.mdb. Give --year-end-month M, or --data DIR (the folder that holds property.mdb) "
                  "or --database FILE, or set the data folder with 'brackwell settings set Settings apppath DIR'"},
        ErrorCase{"UnknownMethod",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "1", "--rate", "10", "--method", "SD",
                   "--year", "2005", "--year-end-month", "3"},
                  2,
                  "--method: SD not in {SL,DV}"},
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
        ErrorCase{"ExactWithoutYear",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "1", "--rate", "10", "--method", "SL",
                   "--schedule", "--exact", "--year-end-month", "3"},
                  2,
                  "--exact requires --year"},
        ErrorCase{"NegativeCost",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "-5", "--rate", "10", "--method", "SL",
                   "--year", "2005", "--year-end-month", "3"},
                  2,
                  "--cost must be an amount such as 10000 or 1250.50, not '-5'"},
        ErrorCase{"CostNotANumber",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "nan", "--rate", "10", "--method", "SL",
                   "--year", "2005", "--year-end-month", "3"},
                  2,
                  "--cost must be an amount such as 10000 or 1250.50, not 'nan'"},
        ErrorCase{"CostWithThousandsSeparator",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "10,000", "--rate", "10", "--method", "SL",
                   "--year", "2005", "--year-end-month", "3"},
                  2,
                  "--cost must be an amount such as 10000 or 1250.50, not '10,000'"},
        ErrorCase{"RateNotANumber",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "1", "--rate", "nan", "--method", "SL",
                   "--year", "2005", "--year-end-month", "3"},
                  2,
                  "--rate must be a percentage from 0 to 100"},
        ErrorCase{"CostTooLargeToWorkOut",
                  {"depreciation", "--purchase", "2004-06-15", "--cost", "1e308", "--rate", "10", "--method", "SL",
                   "--year", "2005", "--year-end-month", "3"},
                  1,
                  "cannot work out the depreciation of 1e308 at 10 %: Overflow (error 6"},
        ErrorCase{"DatabaseNotAFile",
                  {"year-start", "2005-06-15", "--database", "/dev/null"},
                  2,
                  "--database /dev/null: no such file"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
