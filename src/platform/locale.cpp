/*
 * Keeps a locale for each thread, an installed one ahead of a cached reading of the system's, and
 * writes date stamps with its separators.
 */
#include "platform/locale.h"

#include <cstdio>

#include "core/ole_date.h"

namespace brackwell::platform {

namespace {

thread_local std::optional<Locale> tOverride;

}  // namespace

const Locale& locale() {
    if (tOverride) return *tOverride;
    // Read once per thread, at the first call that finds no override; going back to the process
    // locale later reuses this reading.
    thread_local Locale cached = systemLocale();
    return cached;
}

void setLocale(std::optional<Locale> replacement) { tOverride = std::move(replacement); }

std::string shortDateTime(double moment) {
    ole::DateTimeParts parts = ole::split(moment);
    const Locale& current = locale();
    auto twoDigits = [](long number) {
        char text[8];
        // The double remainder keeps negatives in range: 2024 gives 24, and -1 gives 99.
        std::snprintf(text, sizeof text, "%02ld", (number % 100 + 100) % 100);
        return std::string(text);
    };
    const std::string& date = current.dateSeparator;
    const std::string& time = current.timeSeparator;
    return twoDigits(static_cast<unsigned>(parts.date.day())) + date + twoDigits(static_cast<unsigned>(parts.date.month())) +
           date + twoDigits(static_cast<int>(parts.date.year())) + " " + twoDigits(parts.hour) + time +
           twoDigits(parts.minute) + time + twoDigits(static_cast<long>(parts.second));
}

}  // namespace brackwell::platform
