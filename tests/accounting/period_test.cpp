// Named periods: financial years on every kind of year-end month (December, January, a
// February that ends in a leap day), calendar quarters and months at the year's ends, the
// year to date on its first and last day, and the latest year that is over.

#include "accounting/period.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "core/ole_date.h"

namespace brackwell {
namespace {

// One row of the table. The period is a function rather than a value, so the date code runs inside
// the test body and a failure there is reported under the row's name. Both expected bounds are
// inclusive days written as ISO text.
struct PeriodCase {
    std::string name;
    std::function<Period()> period;
    std::string from;
    std::string to;
    friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
};

// Takes a bare day or a day with a time, such as "2005-03-31 18:30", so rows can check that the
// hour does not move the result.
double day(const char* iso) { return ole::parseIso(iso).value(); }

// Turns a date number back into text, so that a mismatch prints as two readable days. A time of
// day left in a bound does not show here, because the text holds just year, month and day.
std::string iso(double date) {
    const auto civil = ole::civil(date);
    // Ten characters and the terminator fit for a four-digit year.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(civil.year()),
                  static_cast<unsigned>(civil.month()), static_cast<unsigned>(civil.day()));
    return text;
}

class NamedPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(NamedPeriod, CoversTheseDays) {
    const Period period = GetParam().period();
    EXPECT_EQ(iso(period.from), GetParam().from);
    EXPECT_EQ(iso(period.to), GetParam().to);
}

// With year-end month 3, 1 April 2005 opens a new year, so the year to date is that single day. At
// 23:59 on 31 March 2005 the year is not yet over, so the latest complete one still ends on 31
// March 2004; a day later it ends in 2005. Month 0 must give the same year as month 12. Row names
// become test names, so they have to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedPeriod,
    ::testing::Values(
        PeriodCase{"YearEndingInMarch", [] { return FinancialYearEnding(2005, 3); }, "2004-04-01", "2005-03-31"},
        PeriodCase{"YearEndingInJanuary", [] { return FinancialYearEnding(2005, 1); }, "2004-02-01", "2005-01-31"},
        PeriodCase{"YearEndingOnALeapDay", [] { return FinancialYearEnding(2004, 2); }, "2003-03-01", "2004-02-29"},
        PeriodCase{"YearEndingInFebruary", [] { return FinancialYearEnding(2005, 2); }, "2004-03-01", "2005-02-28"},
        PeriodCase{"YearEndingInDecember", [] { return FinancialYearEnding(2005, 12); }, "2005-01-01", "2005-12-31"},
        PeriodCase{"YearEndMonthZero", [] { return FinancialYearEnding(2005, 0); }, "2005-01-01", "2005-12-31"},
        PeriodCase{"FirstQuarter", [] { return CalendarQuarter(2004, 1); }, "2004-01-01", "2004-03-31"},
        PeriodCase{"LastQuarter", [] { return CalendarQuarter(2004, 4); }, "2004-10-01", "2004-12-31"},
        PeriodCase{"LeapFebruary", [] { return CalendarMonth(2004, 2); }, "2004-02-01", "2004-02-29"},
        PeriodCase{"December", [] { return CalendarMonth(2005, 12); }, "2005-12-01", "2005-12-31"},
        PeriodCase{"ToDateOnTheYearsFirstDay", [] { return FinancialYearToDate(day("2005-04-01"), 3); }, "2005-04-01",
                   "2005-04-01"},
        PeriodCase{"ToDateOnTheYearsLastDay", [] { return FinancialYearToDate(day("2005-03-31 18:30"), 3); },
                   "2004-04-01", "2005-03-31"},
        PeriodCase{"LatestWhileTheYearEnds", [] { return LatestCompleteFinancialYear(day("2005-03-31 23:59"), 3); },
                   "2003-04-01", "2004-03-31"},
        PeriodCase{"LatestTheDayAfter", [] { return LatestCompleteFinancialYear(day("2005-04-01"), 3); },
                   "2004-04-01", "2005-03-31"},
        PeriodCase{"LatestCalendarYear", [] { return LatestCompleteFinancialYear(day("2005-06-15"), 12); },
                   "2004-01-01", "2004-12-31"}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell
