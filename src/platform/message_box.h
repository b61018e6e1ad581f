#pragma once
// The modal message box with an OK button. The host replaces the handler; the default
// is the system's box: on POSIX "title: text" on standard error, waiting for nothing; on
// Windows MessageBoxW.

#include <functional>
#include <string>

namespace brackwell::platform {

using MessageBoxHandler = std::function<void(const std::string& title, const std::string& text)>;

void showMessageBox(const std::string& text, const std::string& title = {});

// The system's box, which shows when no handler is installed.
void showSystemMessageBox(const std::string& title, const std::string& text);

// Installs a handler for this thread and returns the previous one; an empty handler
// restores the default.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace brackwell::platform
