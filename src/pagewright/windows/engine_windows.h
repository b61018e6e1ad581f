#pragma once
// What the engine's windows (the preview, the progress window) share: the module that
// registers their classes, the font of their controls, and the windows kept painted while
// the progress window handles messages alone, such as the preview while the statement is
// built again for the printer.

#include <windows.h>

namespace pagewright {

// The module this code is in (pagewright.dll, or the program it is linked into).
HINSTANCE engineModule();

// Registers a window class of the engine's, with the dialog colour behind its controls.
bool registerWindowClass(const wchar_t* name, WNDPROC procedure);

// The system's font for messages and controls.
HFONT controlFont();

void keepPainted(HWND window);
void stopPainting(HWND window);
// Hands the pending paint messages of those windows to them.
void paintKeptWindows();

}  // namespace pagewright
