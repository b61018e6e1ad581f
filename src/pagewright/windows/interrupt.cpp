#include <windows.h>

#include <atomic>

#include "pagewright/interrupt.h"

namespace pagewright {

namespace {

std::atomic<bool> interruptedFlag{false};
int watches = 0;

// The first Ctrl-C or Ctrl-Break is taken as a request to stop; a second goes on to the
// next handler, which ends the program.
BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    return interruptedFlag.exchange(true) ? FALSE : TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    if (watches++ > 0) return;
    interruptedFlag = false;
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
    if (--watches > 0) return;
    ::SetConsoleCtrlHandler(onControl, FALSE);
}

bool InterruptWatch::interrupted() const { return interruptedFlag; }

void noteInterrupt() { interruptedFlag = true; }

}  // namespace pagewright
