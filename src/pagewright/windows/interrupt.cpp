#include <windows.h>

#include "pagewright/interrupt.h"

namespace pagewright {

namespace {

volatile LONG interruptedFlag = 0;
int watches = 0;

// The first Ctrl-C or Ctrl-Break marks the run cancelled; a second goes on to the next
// handler, which ends the program as usual.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    return ::InterlockedExchange(&interruptedFlag, 1) == 0;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    if (watches++ > 0) return;
    interruptedFlag = 0;
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
    if (--watches > 0) return;
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

bool InterruptWatch::interrupted() const { return interruptedFlag != 0; }

void noteInterrupt() { ::InterlockedExchange(&interruptedFlag, 1); }

void setTerminalToRestore(int, const termios*) {}

}  // namespace pagewright
