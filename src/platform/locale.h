#pragma once
// The user's regional settings that the statement and the log use: decimal separator,
// date and time separators, month names. Read from the process locale, with C and English
// fallbacks; tests may install their own.

#include <optional>
#include <string>

namespace brackwell::platform {

struct Locale {
    char decimalSeparator = '.';
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string abbreviatedMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

    const std::string& abbreviatedMonth(unsigned month) const { return abbreviatedMonths[(month + 11) % 12]; }
    const std::string& monthName(unsigned month) const { return monthNames[(month + 11) % 12]; }
};

// The locale in use on this thread.
const Locale& locale();
// Installs a locale for this thread; nullopt goes back to the process locale.
void setLocale(std::optional<Locale> replacement);
// Reads the process locale (LC_NUMERIC, LC_TIME; on Windows the user's regional settings) afresh.
Locale systemLocale();

// A moment as "dd/mm/yy hh:nn:ss", two digits each on a 24-hour clock, with this thread's
// locale's date and time separators: the stamp of the error log and the settings test.
std::string shortDateTime(double moment);

}  // namespace brackwell::platform
