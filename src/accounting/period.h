#pragma once
// Statement periods named the way a property manager names them: a financial year by the
// calendar year it ends in, a calendar quarter or month, the financial year to date, and
// the latest financial year that is over. Financial years follow the year-end month as
// YearStartFor does (0 and 12 give calendar years).

namespace brackwell {

// A period of whole days, both ends included, as OLE dates.
struct Period {
    double from = 0;
    double to = 0;
};

// The financial year that ends in the month `yearEndMonth` of `year`.
Period FinancialYearEnding(int year, int yearEndMonth);
// Quarter 1 to 4 of the calendar year: January to March, ..., October to December.
Period CalendarQuarter(int year, int quarter);
// Month 1 to 12 of the calendar year.
Period CalendarMonth(int year, int month);
// From the start of the financial year that holds `today` to `today`.
Period FinancialYearToDate(double today, int yearEndMonth);
// The financial year that ended before the one holding `today` began.
Period LatestCompleteFinancialYear(double today, int yearEndMonth);

}  // namespace brackwell
