#include <windows.h>

#include <cctype>

#include "platform/locale.h"
#include "platform/windows/wide_text.h"

namespace brackwell::platform {

namespace {

// One item of the user's regional settings, or `fallback` where it is empty or unreadable.
std::string localeItem(LCTYPE item, const std::string& fallback) {
    wchar_t buffer[128];
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer, 128);
    if (length <= 1) return fallback;
    return fromWide(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)));
}

// A separator of one ASCII punctuation character; anything else keeps the fallback, since
// the separators go into SQL date literals.
std::string separator(LCTYPE item, const std::string& fallback) {
    std::string text = localeItem(item, fallback);
    const bool single = text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80 && std::ispunct(text[0]);
    return single ? text : fallback;
}

}  // namespace

Locale systemLocale() {
    Locale result;
    const std::string decimal = separator(LOCALE_SDECIMAL, std::string(1, result.decimalSeparator));
    result.decimalSeparator = decimal[0];
    result.dateSeparator = separator(LOCALE_SDATE, result.dateSeparator);
    result.timeSeparator = separator(LOCALE_STIME, result.timeSeparator);
    for (int i = 0; i < 12; ++i) {
        result.abbreviatedMonths[i] = localeItem(LOCALE_SABBREVMONTHNAME1 + i, result.abbreviatedMonths[i]);
        result.monthNames[i] = localeItem(LOCALE_SMONTHNAME1 + i, result.monthNames[i]);
    }
    return result;
}

}  // namespace brackwell::platform
