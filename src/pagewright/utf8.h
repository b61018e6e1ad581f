#pragma once
// UTF-8 text taken apart into code points and put back together, for the renderers that
// place text character by character (the text grid, the Windows glyph layout).

#include <string>
#include <string_view>

namespace pagewright {

// The code points of `text`; a byte that starts no valid sequence becomes '?'.
std::u32string decodeUtf8(std::string_view text);

void appendUtf8(std::string& out, char32_t code);

}  // namespace pagewright
