#pragma once
// Texts from the database as a terminal may show them: their control characters (C0, DEL
// and C1, among them ESC, BEL, CR and NUL, which would move the cursor, retitle the window,
// break the line or cut a message short) written out as \xHH, and C1 as \u00HH.

#include <string>

namespace brackwell::office {

// `text` with its control characters written out. `reversible` also doubles a backslash,
// so that a script reading one text a line can tell each text back.
std::string shownOnTerminal(const std::string& text, bool reversible = false);

}  // namespace brackwell::office
