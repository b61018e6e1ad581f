#pragma once
// Ctrl-C while a report engine exists: the first interrupt asks the run to stop adding to
// the report (the engine reports it as cancelled); a second ends the program as an
// interrupt normally does, after putting back the terminal settings the preview changed.
// On Windows the console's Ctrl-C and Ctrl-Break count, where the host has a console.

struct termios;

namespace pagewright {

// Watches for interrupts while at least one watch is alive: the first watch installs the
// handler and starts uninterrupted, the last one puts the previous handler back.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool interrupted() const;
};

// An interrupt that arrived as a key (the preview reads Ctrl-C itself): counts as a
// Ctrl-C would.
void noteInterrupt();

// The terminal settings to put back on `fd` before a second interrupt ends the program;
// nullptr forgets them.
void setTerminalToRestore(int fd, const termios* settings);

}  // namespace pagewright
