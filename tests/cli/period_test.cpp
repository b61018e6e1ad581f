// The statement's period named on the command line: financial years for year-end months
// of March, January, a leap-day February and December, calendar quarters and months at
// the year's ends, the year to date and the latest complete year (against today's date),
// each said on standard error, the warning for a period without transactions, and the ways
// a period cannot be given.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

// Runs the statement command with different period options and checks the days it settles on in
// two places: the DateRange text in the header of the JSON export, and the line on standard error.
// Fixed periods come from a table of these cases, while periods that depend on the current date
// are worked out again here with the calendar helpers. Further tables cover the warning for a
// period without transactions and the refused options. Each test writes its own database, with the
// year-end month set, cleared or left as the fixture has it, before the command runs.
struct PeriodCase {
    std::string name;
    int yearEndMonth;
    std::vector<std::string> period;
    std::string dateRange;
    std::string said;  // how standard error names it before the days; empty: not said
    friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
};

// Serves both the table of cases and the plain TEST_F tests below. The latter have no parameter,
// so they must not call GetParam() and pass their options to run() themselves.
class StatementPeriod : public ::testing::TestWithParam<PeriodCase> {
protected:
    // The header's period text of a statement of A2 with these period options.
    CommandResult run(int yearEndMonth, const std::vector<std::string>& period) {
        // The year-end month is written into the database first, since the financial year is
        // worked out from it and not from an option.
        const std::string data =
            sandbox_.writeDatabase("data", "UPDATE options SET YearEndMonth = " + std::to_string(yearEndMonth) + ";");
        return sandbox_.run(std::vector<std::string>{"statement", "--property", "A2", "--data", data, "--output",
                                                     sandbox_.file("s.json")} +
                            period);
    }
    // Needs a successful run() first, as it reads the file that run() has the command write. Text
    // that is not JSON makes the parser throw, which googletest reports as a failure; the tests
    // therefore assert the exit status beforehand.
    std::string dateRange() const {
        return nlohmann::json::parse(readFile(sandbox_.file("s.json")))["pages"][0]["sections"][0]["controls"]
            ["DateRange"];
    }

    CliSandbox sandbox_;
};

TEST_P(StatementPeriod, CoversTheseDays) {
    CommandResult result = run(GetParam().yearEndMonth, GetParam().period);
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(dateRange(), "Transactions From " + GetParam().dateRange);
    // The closing line break makes the match cover the whole end date, with nothing after it on
    // the line.
    const std::string days = " from " + GetParam().dateRange + "\n";
    if (GetParam().said.empty()) {
        // Days given with --from and --to are already known to the user, so they must not be
        // repeated on standard error.
        EXPECT_EQ(result.err.find(days), std::string::npos) << describe(result);
    } else {
        // The option is echoed as typed, so 2004-q4 keeps its small q. A full line reads
        // \"brackwell: --year 2005: the financial year from 1 April 2004 to 31 March 2005\".
        EXPECT_NE(result.err.find("brackwell: " + GetParam().said + days), std::string::npos) << describe(result);
    }
}

// A financial year is named by the year it ends in: with year-end month 3, 2005 starts on 1 April
// 2004, while with month 12 it starts on 1 January 2005. Quarters and months go by the calendar
// even when the year ends in March, so 2005-Q1 starts in January. 9998 and 1000 are the outermost
// years accepted; the error cases below hold their refused neighbours.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementPeriod,
    ::testing::Values(
        PeriodCase{"YearEndingInMarch", 3, {"--year", "2005"}, "1 April 2004 to 31 March 2005",
                   "--year 2005: the financial year"},
        PeriodCase{"YearEndingInJanuary", 1, {"--year", "2005"}, "1 February 2004 to 31 January 2005",
                   "--year 2005: the financial year"},
        PeriodCase{"YearEndingOnALeapDay", 2, {"--year", "2004"}, "1 March 2003 to 29 February 2004",
                   "--year 2004: the financial year"},
        PeriodCase{"CalendarYear", 12, {"--year", "2005"}, "1 January 2005 to 31 December 2005",
                   "--year 2005: the financial year"},
        PeriodCase{"FirstQuarter", 3, {"--quarter", "2005-Q1"}, "1 January 2005 to 31 March 2005",
                   "--quarter 2005-Q1:"},
        PeriodCase{"LastQuarter", 3, {"--quarter", "2004-q4"}, "1 October 2004 to 31 December 2004",
                   "--quarter 2004-q4:"},
        PeriodCase{"LeapFebruary", 3, {"--month", "2004-02"}, "1 February 2004 to 29 February 2004",
                   "--month 2004-02:"},
        PeriodCase{"December", 3, {"--month", "2004-12"}, "1 December 2004 to 31 December 2004", "--month 2004-12:"},
        PeriodCase{"TheLastYearThatCanBeNamed", 12, {"--year", "9998"}, "1 January 9998 to 31 December 9998",
                   "--year 9998: the financial year"},
        PeriodCase{"TheFirstYearThatCanBeNamed", 3, {"--month", "1000-01"}, "1 January 1000 to 31 January 1000",
                   "--month 1000-01:"},
        PeriodCase{"FromTo", 3, {"--from", "2004-05-02", "--to", "2004-05-03"}, "2 May 2004 to 3 May 2004", ""}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) { return info.param.name; });

