#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstring>

#include "platform/locale.h"

namespace brackwell::platform {

namespace {

// The separator of a date or time format: the first character that is neither a
// conversion nor a blank, such as "/" in "%m/%d/%y" or "." in "%d.%m.%Y". Only a single
// ASCII punctuation character serves; a format that writes words between its parts
// ("%Y年%m月%d日") keeps the fallback, since the separator goes into SQL date literals.
std::string separatorOf(const char* format, const std::string& fallback) {
    if (format == nullptr) return fallback;
    for (const char* p = format; *p; ++p) {
        if (*p == '%') {
            // Flags, a field width and the E and O modifiers come before the conversion.
            ++p;
            while (*p && (std::strchr("_-0^#", *p) != nullptr || std::isdigit(static_cast<unsigned char>(*p)))) ++p;
            if (*p == 'E' || *p == 'O') ++p;
            if (*p == '\0') break;
            continue;
        }
        if (*p == ' ') continue;
        return std::ispunct(static_cast<unsigned char>(*p)) ? std::string(1, *p) : fallback;
    }
    return fallback;
}

std::string nonEmpty(const char* value, const std::string& fallback) {
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

}  // namespace

Locale systemLocale() {
    Locale result;
    // A separator of one byte only: one of several bytes (in a few locales) keeps the period.
    if (const std::lconv* conv = std::localeconv();
        conv && conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1])
        result.decimalSeparator = conv->decimal_point[0];
    result.dateSeparator = separatorOf(nl_langinfo(D_FMT), result.dateSeparator);
    result.timeSeparator = separatorOf(nl_langinfo(T_FMT), result.timeSeparator);
    static const nl_item abbreviated[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                            ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static const nl_item full[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                     MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    for (int i = 0; i < 12; ++i) {
        result.abbreviatedMonths[i] = nonEmpty(nl_langinfo(abbreviated[i]), result.abbreviatedMonths[i]);
        result.monthNames[i] = nonEmpty(nl_langinfo(full[i]), result.monthNames[i]);
    }
    return result;
}

}  // namespace brackwell::platform
