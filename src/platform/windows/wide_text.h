#pragma once
// Text between the component's UTF-8 and the Windows API: UTF-16 for the wide calls, the
// system's ANSI code page for the registry and the error log.

#include <string>
#include <string_view>

namespace brackwell::platform {

std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);
// Characters the ANSI code page lacks become its default character.
std::string toAnsi(std::string_view utf8);
std::string fromAnsi(std::string_view ansi);

}  // namespace brackwell::platform
