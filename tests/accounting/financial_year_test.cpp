/*
 * Checks how the first day of the financial year containing a date is worked out from the month in
 * which the year ends. The start is the first day of the month after the year-end month, taken in
 * the latest year that does not put it after the date. YearStartFor is called in two forms: with a
 * known month it throws on a bad date, and with a reader and a handler it reports the failure and
 * returns 0. The tables feed ordinary dates through both forms and failures through the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "accounting/financial_year.h"
#include "core/ole_date.h"

namespace brackwell {
namespace {

double day(int y, unsigned m, unsigned d) { return ole::fromCivil(y, m, d); }

struct StartCase {
    const char* name;
    int yearEndMonth;
    double date;
    double start;
};

TEST(YearStart, StartsTheDayAfterTheYearEndMonth) {
    // Dates are day counts, so a time of day is a fraction of one day.
    const double tenAm = 10.0 / 24;
    // For March and 15 February 2005, 1 April 2005 is still ahead, so the start falls back to 1
    // April 2004. In the row before 1900, -1.25 means 6 a.m. on 29 December 1899, because the
    // fraction of a negative OLE date still counts forward from midnight.
    const std::vector<StartCase> cases = {
        {"March: after the year end", 3, day(2005, 6, 15), day(2005, 4, 1)},
        {"March: the first day", 3, day(2005, 4, 1), day(2005, 4, 1)},
        {"March: before the year end", 3, day(2005, 2, 15), day(2004, 4, 1)},
        {"March: the year-end day", 3, day(2005, 3, 31), day(2004, 4, 1)},
        {"March: 10 a.m. on the year-end day", 3, day(2005, 3, 31) + tenAm, day(2004, 4, 1)},
        {"March: a time on the first day", 3, day(2005, 4, 1) + tenAm, day(2005, 4, 1)},
        {"February: before the year end", 2, day(2005, 1, 15), day(2004, 3, 1)},
        {"February: after the year end", 2, day(2004, 6, 15), day(2004, 3, 1)},
        {"February: the leap day ends the year", 2, day(2004, 2, 29), day(2003, 3, 1)},
        {"February: the day after the leap day", 2, day(2004, 3, 1), day(2004, 3, 1)},
        {"December: 1 January", 12, day(2005, 1, 1), day(2005, 1, 1)},
        {"December: mid-year", 12, day(2005, 6, 15), day(2005, 1, 1)},
        {"December: 31 December", 12, day(2005, 12, 31), day(2005, 1, 1)},
        {"December: 31 December late", 12, day(2005, 12, 31) + 0.999, day(2005, 1, 1)},
        {"0: 1 January", 0, day(2005, 1, 1), day(2005, 1, 1)},
        {"0: 31 December", 0, day(2005, 12, 31), day(2005, 1, 1)},
        {"0: 31 December at 10 a.m.", 0, day(2005, 12, 31) + tenAm, day(2005, 1, 1)},
        {"March: a time of day before 1900", 3, -1.25, day(1899, 4, 1)},
        {"March: the last day of the range", 3, day(9999, 12, 31), day(9999, 4, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YearStartFor(c.date, c.yearEndMonth), c.start);
        int reports = 0;
        // The reader form must agree with the known month and leave the handler uncalled.
        double viaReader = YearStartFor(
            c.date, [&] { return std::optional<double>(c.yearEndMonth); }, [&](const Error&) { ++reports; });
        EXPECT_EQ(viaReader, c.start);
        EXPECT_EQ(reports, 0);
    }
}

TEST(YearStart, EveryDateOfOneYearGivesTheSameStart) {
    // Covers 366 days, 1 March 2003 to 29 February 2004, so the leap day has to fall in the old
    // year.
    for (double d = day(2003, 3, 1); d < day(2004, 3, 1); d += 1) {
        ASSERT_EQ(YearStartFor(d, 2), day(2003, 3, 1)) << ole::formatIso(d);
    }
}

struct FailureCase {
    const char* name;
    double date;
    YearEndMonthReader reader;
    std::int32_t number;
};

TEST(YearStart, AFailureIsReportedOnceAndGivesTheZeroDate) {
    // Error 3021 is thrown by the reader itself and reaches the handler unchanged. The last row
    // fails only in the result: 1 February 100 belongs to a year starting on 1 April 99, before
    // year 100, where the date range begins.
    const std::vector<FailureCase> cases = {
        {"no options row", day(2005, 6, 15),
         []() -> std::optional<double> { throw Error(3021, "engine", "No current record."); }, 3021},
        {"empty year-end month", day(2005, 6, 15), [] { return std::optional<double>(); }, 94},
        {"month far beyond the range", day(2005, 6, 15), [] { return std::optional<double>(1e9); }, 6},
        {"month not a number", day(2005, 6, 15), [] { return std::optional<double>(std::nan("")); }, 6},
        {"date beyond the range", 1e12, [] { return std::optional<double>(3); }, 6},
        {"date not a number", std::nan(""), [] { return std::optional<double>(3); }, 6},
        {"start before the first year", day(100, 2, 1), [] { return std::optional<double>(3); }, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Error> reports;
        // 0 is 30 December 1899, which is not the first of a month, so it cannot be mistaken for a
        // real start.
        EXPECT_EQ(YearStartFor(c.date, c.reader, [&](const Error& e) { reports.push_back(e); }), 0.0);
        // Guards the access to reports[0] below as well as checking that there is a single report.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].number(), c.number);
    }
}

// This form has no handler to report to, so the error reaches the caller.
TEST(YearStart, KnownMonthRaisesForADateOutsideTheRange) {
    EXPECT_THROW(YearStartFor(-1e7, 3), Error);
    EXPECT_THROW(YearStartFor(std::nan(""), 3), Error);
}

TEST(YearStart, MonthsOutsideTheYearAreCountedOn) {
    // The arithmetic takes any month count from 1 January: 13 is the end of the next
    // January, -1 the end of the November before.
    EXPECT_EQ(YearStartFor(day(2005, 6, 15), 13), day(2005, 2, 1));
    // Month -1 of 2005 is November 2004, so the start is 1 December 2004. Month 13 above gives 1
    // February 2006, which is after the date and so moves back a year.
    EXPECT_EQ(YearStartFor(day(2005, 6, 15), -1), day(2004, 12, 1));
}

}  // namespace
}  // namespace brackwell
