#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "accounting/depreciation.h"
#include "core/error.h"
#include "core/ole_date.h"

namespace brackwell {
namespace {

double day(int y, unsigned m, unsigned d) { return ole::fromCivil(y, m, d); }

// What nDepn holds on the way in, to see that the early returns leave it alone.
constexpr double kUnchanged = -4242.125;

struct ScheduleCase {
    const char* sType;
    double dPurchase;
    double cost;
    float nPercent;
    std::int16_t iReqYear;
    double nOpening;
    double nDepn;
};

struct Result {
    double nOpening;
    double nDepn;
};

Result run(const ScheduleCase& c, int yearEndMonth) {
    Result r{c.cost, kUnchanged};
    YearDepnFor(c.dPurchase, r.nOpening, c.iReqYear, c.nPercent, c.sType, r.nDepn, yearEndMonth);
    return r;
}

void expectSchedule(const std::vector<ScheduleCase>& cases, int yearEndMonth) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sType) + " bought " + ole::formatIso(c.dPurchase) + " cost " +
                     std::to_string(c.cost) + " at " + std::to_string(c.nPercent) + " year " +
                     std::to_string(c.iReqYear));
        Result r = run(c, yearEndMonth);
        EXPECT_EQ(r.nOpening, c.nOpening);
        EXPECT_EQ(r.nDepn, c.nDepn);
    }
}

TEST(YearDepn, WorkedExamplesWithYearEndMarch) {
    const double june2004 = day(2004, 6, 15);
    const double feb2005 = day(2005, 2, 1);
    expectSchedule(
        {
            {"SL", june2004, 10000, 10, 2004, 10000, kUnchanged},
            {"SL", june2004, 10000, 10, 2005, 10000, 833.3333587646484},
            {"SL", june2004, 10000, 10, 2006, 9166.666641235352, 1000.0000305175781},
            {"SL", june2004, 10000, 10, 2015, 166.66636657714844, 166.66636657714844},
            {"SL", june2004, 10000, 10, 2016, 0, 166.66636657714844},
            {"SL", june2004, 10000, 10, 2003, 0, 166.66636657714844},
            {"DV", june2004, 10000, 10, 2005, 10000, 833.3333457509677},
            {"DV", june2004, 10000, 10, 2006, 9166.666654249033, 916.666679084301},
            {"SL", feb2005, 1200, 50, 2005, 1200, 100},
            {"SL", feb2005, 1200, 50, 2007, 500, 500},
            {"SL", feb2005, 1200, 50, 2008, 0, 500},
            {"DV", feb2005, 1200, 50, 2007, 550, 275},
            {"DV", feb2005, 1200, 50, 2016, 1.07421875, 0.537109375},
            {"DV", feb2005, 1200, 50, 2017, 0, 0.537109375},
            {"SL", day(2004, 3, 31), 3000, 20, 2004, 3000, 50},
            {"SL", day(2004, 4, 1), 3000, 20, 2005, 3000, 600},
            {"SL", june2004, 10000, 0, 2005, 10000, kUnchanged},
        },
        3);
}

TEST(YearDepn, NothingToWorkOutLeavesBothValues) {
    const double june2004 = day(2004, 6, 15);
    expectSchedule(
        {
            {"sl", june2004, 10000, 10, 2005, 10000, kUnchanged},  // the method is compared exactly
            {"dv", june2004, 10000, 10, 2005, 10000, kUnchanged},
            {"XX", june2004, 10000, 10, 2005, 10000, kUnchanged},
            {"", june2004, 10000, 10, 2005, 10000, kUnchanged},
            {"SL", june2004, 0, 10, 2005, 0, kUnchanged},
            {"DV", june2004, 0, 10, 2005, 0, kUnchanged},
            {"DV", june2004, 10000, 0, 2005, 10000, kUnchanged},
            {"DV", june2004, 10000, 10, 2004, 10000, kUnchanged},  // the year before the purchase year
        },
        3);
}

TEST(YearDepn, CalendarYearEnds) {
    // Year end 12: a purchase month is never after it; the first year is the rest of the
    // purchase's calendar year and carries its number. Year end 0: a calendar year
    // carries the number of the year after it.
    const double june2004 = day(2004, 6, 15);
    expectSchedule(
        {
            {"SL", june2004, 1200, 10, 2004, 1200, 70},
            {"SL", june2004, 1200, 10, 2005, 1130, 120},
            {"SL", june2004, 1200, 10, 2003, 1200, kUnchanged},
            {"SL", june2004, 1200, 10, 2002, 0, 50},
        },
        12);
    expectSchedule(
        {
            {"SL", june2004, 1200, 10, 2004, 1200, kUnchanged},
            {"SL", june2004, 1200, 10, 2005, 1200, 70},
            {"SL", day(2004, 1, 1), 1200, 10, 2005, 1200, 120},
        },
        0);
}

