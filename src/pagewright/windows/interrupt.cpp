#include <windows.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "pagewright/interrupt.h"

namespace pagewright {

namespace {

volatile LONG interruptedFlag = 0;
LONG watches = 0;
// InterruptsIgnored objects alive.
volatile LONG ignoring = 0;

// The temporary paths to remove when the console ends the program. Console control
// handlers run on a thread of their own, so the list is locked.
std::mutex registeredMutex;
std::map<int, std::string> registered;
std::map<int, DWORD> processes;
int nextSlot = 0;

void removeRegistered() {
    std::lock_guard lock(registeredMutex);
    // The workers first, so that none creates a file in a folder as it is removed.
    for (const auto& [slot, id] : processes) {
        if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            ::TerminateProcess(process, 1);
            ::WaitForSingleObject(process, INFINITE);
            ::CloseHandle(process);
        }
    }
    for (const auto& [slot, path] : registered) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

// The first Ctrl-C or Ctrl-Break marks the run cancelled; a second, or the console closing,
// removes the temporary paths and goes on to the next handler, which ends the program.
BOOL WINAPI onConsoleControl(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && ::InterlockedCompareExchange(&ignoring, 0, 0) > 0) return TRUE;
    if (interrupt && ::InterlockedExchange(&interruptedFlag, 1) == 0) return TRUE;
    removeRegistered();
    return FALSE;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    if (::InterlockedIncrement(&watches) > 1) return;
    interruptedFlag = 0;
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
    if (::InterlockedDecrement(&watches) > 0) return;
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

bool InterruptWatch::interrupted() const { return interruptedFlag != 0; }

bool interruptRequested() { return watches > 0 && interruptedFlag != 0; }

void noteInterrupt() { ::InterlockedExchange(&interruptedFlag, 1); }

InterruptsIgnored::InterruptsIgnored() { ::InterlockedIncrement(&ignoring); }

InterruptsIgnored::~InterruptsIgnored() { ::InterlockedDecrement(&ignoring); }

void setTerminalToRestore(int, const termios*) {}

RemovedOnInterrupt::RemovedOnInterrupt(const std::string& path) {
    std::lock_guard lock(registeredMutex);
    slot_ = nextSlot++;
    registered.emplace(slot_, path);
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    std::lock_guard lock(registeredMutex);
    registered.erase(slot_);
}

EndedOnInterrupt::EndedOnInterrupt(int processId) {
    std::lock_guard lock(registeredMutex);
    slot_ = nextSlot++;
    processes.emplace(slot_, static_cast<DWORD>(processId));
}

EndedOnInterrupt::~EndedOnInterrupt() {
    std::lock_guard lock(registeredMutex);
    processes.erase(slot_);
}

}  // namespace pagewright
