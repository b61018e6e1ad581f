#pragma once
// What the engine tells the user apart from its calls' errors: warnings about a report that
// still goes on, and failures no caller hears of. On Windows, where a windowed host has no
// standard error, each goes to the engine's log, %LOCALAPPDATA%\Pagewright\pagewright.log,
// one dated line per entry, and a failure is also shown in a task-modal box titled
// "Pagewright" (not in a process without an interactive window station, such as a service).
// On Linux there is no log: the command shows on standard error what it is told.

#include <string>

namespace pagewright {

// Appends "YYYY-MM-DD hh:mm:ss " and `text` on one line to the engine's log; on Linux, and
// when the log cannot be written, nothing.
void writeEngineLog(const std::string& text);

// The log's path; empty on Linux.
std::string engineLogPath();

// A failure that no caller can be told of, such as an export written as the engine is
// released: "Pagewright: " and `text` on standard error, and on Windows the log and the box.
void reportUnraisedFailure(const std::string& text);

// A failure that is raised to the caller as well, such as a print job refused: on Windows
// also the log and the box, since a windowed host may not show what it is raised; on Linux
// nothing more.
void reportRaisedFailure(const std::string& text);

}  // namespace pagewright
