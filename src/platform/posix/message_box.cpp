#include <iostream>

#include "platform/message_box.h"

namespace brackwell::platform {

// CR LF line ends become plain new lines, and trailing blank lines are dropped, so that
// a box reads well as one entry on standard error.
void showSystemMessageBox(const std::string& title, const std::string& text) {
    std::string body;
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        body += text[i];
    }
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    std::cerr << (title.empty() ? std::string("Brackwell") : title) << ": " << body << std::endl;
}

}  // namespace brackwell::platform
