#include "platform/message_box.h"

namespace brackwell::platform {

namespace {

thread_local MessageBoxHandler tHandler;

}  // namespace

void showMessageBox(const std::string& text, const std::string& title) {
    if (tHandler) {
        // A copy runs, so that a handler may replace itself while it shows the box.
        MessageBoxHandler handler = tHandler;
        handler(title, text);
    } else {
        showSystemMessageBox(title, text);
    }
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(tHandler);
    tHandler = std::move(handler);
    return previous;
}

}  // namespace brackwell::platform
