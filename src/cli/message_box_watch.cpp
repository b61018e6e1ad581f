/*
 * Puts its own handler in the place of the installed one and files every box through record(); the
 * destructor gives the old handler back, then tells the repeats. boxes_ holds every box in order
 * of arrival and repeats_ refers to it by index, so boxes_ may only grow while the watch lives.
 */
#include "cli/message_box_watch.h"

#include <iostream>

namespace brackwell::cli {

MessageBoxWatch::MessageBoxWatch(Mode mode) : mode_(mode) {
    // The handler holds this object's address, so it must be out of use before the object goes.
    previous_ = platform::setMessageBoxHandler(
        [this](const std::string& title, const std::string& text) { record(title, text); });
}

namespace {

std::string shownTitle(const std::string& title) { return title.empty() ? "Brackwell" : title; }

}  // namespace

MessageBoxWatch::~MessageBoxWatch() {
    platform::setMessageBoxHandler(std::move(previous_));
    if (mode_ != Mode::Show) return;
    for (const auto& [first, again] : repeats_) {
        if (again > 0) {
            std::cerr << shownTitle(boxes_[first].title) << ": (the same message " << again << " more time"
                      << (again > 1 ? "s" : "") << ")" << std::endl;
        }
    }
}

void MessageBoxWatch::record(const std::string& title, const std::string& text) {
    boxes_.push_back({title, text});
    for (auto& [first, again] : repeats_) {
        if (boxes_[first].title == title && boxes_[first].text == text) {
            ++again;
            return;
        }
    }
    // The box just added is the last one: boxes A, B, A leave the pairs (0, 1) and (1, 0).
    repeats_.emplace_back(boxes_.size() - 1, 0);
    if (mode_ == Mode::Show) std::cerr << shownTitle(title) << ": " << oneLine(text) << std::endl;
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
