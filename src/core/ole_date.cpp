/*
 * Converts between OLE dates, calendar dates and ISO text. An OLE date counts days from the epoch
 * in its whole part and holds the time of day in its fraction, which is measured away from zero
 * even for negative days. Date arithmetic therefore takes a date apart with decompose, works on
 * the day number and puts it together with compose; both raise an overflow error for a date out of
 * range. The functions split and formatIso round the time to a whole unit first.
 */
#include "core/ole_date.h"

#include <cctype>
#include <cmath>

#include "core/error.h"
#include "core/variant.h"

namespace brackwell::ole {

namespace {

using namespace std::chrono;

// Day 0, so 1 January 1900 is day 2 and 29 December 1899 is day -1.
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr long long kMillisPerDay = 86400000LL;
constexpr long long kSecondsPerDay = 86400LL;

// Splits an OLE date into its signed day number and its time of day fraction.
void decompose(double date, long& dayNo, double& fraction) {
    if (!isValid(date)) throw errors::overflow();
    // Truncation goes towards zero: -1.25 gives day -1 and fraction 0.25, which is 29 December
    // 1899 at 06:00.
    double whole = std::trunc(date);
    dayNo = static_cast<long>(whole);
    fraction = std::fabs(date - whole);
}

// The OLE date of a day number and a time of day 0 <= fraction < 1.
double compose(long dayNo, double fraction) {
    double date = dayNo >= 0 ? static_cast<double>(dayNo) + fraction : static_cast<double>(dayNo) - fraction;
    if (!isValid(date)) throw errors::overflow();
    return date;
}

// The day number and the time of day counted in whole units (`unitsPerDay` to the day),
// rounded to the nearest unit; a time that rounds up to midnight moves to the next day.
void roundedTime(double date, long long unitsPerDay, long& dayNo, long long& units) {
    double fraction;
    decompose(date, dayNo, fraction);
    units = std::llround(fraction * static_cast<double>(unitsPerDay));
    // In milliseconds, 1.999999999 gives about 86399999.9 units, rounded to 86400000, and so
    // becomes day 2 at 00:00.
    if (units >= unitsPerDay) {
        units -= unitsPerDay;
        dayNo += 1;
    }
}

year_month_day fromDayNumber(long dayNo) { return year_month_day{kEpoch + days{dayNo}}; }

// Reads exactly `width` digits at `pos`.
bool digits(std::string_view s, std::size_t pos, std::size_t width, int& out) {
    if (pos + width > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

// The bounds lie a day outside the limits and are themselves excluded, which leaves room for a
// time of day on the first and last dates. NaN fails the comparisons and is invalid.
bool isValid(double date) { return date > kMinDate - 1 && date < kMaxDate + 1; }

long dayNumber(year_month_day date) { return static_cast<long>((sys_days{date} - kEpoch).count()); }

double fromCivil(year_month_day date) { return compose(dayNumber(date), 0); }

double fromCivil(year_month_day date, int hour, int minute, double second) {
    double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // A time of day outside 0..24 hours moves into the days before or after.
    double carry = std::floor(fraction);
    // Hour 30 gives a fraction of 1.25, so the next day at 06:00; hour -6 gives -0.25, so the day
    // before at 18:00.
    return compose(dayNumber(date) + static_cast<long>(carry), fraction - carry);
}

double fromCivil(int y, unsigned m, unsigned d) { return fromCivil(year{y} / month{m} / day{d}); }

// The time is cut off, not rounded, so 1.999999999 is still 31 December 1899, while split gives 1
// January 1900 at 00:00.
year_month_day civil(double date) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    return fromDayNumber(dayNo);
}

DateTimeParts split(double date) {
    long dayNo;
    long long millis;
    roundedTime(date, kMillisPerDay, dayNo, millis);
    DateTimeParts parts;
    parts.date = fromDayNumber(dayNo);
    parts.hour = static_cast<int>(millis / 3600000);
    parts.minute = static_cast<int>(millis / 60000 % 60);
    parts.second = static_cast<double>(millis % 60000) / 1000.0;
    return parts;
}

double datePart(double date) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    return static_cast<double>(dayNo);
}

double timePart(double date) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    return fraction;
}

int yearOf(double date) { return static_cast<int>(civil(date).year()); }
unsigned monthOf(double date) { return static_cast<unsigned>(civil(date).month()); }
unsigned dayOf(double date) { return static_cast<unsigned>(civil(date).day()); }

double addMonths(double date, int months) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    year_month_day ymd = fromDayNumber(dayNo);
    year_month target = year_month{ymd.year(), ymd.month()} + std::chrono::months{months};
    year_month_day_last last{target.year(), month_day_last{target.month()}};
    // A day the target month lacks becomes its last one: 31 January 2023 plus one month is 28
    // February 2023. Single steps can differ from one long step, as a further month from there
    // gives 28 March, not 31 March.
    year_month_day result = ymd.day() > last.day() ? year_month_day{last} : target / ymd.day();
    return compose(dayNumber(result), fraction);
}

double addDays(double date, int count) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    // The count goes to the day number, not to the date itself: -1.25 plus 2 gives 1.25, still
    // 06:00, where plain addition would give 0.75, or 18:00.
    return compose(dayNo + count, fraction);
}

long daysBetween(double from, double to) {
    // Counts changes of date, not spans of 24 hours: from 1.9 to 2.1 is 1, from 1.1 to 1.9 is 0.
    return static_cast<long>(datePart(to)) - static_cast<long>(datePart(from));
}

std::string formatIso(double date) {
    long dayNo;
    long long seconds;
    roundedTime(date, kSecondsPerDay, dayNo, seconds);
    year_month_day ymd = fromDayNumber(dayNo);
    std::string iso;  // a date alone fits the string's own buffer
    // Valid dates lie in the years 100 to 9999 (10000 only for a time rounded up past the end).
    text::appendPadded(iso, static_cast<unsigned>(static_cast<int>(ymd.year())), 4);
    iso += '-';
    text::appendPadded(iso, static_cast<unsigned>(ymd.month()), 2);
    iso += '-';
    text::appendPadded(iso, static_cast<unsigned>(ymd.day()), 2);
    // Tested after rounding, so 2.000001, under a tenth of a second past midnight, gives
    // 1900-01-01 alone.
    if (seconds != 0) {
        iso += ' ';
        text::appendPadded(iso, static_cast<unsigned long long>(seconds / 3600), 2);
        iso += ':';
        text::appendPadded(iso, static_cast<unsigned long long>(seconds / 60 % 60), 2);
        iso += ':';
        text::appendPadded(iso, static_cast<unsigned long long>(seconds % 60), 2);
    }
    return iso;
}

std::optional<double> parseIso(std::string_view s) {
    int y, m, d;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, m) || !digits(s, 8, 2, d)) return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || y < 100) return std::nullopt;
    if (s.size() == 10) return fromCivil(ymd);
    int h, mi, sec = 0;
    if ((s[10] != ' ' && s[10] != 'T') || s.size() < 16 || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi))
        return std::nullopt;
    std::size_t pos = 16;
    if (pos < s.size()) {
        if (s[pos] != ':' || !digits(s, pos + 1, 2, sec)) return std::nullopt;
        pos += 3;
    }
    // Text left over after the time, such as a zone letter, makes the whole invalid. Hours stop at
    // 23, so 24:00 is refused and not carried into the next day.
    if (pos != s.size() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    return fromCivil(ymd, h, mi, sec);
}

}  // namespace brackwell::ole