// Writes a date as the command does, with no leading zero and English month names whatever the
// locale: 2005-04-01 gives \"1 April 2005\". The month must be valid, because it indexes the table
// after subtracting 1.
std::string longDate(std::chrono::year_month_day day) {
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    return std::to_string(static_cast<unsigned>(day.day())) + " " + months[static_cast<unsigned>(day.month()) - 1] +
           " " + std::to_string(static_cast<int>(day.year()));
}

// Takes the date in the local time zone, not in UTC. The C structure counts years from 1900 and
// months from 0, so 105 and 3 mean April 2005.
std::chrono::year_month_day today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {std::chrono::year(local.tm_year + 1900), std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
            std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

// With the year ending in March: the current financial year began on 1 April of this year
// from April on, else of last year.
std::chrono::year yearStarted() {
    const auto now = today();
    // On 31 March 2025 this gives 2024, and a day later 2025.
    return now.month() >= std::chrono::April ? now.year() : now.year() - std::chrono::years(1);
}

TEST_F(StatementPeriod, YearToDateRunsFromTheStartOfTheFinancialYearToToday) {
    CommandResult result = run(3, {"--ytd"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // On 15 May 2025 this reads \"1 April 2025 to 15 May 2025\"; on 1 April both ends are the same
    // day.
    const std::string period = longDate(yearStarted() / std::chrono::April / 1) + " to " + longDate(today());
    EXPECT_EQ(dateRange(), "Transactions From " + period);
    EXPECT_NE(result.err.find("brackwell: --ytd: the financial year to date, from " + period + "\n"),
              std::string::npos)
        << describe(result);
}

// One run and the warning expected from it. The change is SQL applied to the fixture database, and
// an empty one leaves the fixture's rows as they are. The run holds both the period and the choice
// of properties.
struct QuietCase {
    std::string name;
    std::string change;  // to the database
    std::vector<std::string> run;
    std::string warning;  // after "brackwell: warning: "; empty for none
    friend void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }
};

class QuietPeriod : public ::testing::TestWithParam<QuietCase> {};

// A run whose properties have no transaction in the period still writes its statements,
// and says so, naming the days the database's transactions run over (31 March 2004 to 1
// April 2005 in the fixture).
TEST_P(QuietPeriod, WarnsAndNamesTheDaysTheTransactionsRunOver) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase("data", GetParam().change);
    // The case's own options come last, after the database and the output file that the runs
    // share.
    CommandResult result = sandbox.run(std::vector<std::string>{"statement", "--data", data, "--output",
                                                                sandbox.file("s.json")} +
                                       GetParam().run);
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The export must hold a header even when there is nothing to report, so the warning does not
    // replace the statement.
    EXPECT_NE(readFile(sandbox.file("s.json")).find("\"Header\""), std::string::npos);
    if (GetParam().warning.empty()) {
        // Looks for the bare word, so a warning of another kind fails the case too.
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << describe(result);
    } else {
        EXPECT_NE(result.err.find("brackwell: warning: " + GetParam().warning + "\n"), std::string::npos)
            << describe(result);
    }
}

// The wording depends on the selection: --all counts the properties, a single one is named by its
// code. The second case warns although the database has transactions, because only the chosen
// property matters. With both tables emptied there are no days to name, so the ending changes. The
// last case has the same day at both ends and must stay silent, which shows that the end days
// belong to the period.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietPeriod,
    ::testing::Values(
        QuietCase{"AMonthLongAfter", "", {"--month", "2010-01", "--all"},
                  "none of the 3 properties has a transaction from 1 January 2010 to 31 January 2010, so their "
                  "statements show only 0.00; the database's transactions run from 31 March 2004 to 1 April 2005"},
        QuietCase{"APropertyQuietWhileOthersAreNot", "", {"--month", "2004-06", "--property", "A2"},
                  "the property A2 has no transaction from 1 June 2004 to 30 June 2004, so its statement shows only "
                  "0.00; the database's transactions run from 31 March 2004 to 1 April 2005"},
        QuietCase{"NoTransactionsAtAll", "DELETE FROM revenues; DELETE FROM expenses;", {"--year", "2005", "--all"},
                  "none of the 3 properties has a transaction from 1 April 2004 to 31 March 2005, so their statements "
                  "show only 0.00; the database holds no transactions at all"},
        QuietCase{"OneTransactionOnTheLastDay", "", {"--from", "2005-03-31", "--to", "2005-03-31", "--all"}, ""}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return info.param.name; });

