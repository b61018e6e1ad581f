#pragma once
// Watches the component's message boxes for the length of a scope. The component reports
// its failures in boxes and carries on, so the command counts them to tell a failed run
// from a good one; it either shows each box on standard error as "title: text" or keeps
// them so that it can word a one-line error of its own. A box is shown once: one that
// comes again, or that differs from an earlier one only in a short stretch (the same
// failed query for another property's code), is counted, and when the watch ends one line
// per such box says how many more times it came and with which values in that place.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace brackwell::office {

struct ShownBox {
    std::string title;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

class MessageBoxWatch {
public:
    enum class Mode { Show, Keep };

    // `shownBefore`: boxes the user has already been shown (the notice that a networked
    // database location could not be reached); when they come again they are neither
    // shown nor counted.
    explicit MessageBoxWatch(Mode mode, std::vector<ShownBox> shownBefore = {});
    // Tells the repeats (when showing) and puts back the handler that was installed before.
    ~MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

    std::size_t count() const { return boxes_.size(); }
    // How many of the boxes differ from one another in more than a short stretch.
    std::size_t distinctCount() const { return kinds_.size(); }
    const std::vector<ShownBox>& boxes() const { return boxes_; }

private:
    // Boxes that are the same but for a short stretch.
    struct Kind {
        std::size_t first;                // index in boxes_ of the one shown
        std::vector<std::string> words;   // its text, word by word
        std::size_t again = 0;            // how many more came
        std::vector<std::string> values;  // the different stretches the others had in one place
        std::string replaced;             // the stretch of the one shown that they replace
    };

    void record(const std::string& title, const std::string& text);
    std::string repeatLine(const Kind& kind) const;

    Mode mode_;
    std::vector<ShownBox> shownBefore_;
    std::vector<ShownBox> boxes_;
    std::vector<Kind> kinds_;
    platform::MessageBoxHandler previous_;
};

// A box's text on one line: its non-empty lines joined by "; ", where a line that ends in
// a blank runs on into the next ("Unable to access " and the path it names).
std::string oneLine(const std::string& text);

// Shows a box on standard error as the watch does: "title: text" on one line.
void showOnOneLine(const ShownBox& box);

}  // namespace brackwell::office
