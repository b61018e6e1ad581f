#include "data/error_report.h"

#include <cstdio>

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
        std::string entry = platform::shortDateTime(moment) + " " + sMessage + "\r\n";
        platform::appendToTextFile(logPathAt(moment), entry);
    } catch (...) {
        // Best effort: an entry that cannot be written is lost without a word.
    }
}

std::string errorLogPath() { return logPathAt(platform::now()); }

}  // namespace brackwell