TEST_F(StatementPeriod, WithoutAPeriodTheLatestCompleteFinancialYearIsTakenAndSaid) {
    CommandResult result = run(3, {});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The latest complete year ends on the 31 March before the current one began. If that began in
    // 2025, the period is 1 April 2024 to 31 March 2025. On 31 March 2025 itself the year ending
    // that day does not count yet, and the answer is 1 April 2023 to 31 March 2024.
    const std::string period = longDate((yearStarted() - std::chrono::years(1)) / std::chrono::April / 1) + " to " +
                               longDate(yearStarted() / std::chrono::March / 31);
    EXPECT_EQ(dateRange(), "Transactions From " + period);
    EXPECT_NE(result.err.find("brackwell: no period given: the latest complete financial year, " + period + "\n"),
              std::string::npos)
        << describe(result);
}

class StatementPeriodErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StatementPeriodErrors, SayWhatIsWrong) {
    CliSandbox sandbox;
    // Without a year-end month no financial year can be worked out, which the last two cases rely
    // on. The others are refused with status 2 for their options alone.
    const std::string data = sandbox.writeDatabase("data", "UPDATE options SET YearEndMonth = NULL;");
    CommandResult result = sandbox.run(std::vector<std::string>{"statement", "--all", "--data", data, "--output",
                                                                sandbox.file("s.json")} +
                                       GetParam().arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << describe(result);
    // Only a part of the message has to match, so a case can leave out an ending that another one
    // already checks.
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << describe(result);
}

// The first case names the same days twice for a year ending in March and is still refused: what
// counts is that two forms are given, not that they disagree. A year of the wrong length is told
// the format, while 9999 and 0999 are told the range. Status 1 marks options that are well formed
// but need the year-end month the database lacks; giving no period at all needs it as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementPeriodErrors,
    ::testing::Values(
        ErrorCase{"YearAndFrom", {"--year", "2005", "--from", "2004-04-01", "--to", "2005-03-31"}, 2,
                  "--from/--to, --year cannot be combined; give the period one way"},
        ErrorCase{"MonthAndYearToDate", {"--month", "2005-01", "--ytd"}, 2, "--month, --ytd cannot be combined"},
        ErrorCase{"FromAlone", {"--from", "2004-04-01"}, 2, "--from needs its other end: give both --from and --to"},
        ErrorCase{"ShortYear", {"--year", "05"}, 2, "--year '05' is not a period: write it as YYYY, such as 2025"},
        ErrorCase{"TheCalendarsLastYear", {"--year", "9999"}, 2,
                  "--year '9999' is not a period: name a year from 1000 to 9998, or give other days with --from and --to"},
        ErrorCase{"TheCalendarsLastQuarter", {"--quarter", "9999-Q4"}, 2, "--quarter '9999-Q4' is not a period: name a year"},
        ErrorCase{"BeforeTheFirstYear", {"--month", "0999-12"}, 2, "--month '0999-12' is not a period: name a year"},
        ErrorCase{"QuarterFive", {"--quarter", "2005-Q5"}, 2, "--quarter '2005-Q5' is not a period"},
        ErrorCase{"MonthThirteen", {"--month", "2005-13"}, 2, "--month '2005-13' is not a period"},
        ErrorCase{"MonthWithoutDash", {"--month", "200501"}, 2, "--month '200501' is not a period"},
        ErrorCase{"YearWithoutYearEndMonth", {"--year", "2005"}, 1,
                  "the database's options row holds no YearEndMonth; give the period with --from and --to"},
        ErrorCase{"NoPeriodWithoutYearEndMonth", {}, 1, "give the period with --from and --to"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
