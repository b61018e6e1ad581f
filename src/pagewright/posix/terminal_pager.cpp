#include "pagewright/terminal_pager.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pagewright/interrupt.h"

namespace pagewright {

namespace {

constexpr const char* kEnterScreen = "\x1b[?1049h\x1b[?25l";
constexpr const char* kLeaveScreen = "\x1b[?25h\x1b[?1049l";
// Columns moved by one press of h or l.
constexpr long kSideStep = 10;

std::vector<std::string> splitLines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < page.size()) {
        std::size_t end = page.find('\n', start);
        if (end == std::string::npos) end = page.size();
        lines.push_back(page.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Removes the blank columns every line of every page starts with, so that the text begins
// at the screen's left edge and keeps its place from page to page.
void dropCommonMargin(std::vector<std::vector<std::string>>& pages) {
    std::size_t margin = std::string::npos;
    for (const auto& lines : pages) {
        for (const std::string& line : lines) margin = std::min(margin, line.find_first_not_of(' '));
    }
    if (margin == std::string::npos || margin == 0) return;
    for (auto& lines : pages) {
        for (std::string& line : lines) line.erase(0, std::min(margin, line.size()));
    }
}

bool isBlank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// Keeps at most one blank line between texts and none above or below them: the page's
// vertical spacing is for paper, and on a screen of 24 lines the header would otherwise
// push the first figures off the first screen.
void dropBlankRuns(std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (std::string& line : lines) {
        if (isBlank(line)) {
            if (!kept.empty() && !kept.back().empty()) kept.emplace_back();
        } else {
            kept.push_back(std::move(line));
        }
    }
    if (!kept.empty() && kept.back().empty()) kept.pop_back();
    lines = std::move(kept);
}

bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The characters of a UTF-8 line.
std::size_t lengthOf(const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), startsCharacter));
}

// At most `count` characters of a UTF-8 line from character `from` on.
std::string slice(const std::string& line, std::size_t from, std::size_t count) {
    std::size_t character = 0;
    std::size_t begin = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!startsCharacter(line[i])) continue;
        if (character == from) begin = i;
        if (character == from + count) return line.substr(begin, i - begin);
        ++character;
    }
    return line.substr(begin);
}

}  // namespace

TerminalPager::TerminalPager(PrintRequest onPrint, int inputFd, int outputFd)
    : onPrint_(std::move(onPrint)), inputFd_(inputFd), outputFd_(outputFd) {}

TerminalPager::~TerminalPager() { close(); }

bool TerminalPager::canRun(int inputFd, int outputFd) { return ::isatty(inputFd) == 1 && ::isatty(outputFd) == 1; }

void TerminalPager::show(std::vector<std::string> pages) {
    pages_.clear();
    for (const std::string& page : pages) {
        pages_.push_back(splitLines(page));
        dropBlankRuns(pages_.back());
    }
    if (pages_.empty()) pages_.emplace_back();
    dropCommonMargin(pages_);
    page_ = 0;
    top_ = 0;
    left_ = 0;
    message_.clear();
    if (!open_) {
        if (::tcgetattr(inputFd_, &saved_) != 0) return;
        termios raw = saved_;
        // Keys arrive one by one and unechoed; Ctrl-C arrives as a key so that the pager
        // can close before the terminal goes back to normal.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(inputFd_, TCSANOW, &raw) != 0) return;
        setTerminalToRestore(inputFd_, &saved_);
        open_ = true;
        write(kEnterScreen);
        source_ = brackwell::platform::EventLoop::current().addSource(inputFd_, [this] { onInput(); });
    }
    draw();
}

void TerminalPager::close() {
    if (!open_) return;
    open_ = false;
    brackwell::platform::EventLoop::current().removeSource(source_);
    write(kLeaveScreen);
    ::tcsetattr(inputFd_, TCSANOW, &saved_);
    setTerminalToRestore(inputFd_, nullptr);
}

