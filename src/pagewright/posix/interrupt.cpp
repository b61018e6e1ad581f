#include "pagewright/interrupt.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace pagewright {

namespace {

// The signals that cancel, and SIGPIPE, which ends the program at once.
constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// Temporary paths registered at once: one run holds a handful; beyond this many a path is
// left to its owner alone.
constexpr int kSlots = 64;
// Worker processes registered at once: as many as a run may start.
constexpr int kProcessSlots = 1024;
// How deep a registered folder's own folders are removed.
constexpr int kFolderDepth = 4;

enum SlotState : int { kFree, kFilling, kReady };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "slots are read inside a signal handler");

// Set by the signal handler and read by engines on any thread: a lock-free atomic serves both.
std::atomic<int> interruptedFlag{0};
volatile std::sig_atomic_t terminalFd = -1;
termios terminalSettings{};
std::atomic<int> watches{0};
// InterruptsIgnored objects alive.
std::atomic<int> ignoring{0};
std::mutex installing;
std::array<struct sigaction, kSignals.size()> previousActions{};
std::array<bool, kSignals.size()> handled{};
std::array<Slot, kSlots> slots;
std::array<std::atomic<int>, kProcessSlots> processes{};  // 0 when free
static_assert(std::atomic<int>::is_always_lock_free);

bool isDotEntry(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// Removes `name` in the folder `folder`: a file, or a folder with everything in it down to
// `depth` levels. Only calls that are safe inside a signal handler; true once it is gone.
bool removeEntry(int folder, const char* name, int depth) {
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR || depth == 0) return false;
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    alignas(dirent64) char buffer[2048];
    // Entries removed while the folder is read may hide others: read again after a pass
    // that removed something, a few times at most.
    for (int pass = 0, removed = 1; removed > 0 && pass < 8; ++pass) {
        removed = 0;
        ::lseek(fd, 0, SEEK_SET);
        for (long size; (size = ::getdents64(fd, buffer, sizeof buffer)) > 0;) {
            for (long offset = 0; offset < size;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
                offset += entry->d_reclen;
                if (!isDotEntry(entry->d_name) && removeEntry(fd, entry->d_name, depth - 1)) ++removed;
            }
        }
    }
    ::close(fd);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

void removeRegistered() {
    // The workers first, so that none creates a file in a folder as it is removed.
    for (std::atomic<int>& process : processes) {
        if (const int pid = process.load(); pid > 0) ::kill(pid, SIGKILL);
    }
    for (std::atomic<int>& process : processes) {
        if (const int pid = process.load(); pid > 0) ::waitpid(pid, nullptr, 0);
    }
    for (Slot& slot : slots) {
        if (slot.state.load() == kReady) removeEntry(AT_FDCWD, slot.path, kFolderDepth);
    }
}

// Ends the program by `signal` as its default action does, leaving the terminal as it was
// and none of the registered temporary paths behind.
void endProgram(int signal) {
    if (terminalFd >= 0) ::tcsetattr(terminalFd, TCSANOW, &terminalSettings);
    removeRegistered();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

void onSignal(int signal) {
    const int savedErrno = errno;
    if (signal != SIGPIPE && ignoring.load() > 0) {
        // A step that counts as done once begun: the interrupt is dropped.
    } else if (signal != SIGPIPE && interruptedFlag == 0) {
        interruptedFlag = 1;
    } else {
        endProgram(signal);
    }
    errno = savedErrno;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    std::lock_guard<std::mutex> hold(installing);
    if (watches++ > 0) return;
    interruptedFlag = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    // One handler at a time: a signal during the clean-up of another waits for it.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &previousActions[i]);
        handled[i] = previousActions[i].sa_handler != SIG_IGN;
        if (handled[i]) ::sigaction(kSignals[i], &action, nullptr);
    }
}

InterruptWatch::~InterruptWatch() {
    std::lock_guard<std::mutex> hold(installing);
    if (--watches > 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (handled[i]) ::sigaction(kSignals[i], &previousActions[i], nullptr);
    }
}

bool InterruptWatch::interrupted() const { return interruptedFlag != 0; }

bool interruptRequested() { return watches.load() > 0 && interruptedFlag != 0; }

void noteInterrupt() { onSignal(SIGINT); }

InterruptsIgnored::InterruptsIgnored() { ++ignoring; }

InterruptsIgnored::~InterruptsIgnored() { --ignoring; }

void setTerminalToRestore(int fd, const termios* settings) {
    terminalFd = -1;
    if (!settings) return;
    terminalSettings = *settings;
    terminalFd = fd;
}

RemovedOnInterrupt::RemovedOnInterrupt(const std::string& path) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec || path.empty() || absolute.size() >= PATH_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slots[i].path, absolute.c_str(), absolute.size() + 1);
        slots[i].state.store(kReady);
        slot_ = i;
        return;
    }
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    if (slot_ >= 0) slots[slot_].state.store(kFree);
}

EndedOnInterrupt::EndedOnInterrupt(int processId) {
    for (int i = 0; i < kProcessSlots && processId > 0; ++i) {
        int expected = 0;
        if (!processes[i].compare_exchange_strong(expected, processId)) continue;
        slot_ = i;
        return;
    }
}

EndedOnInterrupt::~EndedOnInterrupt() {
    if (slot_ >= 0) processes[slot_].store(0);
}

}  // namespace pagewright
