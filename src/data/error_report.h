#pragma once
// Reports a trapped failure: a message box titled with the context label, and the same
// message appended to the monthly error log in the data folder.

#include <string>

#include "core/error.h"

namespace brackwell {

// The source text whose errors are shown without their number and description.
inline constexpr const char* kForeignEngineSource = "Microsoft JET Database Engine";

// Reports `pending`, the failure the calling handler trapped.
void ReportError(const std::string& sContext, const Error& pending);
// Appends one stamped entry to the log; every failure is swallowed.
void WriteErrorLog(const std::string& sMessage);

// The log file for the present month: sAppPath + "/err" + month stamp + ".log".
std::string errorLogPath();

}  // namespace brackwell
