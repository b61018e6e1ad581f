#pragma once
// OLE Automation dates: a double counting days since 30 December 1899, the fraction the
// time of day. Before that day the whole part counts back and the fraction still counts
// forward from the start of the day (-1.25 is 29 December 1899, 06:00).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace brackwell::ole {

// The range of dates the host language allows: 1 January 100 to 31 December 9999.
inline constexpr double kMinDate = -657434.0;
inline constexpr double kMaxDate = 2958465.0;

// True for a finite date from the first moment of kMinDate to the last of kMaxDate.
bool isValid(double date);

// Calendar date and time of day of an OLE date, seconds rounded to the millisecond.
struct DateTimeParts {
    std::chrono::year_month_day date;
    int hour = 0;
    int minute = 0;
    double second = 0;
};

// The functions below raise error 6 (Overflow) for a date, given or resulting, outside
// the valid range.
double fromCivil(std::chrono::year_month_day date);
double fromCivil(std::chrono::year_month_day date, int hour, int minute, double second);
double fromCivil(int year, unsigned month, unsigned day);

// The calendar day of an OLE date (its time of day dropped).
std::chrono::year_month_day civil(double date);
DateTimeParts split(double date);

// The whole day as an OLE date (midnight) and the time of day as a fraction 0 <= t < 1.
double datePart(double date);
double timePart(double date);

int yearOf(double date);
unsigned monthOf(double date);
unsigned dayOf(double date);

// Adds calendar months; a day past the end of the target month becomes its last day.
// The time of day is kept.
double addMonths(double date, int months);
double addDays(double date, int days);

// Calendar days from `from` to `to`, times of day playing no part.
long daysBetween(double from, double to);

// "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS" when the date carries a time of day (rounded to
// the nearest second).
std::string formatIso(double date);

// Reads "YYYY-MM-DD", optionally followed by a blank or "T" and "HH:MM" or "HH:MM:SS";
// nullopt when the text has another shape or names no real day or time. Whole-second text
// from formatIso reads back as the date the host language builds for that day and time.
std::optional<double> parseIso(std::string_view text);

// The day number (days since 30 December 1899) of a calendar day.
long dayNumber(std::chrono::year_month_day date);

}  // namespace brackwell::ole
