#pragma once
// What the fault tests need beyond the statement harness: an engine that brings about a
// fault at a chosen point of a run, other processes that hold a writer's lock on a
// database or rewrite a file, and the real command run in a child process with limits.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "component/engine_factory.h"

namespace brackwell::testing {

// Puts, for its lifetime, a fault in front of the engines that the registered creator (the
// statement harness's recording engines) makes: `fault` is called with the count of headers
// emitted so far, right after each "Header" the engine emits. Whatever the fault throws
// becomes the failure of that engine call.
class FaultingEngineScope {
public:
    explicit FaultingEngineScope(std::function<void(int headers)> fault);
    ~FaultingEngineScope();
    FaultingEngineScope(const FaultingEngineScope&) = delete;
    FaultingEngineScope& operator=(const FaultingEngineScope&) = delete;

private:
    EngineCreator previous_;
};

// Another process, the sqlite3 shell, holding an exclusive lock on a database file as a
// writer in the middle of its transaction does, for `seconds`; it writes nothing. The
// constructor returns once the lock is held; the destructor waits for the process.
class WriterLock {
public:
    WriterLock(const std::string& database, double seconds);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    int pid_ = -1;
};

// Replaces a file's content from another process, in place (truncated and written), the
// way a program without atomic writes changes it; no content removes the file.
void rewriteFromAnotherProcess(const std::string& path, const std::optional<std::string>& content);

struct CommandResult {
    int exitCode = -1;    // when the process exited
    int signal = 0;       // when a signal ended it
    std::string output;   // standard output and standard error together
};

struct Command {
    std::vector<std::string> arguments;  // the program first
    std::vector<std::pair<std::string, std::string>> environment;  // added to this process's
    std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes
    bool ignoreFileSizeSignal = false;           // SIGXFSZ ignored from the start, as a shell can leave it
};

// Runs the command and waits for it (at most a minute; then it is killed and reported).
CommandResult run(const Command& command);

// The files and folders directly in `folder`, by name, sorted.
std::vector<std::string> listFolder(const std::string& folder);

}  // namespace brackwell::testing
