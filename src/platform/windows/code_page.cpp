#include "platform/code_page.h"

#include <windows.h>

#include <string_view>

#include "platform/windows/wide_text.h"

namespace brackwell::platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The UTF-16 of the bytes, or nothing (an empty text) when one of them does not convert.
std::wstring strictly(int codePage, const char* bytes, int size) {
    const int length =
        ::MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes, size, wide.data(), length);
    return wide;
}

}  // namespace

bool convertsCodePage(int codePage) { return codePage > 0 && ::IsValidCodePage(static_cast<UINT>(codePage)); }

void appendFromCodePage(int codePage, const unsigned char* bytes, std::size_t size, std::string& out) {
    const char* text = reinterpret_cast<const char*>(bytes);
    if (size == 0) return;
    const std::wstring whole = strictly(codePage, text, static_cast<int>(size));
    if (!whole.empty()) {
        out += fromWide(whole);
        return;
    }
    // Some character does not convert: one at a time, each that fails becoming U+FFFD.
    for (std::size_t i = 0; i < size;) {
        const bool lead = ::IsDBCSLeadByteEx(static_cast<UINT>(codePage), bytes[i]) && i + 1 < size;
        const int length = lead ? 2 : 1;
        const std::wstring character = strictly(codePage, text + i, length);
        if (character.empty()) {
            out += kReplacement;
            ++i;
        } else {
            out += fromWide(character);
            i += static_cast<std::size_t>(length);
        }
    }
}

}  // namespace brackwell::platform
