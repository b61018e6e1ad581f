#pragma once
// What the fault tests need beyond the statement harness: an engine that brings about a
// fault at a chosen point of a run, other processes that hold a writer's lock on a
// database or rewrite a file, the real command run in a child process with limits and
// signals, its worker processes, and a small disk that fills up.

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
    std::string output;   // standard output (unless redirected) and standard error together
};

struct Command {
    std::vector<std::string> arguments;  // the program first
    std::vector<std::pair<std::string, std::string>> environment;  // added to this process's
    std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes
    bool ignoreFileSizeSignal = false;           // SIGXFSZ ignored from the start, as a shell can leave it
    std::optional<std::string> standardOutput;   // a file standard output goes to, as with "> FILE"
};

// The command started in a child process; wait() collects how it ended (at most a minute
// after the start; then it is killed and reported). The destructor waits too.
class RunningCommand {
public:
    explicit RunningCommand(const Command& command);
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    int pid() const { return pid_; }
    // Sends `signal` once the process has taken the signals sent before (a signal still
    // pending would swallow another of its kind, or be taken after this one).
    void signal(int signal);
    CommandResult wait();

private:
    int pid_ = -1;
    int output_ = -1;
    unsigned long long sent_ = 0;  // the signals sent, a bit each
    bool waited_ = false;
};

// Runs the command and waits for it.
CommandResult run(const Command& command);

// A small file system that is full after a few kilobytes, for writes that must fail with
// "No space left on device": a tmpfs in a user and mount namespace of a helper process
// (no root needed), reached through /proc/PID/root, or, where namespaces are not allowed,
// one mounted directly when this process may mount. path() is empty when neither can be
// made, and whyNot() says why.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, unsigned long bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // The disk's root, as this and every other process reach it.
    const std::string& path() const { return path_; }
    const std::string& whyNot() const { return whyNot_; }

private:
    std::string folder_;
    std::string path_;
    std::string whyNot_;
    int helper_ = -1;
    int hold_ = -1;  // the helper lives until this end of its pipe is closed
    bool mounted_ = false;
};

// Watches a folder for an entry of a name to appear in it (made there or moved there), so
// that a test can act the moment a run reaches a step, such as the journal of its moves.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Waits until `name` appears, at most `seconds`; false when it did not.
    bool waitFor(const std::string& name, int seconds);

private:
    int fd_ = -1;
};

// The files and folders directly in `folder`, by name, sorted.
std::vector<std::string> listFolder(const std::string& folder);

// The processes whose parent is `pid`, such as a run's worker processes.
std::vector<int> childProcesses(int pid);
// Whether process `pid` has ended: it is gone, or it is a zombie no one has waited for yet.
bool processEnded(int pid);

}  // namespace brackwell::testing
