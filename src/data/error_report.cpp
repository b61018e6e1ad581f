#include "data/error_report.h"

#include <cstdio>
#include <fstream>

#include "core/ole_date.h"
#include "data/connection.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/message_box.h"

namespace brackwell {

namespace {

std::string twoDigits(long value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02ld", value);
    return buffer;
}

// The locale's abbreviated month name, or the English one where the locale has none.
std::string monthAbbreviation(unsigned month) {
    const std::string& name = platform::locale().abbreviatedMonth(month);
    return name.empty() ? platform::Locale{}.abbreviatedMonth(month) : name;
}

// "DD/MM/YY hh:nn:ss" with the locale's date and time separators.
std::string logStamp(double moment) {
    ole::DateTimeParts parts = ole::split(moment);
    const platform::Locale& locale = platform::locale();
    const std::string& d = locale.dateSeparator;
    const std::string& t = locale.timeSeparator;
    return twoDigits(static_cast<unsigned>(parts.date.day())) + d +
           twoDigits(static_cast<unsigned>(parts.date.month())) + d +
           twoDigits(static_cast<int>(parts.date.year()) % 100) + " " + twoDigits(parts.hour) + t +
           twoDigits(parts.minute) + t + twoDigits(static_cast<long>(parts.second));
}

// The log file of the month that `moment` falls in.
std::string logPathAt(double moment) {
    std::chrono::year_month_day day = ole::split(moment).date;
    std::string stamp =
        monthAbbreviation(static_cast<unsigned>(day.month())) + twoDigits(static_cast<int>(day.year()) % 100);
    return platform::joinPath(dataModule().sAppPath, "err" + stamp + ".log");
}

}  // namespace

void ReportError(const std::string& sContext, const Error& pending) {
    std::string message;
    if (pending.number() != 0 && pending.source() != kForeignEngineSource) {
        message =
            "General Errors...\r\n\r\n" + std::to_string(pending.number()) + " - " + pending.description() + "\r\n\r\n";
    }
    platform::showMessageBox(message, sContext);
    WriteErrorLog(message);
}

void WriteErrorLog(const std::string& sMessage) {
    try {
        double moment = platform::now();
        std::string entry = logStamp(moment) + " " + sMessage + "\r\n";
        std::ofstream log(logPathAt(moment), std::ios::binary | std::ios::app);
        log << entry;
    } catch (...) {
        // Best effort: an entry that cannot be written is lost without a word.
    }
}

std::string errorLogPath() { return logPathAt(platform::now()); }

}  // namespace brackwell
