#pragma once
// The progress of a long build or write, with a way for the user to stop it. On Windows a
// small window on the host's thread, shown once the work has gone on for half a second: the
// report's title, "N pages so far" or "writing page N of M", and Cancel (Escape too). While
// it shows, the thread's other windows are disabled, and each report of progress handles
// its messages alone (and the painting of the engine's other windows), so that the host's
// code is not re-entered. A process without an interactive window station gets no window.
// On Linux nothing is shown: the command says how far a run got, and Ctrl-C cancels.

#include <memory>
#include <string>

namespace pagewright {

class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Work on the report titled `title` begins: an earlier Cancel is forgotten and the half
    // second starts (a window already shown stays).
    void begin(const std::string& title);
    // The title, once known better.
    void retitle(const std::string& title);
    // The build has laid out `pages` pages so far; false once the user cancelled.
    bool building(int pages);
    // Page `page` of `pages` is about to be written or printed; false once the user
    // cancelled. Writing that follows the end of the work begins anew (the half second
    // from now), and a Cancel of that work still counts.
    bool writing(int page, int pages);
    // The work is over: the window closes and the other windows are enabled again.
    void end();

private:
    class Window;
    std::unique_ptr<Window> window_;
};

}  // namespace pagewright
