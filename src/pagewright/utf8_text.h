#pragma once
// UTF-8 as the exports write it: texts from the database may hold bytes that are no valid
// UTF-8, and each stretch of them that could have begun a character becomes one U+FFFD
// (as a replacing writer makes it) rather than reaching a file that promises UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace pagewright {

// The UTF-8 sequence that starts at the byte `i`: its length when it is well formed
// (`valid`; 1 for ASCII), else the length of its longest start that could begin one (at
// least 1), which stands for one U+FFFD.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i, bool& valid);

// Appends the character that starts at `i`, or U+FFFD for a sequence that is not well
// formed; the index after what it took.
std::size_t appendUtf8Character(std::string& out, std::string_view text, std::size_t i);

// Appends `text` to `out`, each stretch that is no valid UTF-8 as U+FFFD.
void appendValidUtf8(std::string& out, std::string_view text);

// The code points of `text`, for the renderers that place text character by character (the
// text grid, the Windows glyph layout); each stretch that is no valid UTF-8 becomes '?'.
std::u32string decodeUtf8(std::string_view text);

}  // namespace pagewright
