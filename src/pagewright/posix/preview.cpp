#include "pagewright/preview.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "pagewright/atomic_file.h"
#include "pagewright/interrupt.h"
#include "pagewright/terminal_pager.h"
#include "pagewright/text_renderer.h"

namespace pagewright {

namespace {

void writeToStandardOutput(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        raiseFileAccessError("standard output", std::strerror(errno));
}

}  // namespace

// The pager, made on the first showing that has a terminal and kept while it is open.
// Without one the pages go to standard output, unless the run was interrupted.
class Preview::View {
public:
    explicit View(Requests requests) : onPrint_([print = std::move(requests.print)] { return print(PrintChoice{}); }) {}

    void show(const Composer& composer, const std::string&) {
        std::vector<std::string> pages;
        composer.forEachPage([&](Page& page) { pages.push_back(renderTextPage(page)); });
        if (TerminalPager::canRun(STDIN_FILENO, STDOUT_FILENO)) {
            if (!pager_) pager_.emplace(onPrint_, STDIN_FILENO, STDOUT_FILENO);
            pager_->show(pages);
        }
        if (isOpen() || interruptRequested()) return;
        std::string text;
        for (std::size_t i = 0; i < pages.size(); ++i) text += (i > 0 ? "\f" : "") + pages[i];
        writeToStandardOutput(text);
    }

    bool isOpen() const { return pager_ && pager_->isOpen(); }

private:
    TerminalPager::PrintRequest onPrint_;
    std::optional<TerminalPager> pager_;
};

// The pager prints to the printer the host configured.
Preview::Preview(Requests requests, std::string) : view_(std::make_unique<View>(std::move(requests))) {}

Preview::~Preview() = default;

void Preview::show(const Composer& composer, const std::string& title) { view_->show(composer, title); }

bool Preview::isOpen() const { return view_->isOpen(); }

}  // namespace pagewright
