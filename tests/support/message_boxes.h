#pragma once
// Captures the message boxes shown on this thread while a test runs.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace brackwell::testing {

struct ShownBox {
    std::string title;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

void PrintTo(const ShownBox& box, std::ostream* os);

// Records every message box shown on this thread while it lives; `onShow` may act on a
// box as it is shown (a test may throw from it to stop the caller there).
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<ShownBox> boxes;
    std::function<void(const ShownBox&)> onShow;

private:
    platform::MessageBoxHandler previous_;
};

}  // namespace brackwell::testing