TEST(YearDepn, StraightLineStopsAfterNinetyNineYears) {
    // 0.5 % of 12000 is 60 a year: 200 years' worth, so only the limit stops it.
    const double april2004 = day(2004, 4, 1);
    expectSchedule(
        {
            {"SL", april2004, 12000, 0.5f, 2103, 12000 - 98 * 60, 60},  // the 99th asset year
            {"SL", april2004, 12000, 0.5f, 2104, 12000 - 99 * 60, 60},  // beyond: the state after it
            {"SL", april2004, 12000, 0.5f, 9000, 12000 - 99 * 60, 60},
            {"SL", april2004, 12000, 0.5f, 1990, 12000 - 99 * 60, 60},  // before the purchase
        },
        3);
}

TEST(YearDepn, DiminishingValueStopsAfterAThousandYears) {
    const double april2004 = day(2004, 4, 1);
    const ScheduleCase last{"DV", april2004, 1e6, 0.01f, 2004 + 1000, 0, 0};
    Result lastYear = run(last, 3);
    ASSERT_GT(lastYear.nOpening, 1);  // the value lasts beyond the limit
    for (std::int16_t year : {std::int16_t(2004 + 1001), std::int16_t(32767), std::int16_t(-32768)}) {
        SCOPED_TRACE(year);
        ScheduleCase beyond = last;
        beyond.iReqYear = year;
        Result r = run(beyond, 3);
        EXPECT_EQ(r.nOpening, lastYear.nOpening - lastYear.nDepn);
        EXPECT_EQ(r.nDepn, lastYear.nDepn);
    }
}

TEST(YearDepn, NegativeRatesAndCostsFollowTheArithmetic) {
    const double april2004 = day(2004, 4, 1);
    expectSchedule(
        {
            {"SL", april2004, 1200, -10, 2006, 1320, -120},
            {"DV", april2004, 1200, -50, 2006, 1800, -900},
            {"SL", april2004, -1200, 50, 2005, -1200, -1200},  // above the value: capped to it
            {"SL", april2004, -1200, 50, 2006, 0, -1200},
            {"DV", april2004, -1200, 50, 2005, -1200, -600},
            {"DV", april2004, -1200, 50, 2006, 0, -600},  // below 1 is written off
        },
        3);
}

TEST(YearDepn, FarPastAndFutureDatesInTheRange) {
    expectSchedule(
        {
            {"SL", day(100, 1, 1), 1200, 10, 100, 1200, 30},  // 3 months to March of year 100
            {"SL", day(9999, 12, 31), 1200, 10, 10000, 1200, 40},  // 4 months to March 10000
        },
        3);
}

struct Report {
    std::vector<std::int32_t> numbers;
    StepFailureHandler handler() {
        return [this](const Error& e) { numbers.push_back(e.number()); };
    }
};

TEST(YearDepn, UnreadableYearEndMonthReportsEachFailingStep) {
    const double june2004 = day(2004, 6, 15);
    auto noRow = []() -> std::optional<double> { throw Error(3021, "engine", "No current record."); };
    auto empty = [] { return std::optional<double>(); };
    struct Case {
        const char* name;
        YearEndMonthReader reader;
        std::int16_t iReqYear;
        std::vector<std::int32_t> reports;
        double nOpening;
        double nDepn;
    };
    // Without a row every read fails and the test of the purchase month counts as passed:
    // the first year is 2004 with 0 months. An empty month fails only the first count and
    // the test is false: the first year is 2005 with 0 months.
    const std::vector<Case> cases = {
        {"no row, year before", noRow, 2003, {3021, 3021, 3021}, 10000, kUnchanged},
        {"no row, first year", noRow, 2004, {3021, 3021, 3021}, 10000, 0},
        {"no row, second year", noRow, 2005, {3021, 3021, 3021}, 10000, 1000.0000305175781},
        {"empty, year before", empty, 2004, {94}, 10000, kUnchanged},
        {"empty, first year", empty, 2005, {94}, 10000, 0},
        {"empty, second year", empty, 2006, {94}, 10000, 1000.0000305175781},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        double nOpening = 10000;
        double nDepn = kUnchanged;
        YearDepnFor(june2004, nOpening, c.iReqYear, 10, "SL", nDepn, c.reader, report.handler());
        EXPECT_EQ(report.numbers, c.reports);
        EXPECT_EQ(nOpening, c.nOpening);
        EXPECT_EQ(nDepn, c.nDepn);
    }
}

