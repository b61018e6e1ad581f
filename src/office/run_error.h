#pragma once
// The ways an office run ends early: a request the caller must correct (an unknown layout,
// a folder that cannot be written), a run that failed or that the component reported
// failing, and a run the user cancelled. The message is one line that says what is wrong
// and how to fix it, or what the cancel left.

#include <stdexcept>
#include <string>

namespace brackwell::office {

class RunError : public std::runtime_error {
public:
    enum class Kind { Usage, Failure, Cancelled };

    RunError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// A request to correct before running again.
class UsageError : public RunError {
public:
    explicit UsageError(const std::string& message) : RunError(Kind::Usage, message) {}
};

// The work failed.
class RunFailure : public RunError {
public:
    explicit RunFailure(const std::string& message) : RunError(Kind::Failure, message) {}
};

// The user cancelled the run.
class RunCancelled : public RunError {
public:
    explicit RunCancelled(const std::string& message) : RunError(Kind::Cancelled, message) {}
};

}  // namespace brackwell::office
