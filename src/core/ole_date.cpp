#include "core/ole_date.h"

#include <cmath>
#include <cstdio>

namespace brackwell::ole {

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

// Splits an OLE date into its signed day number and its time of day fraction.
void decompose(double date, long& dayNo, double& fraction) {
    double whole = std::trunc(date);
    dayNo = static_cast<long>(whole);
    fraction = std::fabs(date - whole);
}

double compose(long dayNo, double fraction) {
    return dayNo >= 0 ? static_cast<double>(dayNo) + fraction : static_cast<double>(dayNo) - fraction;
}

year_month_day fromDayNumber(long dayNo) { return year_month_day{kEpoch + days{dayNo}}; }

}  // namespace

long dayNumber(year_month_day date) { return static_cast<long>((sys_days{date} - kEpoch).count()); }

double fromCivil(year_month_day date) { return static_cast<double>(dayNumber(date)); }

double fromCivil(year_month_day date, int hour, int minute, double second) {
    double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    return compose(dayNumber(date), fraction);
}

double fromCivil(int y, unsigned m, unsigned d) { return fromCivil(year{y} / month{m} / day{d}); }

year_month_day civil(double date) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    return fromDayNumber(dayNo);
}

DateTimeParts split(double date) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    long long millis = std::llround(fraction * 86400000.0);
    if (millis >= 86400000LL) {  // rounds up into the next day
        millis -= 86400000LL;
        dayNo += 1;
    }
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
    year_month_day result = ymd.day() > last.day() ? year_month_day{last} : target / ymd.day();
    return compose(dayNumber(result), fraction);
}

double addDays(double date, int count) {
    long dayNo;
    double fraction;
    decompose(date, dayNo, fraction);
    return compose(dayNo + count, fraction);
}

long daysBetween(double from, double to) {
    return static_cast<long>(datePart(to)) - static_cast<long>(datePart(from));
}

std::string formatIso(double date) {
    DateTimeParts p = split(date);
    char buffer[48];
    int y = static_cast<int>(p.date.year());
    unsigned m = static_cast<unsigned>(p.date.month());
    unsigned d = static_cast<unsigned>(p.date.day());
    if (p.hour == 0 && p.minute == 0 && p.second == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", y, m, d);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, p.hour, p.minute,
                      static_cast<int>(p.second));
    }
    return buffer;
}

}  // namespace brackwell::ole
