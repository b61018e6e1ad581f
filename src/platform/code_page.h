#pragma once
// Text in a Windows code page (as Jet 3 files keep it) to UTF-8, through the system's own
// conversion tables: iconv on POSIX, MultiByteToWideChar on Windows.

#include <cstddef>
#include <string>

namespace brackwell::platform {

// Whether this system converts text of the Windows code page `codePage` (1252, 932, ...).
bool convertsCodePage(int codePage);

// Appends the bytes, text in `codePage` (one that convertsCodePage accepts), to `out` as
// UTF-8. A character cut short at the end becomes U+FFFD. A byte the code page does not
// define is the system's to map: U+FFFD through iconv, while Windows maps the five undefined
// bytes of code page 1252 to the C1 controls of the same number.
void appendFromCodePage(int codePage, const unsigned char* bytes, std::size_t size, std::string& out);

}  // namespace brackwell::platform
