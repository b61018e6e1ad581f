#pragma once
// Interrupts while a report engine or a host's run exists: Ctrl-C (SIGINT), SIGTERM and
// SIGHUP. The first asks the run to stop adding to the report (the engine reports it as
// cancelled and writes nothing); a second ends the program as the signal normally does,
// after putting back the terminal settings the preview changed and removing the temporary
// files and folders registered below, once the worker processes registered below have
// ended. A broken pipe (SIGPIPE), which ends the program at once as before, does the same.
// On Windows the console's Ctrl-C and Ctrl-Break count, where the host has a console.

struct termios;

#include <string>

namespace pagewright {

// Watches for interrupts while at least one watch is alive: the first watch installs the
// handlers and starts uninterrupted, the last one puts the previous handlers back. A
// signal the program was started with ignored (nohup, a background job) stays ignored.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool interrupted() const;
};

// True once an interrupt arrived while a watch is alive; false while none is.
bool interruptRequested();

// An interrupt that arrived as a key (the preview reads Ctrl-C itself): counts as a
// Ctrl-C would.
void noteInterrupt();

// While one lives, Ctrl-C, SIGTERM and SIGHUP neither cancel the run nor end the program:
// for a step that, once begun, is finished and then counts as done, such as moving a run's
// files into place once the record of the moves is written. Those that arrive meanwhile are
// dropped.
class InterruptsIgnored {
public:
    InterruptsIgnored();
    ~InterruptsIgnored();
    InterruptsIgnored(const InterruptsIgnored&) = delete;
    InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;
};

// The terminal settings to put back on `fd` before a second interrupt ends the program;
// nullptr forgets them.
void setTerminalToRestore(int fd, const termios* settings);

// A temporary file, or a folder of temporary files, of this process's own making, removed
// (with everything in it) when an interrupt ends the program, for as long as this object
// lives. Removing it in the ordinary course stays with its owner.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(const std::string& path);
    ~RemovedOnInterrupt();
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

private:
    int slot_ = -1;
};

// A process this one started to work for it, ended (and waited for) before the temporary
// paths are removed when an interrupt ends the program, for as long as this object lives:
// none writes on into them or outlives the program. Ending it in the ordinary course stays
// with its owner.
class EndedOnInterrupt {
public:
    explicit EndedOnInterrupt(int processId);
    ~EndedOnInterrupt();
    EndedOnInterrupt(const EndedOnInterrupt&) = delete;
    EndedOnInterrupt& operator=(const EndedOnInterrupt&) = delete;

private:
    int slot_ = -1;
};

}  // namespace pagewright
