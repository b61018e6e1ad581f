#include "pagewright/terminal_pager.h"

namespace pagewright {

// No pager on Windows yet: the engine never opens one there.
TerminalPager::TerminalPager(PrintRequest onPrint, int inputFd, int outputFd)
    : onPrint_(std::move(onPrint)), inputFd_(inputFd), outputFd_(outputFd) {}

TerminalPager::~TerminalPager() = default;

bool TerminalPager::canRun(int, int) { return false; }

void TerminalPager::show(std::vector<std::string>) {}

}  // namespace pagewright
