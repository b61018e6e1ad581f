#include "platform/message_box.h"

#include <iostream>

namespace brackwell::platform {

namespace {

thread_local MessageBoxHandler tHandler;

// CR LF line ends become plain new lines, and trailing blank lines are dropped, so that
// a box reads well as one entry on standard error.
void writeToStandardError(const std::string& title, const std::string& text) {
    std::string body;
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        body += text[i];
    }
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    std::cerr << (title.empty() ? std::string("Brackwell") : title) << ": " << body << std::endl;
}

}  // namespace

void showMessageBox(const std::string& text, const std::string& title) {
    if (tHandler) {
        // A copy runs, so that a handler may replace itself while it shows the box.
        MessageBoxHandler handler = tHandler;
        handler(title, text);
    } else {
        writeToStandardError(title, text);
    }
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(tHandler);
    tHandler = std::move(handler);
    return previous;
}

}  // namespace brackwell::platform
