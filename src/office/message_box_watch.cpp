/*
 * Stands in as the platform's message box handler while a watch lives, and sorts each box it gets
 * into kinds by comparing its words with those of the first box of each kind. A box that fits no
 * kind opens a new one and, in Show mode, is printed at once; a box that fits raises that kind's
 * counter and may add the value it differs in. The destructor gives the handler back and then
 * prints the summaries. Kinds point into boxes_ by index, which holds because boxes_ only grows at
 * its end.
 */
#include "office/message_box_watch.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <utility>

namespace brackwell::office {

namespace {

// Values of a repeated box named in its summary line.
constexpr std::size_t kValuesShown = 3;
// The longest stretch in which two boxes may differ and still count as the same message:
// room for a code, doubled apostrophes and all.
constexpr std::size_t kChangedLength = 40;

std::string shownTitle(const std::string& title) { return title.empty() ? "Brackwell" : title; }

// A text as words (runs of letters, digits and '_') and the single characters between them.
std::vector<std::string> tokens(const std::string& text) {
    // The cast matters: std::isalnum is undefined for a negative char, which bytes above 0x7F can
    // be.
    auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::vector<std::string> result;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at + 1;
        // Any other character stays a token of one byte, so "A_1's" becomes "A_1", "'" and "s",
        // and joining the tokens gives the text back.
        if (isWordCharacter(text[at])) {
            while (end < text.size() && isWordCharacter(text[end])) ++end;
        }
        result.push_back(text.substr(at, end - at));
        at = end;
    }
    return result;
}

// Where two texts differ when they are the same but for a short stretch (a code in a
// query): that stretch of each, both empty when the texts are the same; nullopt when they
// differ in more.
std::optional<std::pair<std::string, std::string>> changedPart(const std::vector<std::string>& first,
                                                               const std::vector<std::string>& other) {
    const std::size_t shorter = std::min(first.size(), other.size());
    std::size_t prefix = 0;
    while (prefix < shorter && first[prefix] == other[prefix]) ++prefix;
    // The suffix may use only what the prefix left of the shorter text, or the two would overlap.
    // With "a a" against "a a a" the prefix takes all three tokens of the first, the suffix is 0,
    // and the stretches are "" and " a".
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && first[first.size() - 1 - suffix] == other[other.size() - 1 - suffix]) ++suffix;
    auto stretch = [&](const std::vector<std::string>& words) -> std::optional<std::string> {
        std::string text;
        for (std::size_t i = prefix; i < words.size() - suffix; ++i) {
            text += words[i];
            // Counted in bytes after each whole token: 40 still passes, and one long word is
            // enough to fail.
            if (text.size() > kChangedLength) return std::nullopt;
        }
        return text;
    };
    std::optional<std::string> was = stretch(first);
    std::optional<std::string> now = stretch(other);
    if (!was || !now) return std::nullopt;
    return std::make_pair(*was, *now);
}

}  // namespace

MessageBoxWatch::MessageBoxWatch(Mode mode, std::vector<ShownBox> shownBefore)
    : mode_(mode), shownBefore_(std::move(shownBefore)) {
    // The handler holds `this`, so the watch must stay at its address until the destructor runs;
    // watches that are nested must end in reverse order for the right handler to come back.
    previous_ = platform::setMessageBoxHandler(
        [this](const std::string& title, const std::string& text) { record(title, text); });
}

MessageBoxWatch::~MessageBoxWatch() {
    // Done in both modes, ahead of the return for Keep, since the handler must not outlive the
    // object it points to.
    platform::setMessageBoxHandler(std::move(previous_));
    if (mode_ != Mode::Show) return;
    for (const Kind& kind : kinds_) {
        if (kind.again > 0) std::cerr << repeatLine(kind) << std::endl;
    }
}

std::string MessageBoxWatch::repeatLine(const Kind& kind) const {
    // A finished line reads like "Brackwell: (the same message 2 more times, with B2, C3 in place
    // of A1)".
    std::string line = shownTitle(boxes_[kind.first].title) + ": (the same message " + std::to_string(kind.again) +
                       " more time" + (kind.again > 1 ? "s" : "");
    if (!kind.values.empty()) {
        line += ", with ";
        for (std::size_t i = 0; i < kind.values.size() && i < kValuesShown; ++i)
            line += (i > 0 ? ", " : "") + kind.values[i];
        // Five values leave 5 - 3 = 2 others; with three or fewer the difference is 0 and nothing
        // is added.
        if (const std::size_t others = kind.values.size() - std::min(kind.values.size(), kValuesShown))
            line += " and " + std::to_string(others) + (others > 1 ? " other values" : " other value");
        line += " in place of " + kind.replaced;
    }
    return line + ")";
}

void MessageBoxWatch::record(const std::string& title, const std::string& text) {
    const ShownBox box{title, text};
    if (std::find(shownBefore_.begin(), shownBefore_.end(), box) != shownBefore_.end()) return;
    // Repeats are stored as well, so count() covers them while distinctCount() grows only with a
    // new kind.
    boxes_.push_back(box);
    std::vector<std::string> words = tokens(text);
    for (Kind& kind : kinds_) {
        if (boxes_[kind.first].title != title) continue;
        std::optional<std::pair<std::string, std::string>> change = changedPart(kind.words, words);
        if (!change) continue;
        ++kind.again;
        // Exact repeats have no value to list. When just one side is empty, words were added or
        // left out, and that does count as a value.
        if (change->second.empty() && change->first.empty()) return;
        if (kind.values.empty()) kind.replaced = change->first;
        if (std::find(kind.values.begin(), kind.values.end(), change->second) == kind.values.end())
            kind.values.push_back(change->second);
        return;
    }
    // The index is that of the box pushed above. The words can be moved from here because the loop
    // is done comparing them.
    kinds_.push_back({boxes_.size() - 1, std::move(words), 0, {}, {}});
    if (mode_ == Mode::Show) showOnOneLine(box);
}

std::string oneLine(const std::string& text) {
    std::string joined;
    std::string line;
    auto endLine = [&] {
        if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
        line.clear();
    };
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            // A break after a blank is dropped and the line goes on. In "\r\n" the '\r' ends the
            // line and the '\n' then finds it empty, so "a\r\n\r\nb" gives "a; b".
            line += c;
        } else if (line.empty() || line.back() != ' ') {
            endLine();
        }
    }
    // The last line usually has no break after it to end it.
    endLine();
    return joined;
}

void showOnOneLine(const ShownBox& box) { std::cerr << shownTitle(box.title) << ": " << oneLine(box.text) << std::endl; }

}  // namespace brackwell::office
