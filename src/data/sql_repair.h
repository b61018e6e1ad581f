#pragma once
// The repair every SQL text gets before it runs: apostrophes that an unescaped value (a
// name such as O'Brien) left in the text are doubled, and the words true and false become
// -1 and 0: outside quoted values where the repaired text's apostrophes pair up, and
// everywhere where they do not, since its values then cannot be told. A pure function of
// the text.

#include <string>
#include <string_view>

namespace brackwell {

// Positions are counted in UTF-16 code units (a character outside the Basic Multilingual
// Plane counts two) and held in 16-bit integers, as the host language counted them: an
// apostrophe at this position or later is error 6 (Overflow), and so is doubling the one
// just before it.
inline constexpr std::size_t kFirstOverflowingPosition = 32767;

// The repaired text. Text that is not valid UTF-8 is repaired all the same, each stray
// byte counting as one unit and coming back unchanged.
std::string repairSqlQuotes(std::string_view sql);

// False for a text the repair gives back as it is: one whose apostrophes pair up and that
// holds neither word, as every text the component builds itself.
bool needsSqlRepair(std::string_view sql);

}  // namespace brackwell