TEST(YearDepn, BadInputIsReportedWithoutStopping) {
    auto month = [](double m) { return [m] { return std::optional<double>(m); }; };
    const double june2004 = day(2004, 6, 15);
    {
        // Both month counts overflow 16 bits: two reports, a first year of 0 months.
        Report report;
        double nOpening = 10000, nDepn = kUnchanged;
        YearDepnFor(june2004, nOpening, 2004, 10, "SL", nDepn, month(40000), report.handler());
        EXPECT_EQ(report.numbers, (std::vector<std::int32_t>{6, 6}));
        EXPECT_EQ(nDepn, 0);
    }
    {
        // The monthly amount does not fit a single: reported, and the schedule runs with 0.
        Report report;
        double nOpening = 1e300, nDepn = kUnchanged;
        YearDepnFor(june2004, nOpening, 2006, 10, "SL", nDepn, month(3), report.handler());
        EXPECT_EQ(report.numbers, (std::vector<std::int32_t>{6}));
        EXPECT_EQ(nOpening, 1e300);
        EXPECT_EQ(nDepn, 0);
    }
    for (double date : {1e12, -1e12, std::nan(""), day(9999, 12, 31) + 1}) {
        SCOPED_TRACE(date);
        Report report;
        double nOpening = 10000, nDepn = kUnchanged;
        YearDepnFor(date, nOpening, 2005, 10, "SL", nDepn, month(3), report.handler());
        EXPECT_EQ(report.numbers, (std::vector<std::int32_t>{6}));
        EXPECT_EQ(nOpening, 10000);
        EXPECT_EQ(nDepn, kUnchanged);
        EXPECT_THROW(YearDepnFor(date, nOpening, 2005, 10, "SL", nDepn, 3), Error);
    }
}

// An amount beyond a double's range is an overflow of the step that works it out: the
// step is reported and sets nothing, the schedule goes on, and the values that come back
// are finite.
TEST(YearDepn, AnAmountThatOverflowsIsReportedAndTheStepSetsNothing) {
    const double june2004 = day(2004, 6, 15);
    const double april2004 = day(2004, 4, 1);
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        ScheduleCase schedule;
        std::size_t overflows;
    };
    const Case cases[] = {
        // 190 % of 1e308 overflows each year's depreciation, so the value never goes down.
        {"diminishing value, first year", {"DV", june2004, 1e308, 190, 2005, 1e308, kUnchanged}, 1},
        {"diminishing value, third year", {"DV", june2004, 1e308, 190, 2007, 1e308, kUnchanged}, 3},
        {"diminishing value, beyond the limit", {"DV", june2004, 1e308, 190, 9000, 1e308, kUnchanged}, 1000},
        // A rate of -1e30 % makes the first year's depreciation overflow: the value stays.
        {"a value that would grow without bound", {"DV", april2004, 1e300, -1e30f, 30000, 1e300, kUnchanged}, 1000},
        // No monthly amount for an infinite cost; each year's remainder overflows again.
        {"straight line, an infinite cost", {"SL", april2004, infinity, 10, 2005, infinity, 0}, 1},
        {"straight line, an infinite cost, second year", {"SL", april2004, infinity, 10, 2006, infinity, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        double nOpening = c.schedule.cost, nDepn = kUnchanged;
        YearDepnFor(c.schedule.dPurchase, nOpening, c.schedule.iReqYear, c.schedule.nPercent, c.schedule.sType,
                    nDepn, [] { return std::optional<double>(3); }, report.handler());
        EXPECT_EQ(report.numbers, std::vector<std::int32_t>(c.overflows, errors::kOverflow));
        EXPECT_EQ(nOpening, c.schedule.nOpening);
        EXPECT_EQ(nDepn, c.schedule.nDepn);
    }
}

TEST(YearDepn, AValueThatGrowsPastADoubleStopsGrowing) {
    // -50 % a year: the value grows by half each year until the remainder would overflow;
    // from then on each year's remainder is reported and the value stays finite.
    Report report;
    double nOpening = 1e300, nDepn = kUnchanged;
    YearDepnFor(day(2004, 4, 1), nOpening, 2104, -50, "DV", nDepn, [] { return std::optional<double>(3); },
                report.handler());
    ASSERT_FALSE(report.numbers.empty());
    EXPECT_EQ(report.numbers, std::vector<std::int32_t>(report.numbers.size(), errors::kOverflow));
    EXPECT_TRUE(std::isfinite(nOpening));
    EXPECT_GT(nOpening, 1e307);
    EXPECT_EQ(nDepn, -0.5 * nOpening);
}

}  // namespace
}  // namespace brackwell
