#pragma once
// The ways a sub-command ends early, each with its exit status: arguments the user must
// correct (2), a run that failed or that the component reported failing (1), and a run the
// user cancelled with Ctrl-C or a signal (130, as a shell reports an interrupted command).
// The command raises the office layer's run errors for all three.

#include "office/run_error.h"

namespace brackwell::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

using office::RunCancelled;
using office::RunError;
using office::RunFailure;
using office::UsageError;

// The exit status of a run that ended with `error`.
inline int exitStatusOf(const RunError& error) {
    switch (error.kind()) {
        case RunError::Kind::Usage: return kExitUsage;
        case RunError::Kind::Failure: return kExitFailure;
        case RunError::Kind::Cancelled: return kExitCancelled;
    }
    return kExitFailure;
}

}  // namespace brackwell::cli
