#include "cli/message_box_watch.h"

#include <iostream>

namespace brackwell::cli {

MessageBoxWatch::MessageBoxWatch(Mode mode) : mode_(mode) {
    previous_ = platform::setMessageBoxHandler(
        [this](const std::string& title, const std::string& text) { record(title, text); });
}

MessageBoxWatch::~MessageBoxWatch() { platform::setMessageBoxHandler(std::move(previous_)); }

void MessageBoxWatch::record(const std::string& title, const std::string& text) {
    boxes_.push_back({title, text});
    if (mode_ == Mode::Show) std::cerr << (title.empty() ? "Brackwell" : title) << ": " << oneLine(text) << std::endl;
}

std::string oneLine(const std::string& text) {
    std::string joined;
    std::string line;
    auto endLine = [&] {
        if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
        line.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            endLine();
        } else {
            line += c;
        }
    }
    endLine();
    return joined;
}

}  // namespace brackwell::cli
