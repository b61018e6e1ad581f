#include "accounting/financial_year.h"

#include <cmath>

#include "core/ole_date.h"
#include "core/variant.h"

namespace brackwell {

namespace {

// More months than the valid dates span: no sum with them is a date.
constexpr double kMonthsBeyondRange = 12.0 * 10000;

// 1 January of `year` plus the year-end month in calendar months (rounded half to even):
// the day after that year's year-end day. Error 6 when that is no valid date.
double afterYearEnd(int year, double yearEndMonth) {
    double months = text::roundHalfEven(yearEndMonth);
    if (!(std::fabs(months) < kMonthsBeyondRange)) throw errors::overflow();
    return ole::addMonths(ole::fromCivil(year, 1, 1), static_cast<int>(months));
}

double yearStart(double dCurrentDate, double yearEndMonth) {
    int year = ole::yearOf(dCurrentDate);
    double start = afterYearEnd(year, yearEndMonth);
    // The year-end day itself, at any time of day, still belongs to the year before.
    if (ole::datePart(dCurrentDate) > start - 1) return start;
    return afterYearEnd(year - 1, yearEndMonth);
}

}  // namespace

double YearStartFor(double dCurrentDate, const YearEndMonthReader& readMonth, const StepFailureHandler& onFailure) {
    try {
        std::optional<double> yearEndMonth = readMonth();
        if (!yearEndMonth) throw errors::invalidUseOfNull();
        return yearStart(dCurrentDate, *yearEndMonth);
    } catch (...) {
        // Without a year-end day there is no start: the zero date.
        onFailure(errors::fromCurrentException());
        return 0;
    }
}

double YearStartFor(double dCurrentDate, int yearEndMonth) { return yearStart(dCurrentDate, yearEndMonth); }

}  // namespace brackwell
