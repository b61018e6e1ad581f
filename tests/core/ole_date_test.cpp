/*
 * Checks the conversions between calendar dates and OLE dates, which are doubles counting days
 * from 30 December 1899 with the time of day as the fraction. Tables cover conversion both ways,
 * splitting, month arithmetic and ISO text; single tests cover day arithmetic, range limits and
 * errors. Many cases sit below zero, where the sign belongs to the day only: -1.25 is day -1 plus
 * a quarter day, not a quarter day before it.
 */
#include "core/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "core/error.h"
#include "support/error_of.h"

namespace brackwell {
namespace {

using namespace std::chrono;

struct KnownDay {
    year_month_day day;
    double oleDate;
};

class OleKnownDays : public ::testing::TestWithParam<KnownDay> {};

TEST_P(OleKnownDays, ConvertBothWays) {
    EXPECT_EQ(ole::fromCivil(GetParam().day), GetParam().oleDate);
    EXPECT_EQ(ole::civil(GetParam().oleDate), GetParam().day);
    EXPECT_EQ(ole::dayNumber(GetParam().day), static_cast<long>(GetParam().oleDate));
}

// 1 January 1900 is 2 and 1 March is 61, just 59 days later, because 1900 has no 29 February. The
// last two rows are the ends of the valid range.
INSTANTIATE_TEST_SUITE_P(Table, OleKnownDays,
                         ::testing::Values(KnownDay{1899y / 12 / 30, 0}, KnownDay{1899y / 12 / 29, -1},
                                           KnownDay{1900y / 1 / 1, 2}, KnownDay{1900y / 3 / 1, 61},
                                           KnownDay{2000y / 2 / 29, 36585}, KnownDay{2004y / 4 / 1, 38078},
                                           KnownDay{100y / 1 / 1, ole::kMinDate},
                                           KnownDay{9999y / 12 / 31, ole::kMaxDate}));

struct PartsCase {
    double oleDate;
    year_month_day day;
    int hour, minute;
    double second;
    double datePart, timePart;
};

class OleParts : public ::testing::TestWithParam<PartsCase> {};

// Near midnight the functions differ on purpose: split rounds 38078.9999999999 to 2 April at
// 00:00, while datePart still says 38078 and timePart almost 1.
TEST_P(OleParts, SplitIntoDayAndTime) {
    const PartsCase& c = GetParam();
    ole::DateTimeParts parts = ole::split(c.oleDate);
    EXPECT_EQ(parts.date, c.day);
    EXPECT_EQ(parts.hour, c.hour);
    EXPECT_EQ(parts.minute, c.minute);
    // Near 38078 doubles are about 7.3e-12 days apart, or 0.6 microseconds, so a stored 56.5
    // seconds is slightly off. This close comparison passes only if split rounds that error away.
    EXPECT_DOUBLE_EQ(parts.second, c.second);
    EXPECT_EQ(ole::datePart(c.oleDate), c.datePart);
    // Taking the day off the number leaves the same small error in the fraction, hence a
    // tolerance.
    EXPECT_NEAR(ole::timePart(c.oleDate), c.timePart, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OleParts,
    ::testing::Values(PartsCase{38078.75, 2004y / 4 / 1, 18, 0, 0, 38078, 0.75},
                      // Before 30 December 1899 the fraction still counts forward from the day.
                      PartsCase{-1.25, 1899y / 12 / 29, 6, 0, 0, -1, 0.25},
                      PartsCase{-0.5, 1899y / 12 / 30, 12, 0, 0, 0, 0.5},
                      PartsCase{-2.75, 1899y / 12 / 28, 18, 0, 0, -2, 0.75},
                      PartsCase{38078 + 45296.5 / 86400, 2004y / 4 / 1, 12, 34, 56.5, 38078, 45296.5 / 86400},
                      // A time a hair before midnight rounds into the next day.
                      PartsCase{38078.9999999999, 2004y / 4 / 2, 0, 0, 0, 38078, 0.9999999999},
                      PartsCase{-1.9999999999, 1899y / 12 / 30, 0, 0, 0, -1, 0.9999999999}));

TEST(OleDate, FromCivilWithTime) {
    // Below zero the time is taken away from the day number: day -1 at 06:00 is -1 - 0.25.
    EXPECT_EQ(ole::fromCivil(1899y / 12 / 29, 6, 0, 0), -1.25);
    EXPECT_EQ(ole::fromCivil(2004y / 4 / 1, 18, 0, 0), 38078.75);
    EXPECT_EQ(ole::fromCivil(1899y / 12 / 30, 6, 0, 0), 0.25);
    // A time past 24 hours moves into the next day.
    EXPECT_EQ(ole::fromCivil(2004y / 3 / 31, 42, 0, 0), 38078.75);
    EXPECT_EQ(ole::fromCivil(2004, 4, 1), 38078);
}

TEST(OleDate, CalendarFields) {
    EXPECT_EQ(ole::yearOf(-1.25), 1899);
    EXPECT_EQ(ole::monthOf(-1.25), 12u);
    EXPECT_EQ(ole::dayOf(-1.25), 29u);
    EXPECT_EQ(ole::yearOf(38078.99), 2004);
    // Calendar days are counted, not elapsed time. Plain subtraction would give 1.5 here, and 0.2
    // on the next line.
    EXPECT_EQ(ole::daysBetween(-1.25, 0.25), 1);
    EXPECT_EQ(ole::daysBetween(38078.9, 38079.1), 1);
    // The sign follows second minus first, so an earlier second date gives a negative count.
    EXPECT_EQ(ole::daysBetween(38443, 38078), -365);
    // Days are added to the day part and the time is kept. Adding to the raw number would give
    // -0.25, which is 06:00 on 30 December too but not the same double; for 0.25 and -2 it would
    // give -1.75, the wrong time.
    EXPECT_EQ(ole::addDays(-1.25, 1), 0.25);
    EXPECT_EQ(ole::addDays(0.25, -2), -2.25);
}

struct MonthsCase {
    year_month_day from;
    int months;
    year_month_day to;
};

class OleAddMonths : public ::testing::TestWithParam<MonthsCase> {};

TEST_P(OleAddMonths, ClampsToTheMonthsEnd) {
    EXPECT_EQ(ole::civil(ole::addMonths(ole::fromCivil(GetParam().from), GetParam().months)), GetParam().to);
}

// The day of the month is kept where it exists and otherwise cut to the last day. 29 February plus
// 12 months is 28 February, plus 48 months is 29 February again, and plus 1200 lands in 2100,
// which is not a leap year.
INSTANTIATE_TEST_SUITE_P(Table, OleAddMonths,
                         ::testing::Values(MonthsCase{2004y / 1 / 31, 1, 2004y / 2 / 29},
                                           MonthsCase{2003y / 1 / 31, 1, 2003y / 2 / 28},
                                           MonthsCase{2004y / 3 / 31, -1, 2004y / 2 / 29},
                                           MonthsCase{2004y / 2 / 29, 12, 2005y / 2 / 28},
                                           MonthsCase{2004y / 2 / 29, 48, 2008y / 2 / 29},
                                           MonthsCase{2000y / 2 / 29, 1200, 2100y / 2 / 28},
                                           MonthsCase{1900y / 1 / 31, 1, 1900y / 2 / 28},
                                           MonthsCase{2004y / 5 / 31, 1, 2004y / 6 / 30},
                                           MonthsCase{2004y / 8 / 31, -2, 2004y / 6 / 30},
                                           MonthsCase{2004y / 12 / 15, 1, 2005y / 1 / 15},
                                           MonthsCase{2005y / 1 / 15, -1, 2004y / 12 / 15},
                                           MonthsCase{2004y / 4 / 1, 0, 2004y / 4 / 1},
                                           MonthsCase{1899y / 11 / 30, 1, 1899y / 12 / 30}));

TEST(OleDate, AddMonthsKeepsTheTimeOfDay) {
    EXPECT_EQ(ole::addMonths(38078.75, 1), ole::fromCivil(2004y / 5 / 1, 18, 0, 0));
    // Across 30 December 1899 in both directions.
    EXPECT_EQ(ole::addMonths(ole::fromCivil(1899y / 11 / 30, 6, 0, 0), 1), 0.25);
    EXPECT_EQ(ole::addMonths(-1.25, -1), ole::fromCivil(1899y / 11 / 29, 6, 0, 0));
    // 29 November 1899 lies 31 days before day zero, and its 06:00 is written away from zero:
    // -31.25.
    EXPECT_EQ(ole::addMonths(-1.25, -1), -31.25);
}

struct IsoCase {
    double oleDate;
    const char* text;
};

class OleIso : public ::testing::TestWithParam<IsoCase> {};

TEST_P(OleIso, FormatsAndReadsBack) {
    EXPECT_EQ(ole::formatIso(GetParam().oleDate), GetParam().text);
    // parseIso gives an optional; comparing it with the number also fails when it is empty.
    EXPECT_EQ(ole::parseIso(GetParam().text), GetParam().oleDate);
}

// A time at exactly midnight is left out of the text, while one second past it brings the full
// time back.
INSTANTIATE_TEST_SUITE_P(Table, OleIso,
                         ::testing::Values(IsoCase{38078, "2004-04-01"}, IsoCase{38078.75, "2004-04-01 18:00:00"},
                                           IsoCase{-1.25, "1899-12-29 06:00:00"}, IsoCase{0, "1899-12-30"},
                                           IsoCase{ole::kMinDate, "0100-01-01"},
                                           IsoCase{ole::fromCivil(9999y / 12 / 31, 23, 59, 59), "9999-12-31 23:59:59"},
                                           IsoCase{ole::fromCivil(2004y / 4 / 1, 0, 0, 1), "2004-04-01 00:00:01"}));

TEST(OleDate, FormatIsoRoundsToTheNearestSecond) {
    EXPECT_EQ(ole::formatIso(ole::fromCivil(2004y / 4 / 1, 12, 0, 0.6)), "2004-04-01 12:00:01");
    EXPECT_EQ(ole::formatIso(ole::fromCivil(2004y / 4 / 1, 12, 0, 0.4)), "2004-04-01 12:00:00");
    // The rounding carries over midnight before the text is chosen, so the date moves on and no
    // time is written.
    EXPECT_EQ(ole::formatIso(ole::fromCivil(2004y / 4 / 1, 23, 59, 59.7)), "2004-04-02");
}

TEST(OleDate, ParseIsoRejectsOtherShapes) {
    // Text of the wrong shape or with an impossible date gives no value rather than an error.
    // "+004-04-01" has the right length, so checking length and dashes alone would not be enough:
    // each field must consist of digits.
    for (const char* text : {"", "2004-04-0", "2004-04-01 12", "2004-04-01 12:60", "2004-04-01 12:00:", "0099-01-01",
                             "2004-13-01", "2004-00-10", "2004-02-30", "2004-04-01x", "2004/04/01", " 2004-04-01",
                             "2004-04-01 12:00:00.5", "+004-04-01"}) {
        EXPECT_EQ(ole::parseIso(text), std::nullopt) << text;
    }
    // A T may stand for the blank and the seconds may be missing; 06:00 is a quarter of a day.
    EXPECT_EQ(ole::parseIso("2004-04-01T06:00"), 38078.25);
}

TEST(OleDate, ValidRange) {
    // Fractions count forward from the day, so -657434.999 is still late on 1 January 100, while
    // -657435 is the day before it. At the top, all of 31 December 9999 is valid.
    EXPECT_TRUE(ole::isValid(-657434.999));
    EXPECT_FALSE(ole::isValid(-657435));
    EXPECT_TRUE(ole::isValid(2958465.999));
    EXPECT_FALSE(ole::isValid(2958466));
    EXPECT_FALSE(ole::isValid(std::nan("")));
    EXPECT_FALSE(ole::isValid(std::numeric_limits<double>::infinity()));
}

// Unlike parseIso, the calculating functions throw when the input or the result leaves the range,
// as one month after 1 December 9999 does.
TEST(OleDate, OutOfRangeIsOverflow) {
    auto overflows = [](const std::function<void()>& action) {
        return testing::errorNumberOf(action) == errors::kOverflow;
    };
    EXPECT_TRUE(overflows([] { (void)ole::civil(1e300); }));
    EXPECT_TRUE(overflows([] { (void)ole::formatIso(std::nan("")); }));
    EXPECT_TRUE(overflows([] { (void)ole::addMonths(ole::fromCivil(9999y / 12 / 1), 1); }));
    EXPECT_TRUE(overflows([] { (void)ole::addDays(ole::kMinDate, -1); }));
    EXPECT_TRUE(overflows([] { (void)ole::fromCivil(99y / 12 / 31); }));
}

}  // namespace
}  // namespace brackwell
