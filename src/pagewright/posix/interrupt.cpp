#include "pagewright/interrupt.h"

#include <termios.h>

#include <csignal>

namespace pagewright {

namespace {

volatile std::sig_atomic_t interruptedFlag = 0;
volatile std::sig_atomic_t terminalFd = -1;
termios terminalSettings{};
int watches = 0;
struct sigaction previousAction {};

void onInterrupt(int signal) {
    if (interruptedFlag == 0) {
        interruptedFlag = 1;
        return;
    }
    if (terminalFd >= 0) ::tcsetattr(terminalFd, TCSANOW, &terminalSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

InterruptWatch::InterruptWatch() {
    if (watches++ > 0) return;
    interruptedFlag = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousAction);
}

InterruptWatch::~InterruptWatch() {
    if (--watches > 0) return;
    ::sigaction(SIGINT, &previousAction, nullptr);
}

bool InterruptWatch::interrupted() const { return interruptedFlag != 0; }

void noteInterrupt() { onInterrupt(SIGINT); }

void setTerminalToRestore(int fd, const termios* settings) {
    terminalFd = -1;
    if (!settings) return;
    terminalSettings = *settings;
    terminalFd = fd;
}

}  // namespace pagewright
