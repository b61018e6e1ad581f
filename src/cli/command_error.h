#pragma once
// The ways a sub-command ends early, each with its exit status: arguments the user must
// correct (2), a run that failed or that the component reported failing (1), and a run the
// user cancelled with Ctrl-C or a signal (130, as a shell reports an interrupted command).
// The message is one line that says what is wrong and how to fix it, or what the cancel left.

#include <stdexcept>
#include <string>

namespace brackwell::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

class CommandError : public std::runtime_error {
public:
    CommandError(int exitStatus, const std::string& message) : std::runtime_error(message), exitStatus_(exitStatus) {}
    int exitStatus() const noexcept { return exitStatus_; }

private:
    int exitStatus_;
};

// Bad arguments: exit status 2.
class UsageError : public CommandError {
public:
    explicit UsageError(const std::string& message) : CommandError(kExitUsage, message) {}
};

// The work failed: exit status 1.
class RunFailure : public CommandError {
public:
    explicit RunFailure(const std::string& message) : CommandError(kExitFailure, message) {}
};

// The user cancelled the run: exit status 130.
class RunCancelled : public CommandError {
public:
    explicit RunCancelled(const std::string& message) : CommandError(kExitCancelled, message) {}
};

}  // namespace brackwell::cli