void TerminalPager::onInput() {
    char buffer[64];
    ssize_t count = ::read(inputFd_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count <= 0) {  // the terminal went away
        close();
        return;
    }
    std::string input(buffer, static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < input.size() && open_;) {
        // An escape sequence (arrow or page keys) is one key.
        std::size_t length = 1;
        if (input[i] == '\x1b' && i + 2 < input.size() && input[i + 1] == '[') {
            length = 3;
            if (i + 3 < input.size() && input[i + 3] == '~') length = 4;
        }
        handleKey(input.substr(i, length));
        i += length;
    }
    if (open_) draw();
}

void TerminalPager::handleKey(const std::string& key) {
    if (key == "q" || key == "Q") return close();
    if (key == "\x03") {
        close();
        noteInterrupt();
        return;
    }
    if (key == " " || key == "\x1b[6~") return nextScreen();
    if (key == "n" || key == "N") return movePage(1);
    if (key == "b" || key == "B" || key == "\x1b[5~") return movePage(-1);
    if (key == "j" || key == "\x1b[B" || key == "\r") return scroll(1);
    if (key == "k" || key == "\x1b[A") return scroll(-1);
    if (key == "h" || key == "\x1b[D") return scrollSideways(-kSideStep);
    if (key == "l" || key == "\x1b[C") return scrollSideways(kSideStep);
    if (key == "p" || key == "P") {
        message_ = "Printing...";
        draw();
        // The handler may rebuild the report and wait on this loop; this pager stays
        // alive throughout, so the keys keep working.
        message_ = onPrint_();
    }
}

void TerminalPager::nextScreen() {
    const std::size_t visible = static_cast<std::size_t>(screenRows() - 1);
    if (top_ + visible < pages_[page_].size()) {
        top_ += visible;
    } else {
        movePage(1);
    }
}

void TerminalPager::movePage(int delta) {
    const long target = static_cast<long>(page_) + delta;
    if (target < 0 || target >= static_cast<long>(pages_.size())) return;
    page_ = static_cast<std::size_t>(target);
    top_ = 0;
    message_.clear();
}

void TerminalPager::scroll(int lines) {
    const long visible = screenRows() - 1;
    const long last = std::max(0L, static_cast<long>(pages_[page_].size()) - visible);
    top_ = static_cast<std::size_t>(std::clamp(static_cast<long>(top_) + lines, 0L, last));
}

void TerminalPager::scrollSideways(long columns) {
    std::size_t widest = 0;
    for (const std::string& line : pages_[page_]) widest = std::max(widest, lengthOf(line));
    const long last = std::max(0L, static_cast<long>(widest) - screenColumns());
    left_ = static_cast<std::size_t>(std::clamp(static_cast<long>(left_) + columns, 0L, last));
}

void TerminalPager::draw() {
    const int rows = screenRows();
    const int columns = screenColumns();
    const auto& lines = pages_[page_];
    std::string screen = "\x1b[H\x1b[2J";
    for (int row = 0; row < rows - 1; ++row) {
        std::size_t index = top_ + static_cast<std::size_t>(row);
        if (index < lines.size()) screen += slice(lines[index], left_, static_cast<std::size_t>(columns));
        screen += "\r\n";
    }
    // A message (the outcome of printing) takes the place of the key help until the page changes.
    std::string status = " Page " + std::to_string(page_ + 1) + " of " + std::to_string(pages_.size()) + "   " +
                         (message_.empty() ? "space/n next  b back  j/k scroll  h/l sideways  p print  q close" : message_);
    screen += "\x1b[" + std::to_string(rows) + ";1H\x1b[7m" + slice(status, 0, static_cast<std::size_t>(columns)) + "\x1b[0m";
    write(screen);
}

void TerminalPager::write(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(outputFd_, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

int TerminalPager::screenRows() const {
    winsize size{};
    return ::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 1 ? size.ws_row : 24;
}

int TerminalPager::screenColumns() const {
    winsize size{};
    return ::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace pagewright
