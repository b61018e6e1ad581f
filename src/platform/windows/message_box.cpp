#include <windows.h>

#include "platform/message_box.h"
#include "platform/windows/wide_text.h"

namespace brackwell::platform {

// Modal to the thread's active window, with an OK button and no icon. An empty title
// reads "Brackwell", as on standard error.
void showSystemMessageBox(const std::string& title, const std::string& text) {
    const std::wstring caption = toWide(title);
    ::MessageBoxW(::GetActiveWindow(), toWide(text).c_str(), title.empty() ? L"Brackwell" : caption.c_str(),
                  MB_OK | MB_TASKMODAL);
}

}  // namespace brackwell::platform
