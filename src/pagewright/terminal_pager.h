#pragma once
// The preview in a terminal: a pager over the text pages that runs on the thread's event
// loop. Space or n shows the next screen or page, b the previous page, j/k or the up and
// down arrows scroll, h/l or the left and right arrows scroll a page wider than the screen
// sideways, p asks for printing, q (or Ctrl-C, which also counts as an interrupt) closes
// it. The pages' common blank left margin is not shown, nor the blank lines above and
// below their texts, and a run of blank lines shows as one. The terminal is in raw mode
// only while the pager is open. Linux only: the Windows preview is a window.

#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/event_loop.h"

namespace pagewright {

class TerminalPager {
public:
    // Called for the print key; returns the line the pager shows afterwards.
    using PrintRequest = std::function<std::string()>;

    TerminalPager(PrintRequest onPrint, int inputFd, int outputFd);
    ~TerminalPager();
    TerminalPager(const TerminalPager&) = delete;
    TerminalPager& operator=(const TerminalPager&) = delete;

    // Whether both descriptors are terminals, i.e. a pager can run there.
    static bool canRun(int inputFd, int outputFd);

    // Opens the pager on its terminal (or, when open, replaces its pages) at page 1.
    void show(std::vector<std::string> pages);
    bool isOpen() const { return open_; }

private:
    void onInput();
    void handleKey(const std::string& key);
    void nextScreen();
    void movePage(int delta);
    void scroll(int lines);
    void scrollSideways(long columns);
    void draw();
    void close();
    void write(const std::string& text) const;
    int screenRows() const;
    int screenColumns() const;

    PrintRequest onPrint_;
    int inputFd_;
    int outputFd_;
    bool open_ = false;
    termios saved_{};
    brackwell::platform::EventLoop::SourceId source_ = 0;
    std::vector<std::vector<std::string>> pages_;  // lines of each page
    std::size_t page_ = 0;
    std::size_t top_ = 0;
    std::size_t left_ = 0;  // the first column shown
    std::string message_;
};

}  // namespace pagewright
