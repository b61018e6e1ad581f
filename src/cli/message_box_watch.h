#pragma once
// Watches the component's message boxes for the length of a scope. The component reports
// its failures in boxes and carries on, so the command counts them to tell a failed run
// from a good one; it either shows each box on standard error as "title: text" or keeps
// them so that it can word a one-line error of its own. A box shown before is not shown
// again: when the watch ends, one line per such box says how many more times it came.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_box.h"

namespace brackwell::cli {

struct ShownBox {
    std::string title;
    std::string text;
};

class MessageBoxWatch {
public:
    enum class Mode { Show, Keep };

    explicit MessageBoxWatch(Mode mode);
    // Tells the repeats (when showing) and puts back the handler that was installed before.
    ~MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

    std::size_t count() const { return boxes_.size(); }
    // How many of the boxes differ from one another.
    std::size_t distinctCount() const { return repeats_.size(); }
    const std::vector<ShownBox>& boxes() const { return boxes_; }

private:
    void record(const std::string& title, const std::string& text);

    Mode mode_;
    std::vector<ShownBox> boxes_;
    // Each different box, by its first index in boxes_, with how often it came again.
    std::vector<std::pair<std::size_t, std::size_t>> repeats_;
    platform::MessageBoxHandler previous_;
};

// A box's text on one line: its non-empty lines joined by "; ".
std::string oneLine(const std::string& text);

}  // namespace brackwell::cli
