/*
 * Converts text in two steps around UTF-16: decode turns the bytes of a code page into UTF-16 and
 * encode does the reverse, so a conversion between UTF-8 and ANSI passes through both.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace brackwell::platform {

namespace {

std::wstring decode(unsigned codePage, std::string_view text) {
    // An empty text returns here because the API call treats a size of zero as an error.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // With no output buffer the call only returns the length needed; the explicit size means no
    // terminating zero is counted.
    const int length = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string encode(unsigned codePage, std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

std::wstring toWide(std::string_view utf8) { return decode(CP_UTF8, utf8); }
std::string fromWide(std::wstring_view wide) { return encode(CP_UTF8, wide); }
std::string toAnsi(std::string_view utf8) { return encode(CP_ACP, toWide(utf8)); }
std::string fromAnsi(std::string_view ansi) { return fromWide(decode(CP_ACP, ansi)); }

}  // namespace brackwell::platform
