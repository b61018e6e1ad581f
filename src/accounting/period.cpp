/*
 * Works out both ends of each period from first days of months. A last day is the first of a
 * following month less one, so no table of month lengths is needed.
 */
#include "accounting/period.h"

#include "accounting/financial_year.h"
#include "core/ole_date.h"

namespace brackwell {

namespace {

// The first day of month `month` of `year`, and of the month `months` after it.
double monthStart(int year, int month, int months = 0) {
    return ole::addMonths(ole::fromCivil(year, static_cast<unsigned>(month), 1), months);
}

}  // namespace

Period FinancialYearEnding(int year, int yearEndMonth) {
    const int lastMonth = yearEndMonth == 0 ? 12 : yearEndMonth;
    // For 2026 and month 3 this is 1 April 2026 less a day, 31 March 2026, whose year starts on 1
    // April 2025.
    const double to = monthStart(year, lastMonth, 1) - 1;
    return {YearStartFor(to, yearEndMonth), to};
}

Period CalendarQuarter(int year, int quarter) {
    const int first = 3 * (quarter - 1) + 1;
    return {monthStart(year, first), monthStart(year, first, 3) - 1};
}

Period CalendarMonth(int year, int month) { return {monthStart(year, month), monthStart(year, month, 1) - 1}; }

Period FinancialYearToDate(double today, int yearEndMonth) {
    const double day = ole::datePart(today);
    return {YearStartFor(day, yearEndMonth), day};
}

Period LatestCompleteFinancialYear(double today, int yearEndMonth) {
    // The day before the current year's start lies in the year that is over.
    const double lastDay = YearStartFor(ole::datePart(today), yearEndMonth) - 1;
    return {YearStartFor(lastDay, yearEndMonth), lastDay};
}

}  // namespace brackwell
