#pragma once
// The modal message box with an OK button. The host replaces the handler; the default
// writes "title: text" to standard error and waits for nothing.

#include <functional>
#include <string>

namespace brackwell::platform {

using MessageBoxHandler = std::function<void(const std::string& title, const std::string& text)>;

void showMessageBox(const std::string& text, const std::string& title = {});

// Installs a handler for this thread and returns the previous one; an empty handler
// restores the default.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace brackwell::platform
