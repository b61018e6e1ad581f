/*
 * Swaps the message box handler for one that stores each box, and hands the earlier handler back
 * on destruction.
 */
#include "support/message_boxes.h"

namespace brackwell::testing {

void PrintTo(const ShownBox& box, std::ostream* os) {
    auto visible = [](std::string s) {
        for (std::size_t i = 0; (i = s.find("\r\n", i)) != std::string::npos;) s.replace(i, 2, "\\r\\n");
        return s;
    };
    *os << "{title \"" << box.title << "\", text \"" << visible(box.text) << "\"}";
}

BoxRecorder::BoxRecorder()
    : previous_(platform::setMessageBoxHandler([this](const std::string& title, const std::string& text) {
          // Stored before onShow runs, so the box stays recorded even when onShow throws.
          boxes.push_back({title, text});
          if (onShow) onShow(boxes.back());
      })) {}

BoxRecorder::~BoxRecorder() { platform::setMessageBoxHandler(std::move(previous_)); }

}  // namespace brackwell::testing
