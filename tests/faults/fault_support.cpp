/*
 * Brings about faults around a statement run: an engine wrapper that calls back after headers,
 * forked helper processes, and readers of /proc and inotify that tell how far another process has
 * got. The process helpers share one pattern: what the child needs is built before fork(), the
 * child leaves through exec or _exit, and the parent learns the outcome from a pipe, a marker file
 * or the wait status. Constructors that depend on a child's progress block until it reports or
 * ends, and destructors reap what was started. In RunningCommand, signals go out first, then
 * wait() drains the output and collects the status.
 */
#include "faults/fault_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace brackwell::testing {

namespace {

// Hands every call to the engine it fronts, and calls the fault after each header.
class FaultingEngine : public Report {
public:
    FaultingEngine(std::shared_ptr<Report> engine, std::function<void(int)> fault)
        : engine_(std::move(engine)), fault_(std::move(fault)) {
        // Callers subscribe to this wrapper, not to the engine behind it, so the engine's button
        // event is raised again here. The callback holds a raw this; the destructor replaces it
        // because engine_ is shared and may outlive the wrapper.
        engine_->subscribePrintToPrinterButton([this] { raisePrintToPrinterButton(); });
    }
    ~FaultingEngine() override { engine_->subscribePrintToPrinterButton(nullptr); }

    bool Cancelled() override { return engine_->Cancelled(); }
    void LoadLayout(const std::string& path) override { engine_->LoadLayout(path); }
    ReportSection& Section(const std::string& name) override { return engine_->Section(name); }
    void Destination(std::int32_t code) override { engine_->Destination(code); }
    std::int32_t Destination() override { return engine_->Destination(); }
    void PrintSection(const std::string& name) override {
        engine_->PrintSection(name);
        // The engine prints first, so a header whose printing throws is not counted. The count
        // starts at 1 for the first header, and an exception from fault_ leaves through this call
        // as if the engine had thrown it.
        if (name == "Header") fault_(++headers_);
    }
    void Show() override { engine_->Show(); }
    void NewPage() override { engine_->NewPage(); }
    bool Finished() override { return engine_->Finished(); }

private:
    std::shared_ptr<Report> engine_;
    std::function<void(int)> fault_;
    int headers_ = 0;
};

// Reads what the child writes until it closes its end.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal handled during the read is no end of input, so the read is repeated. End of
        // file (0) comes only when every copy of the write end is closed, including those
        // inherited by the child's own children; another error also ends the loop and keeps the
        // text read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The pointers refer into the strings of `arguments`, which must stay alive and unchanged until
// exec. The closing null pointer is how exec finds the end of the list.
std::vector<char*> argv(const std::vector<std::string>& arguments) {
    std::vector<char*> list;
    for (const std::string& argument : arguments) list.push_back(const_cast<char*>(argument.c_str()));
    list.push_back(nullptr);
    return list;
}

}  // namespace

FaultingEngineScope::FaultingEngineScope(std::function<void(int)> fault) {
    // This call is made for its return value, the creator registered until now. The second call
    // then registers a lambda holding its own copies of that creator and of the fault, so engines
    // it makes do not refer to this scope object.
    previous_ = registerEngine(kEngineProgId, nullptr);
    registerEngine(kEngineProgId, [creator = previous_, fault](const EngineOptions& options) -> std::shared_ptr<Report> {
        return std::make_shared<FaultingEngine>(creator(options), fault);
    });
}

FaultingEngineScope::~FaultingEngineScope() { registerEngine(kEngineProgId, previous_); }

WriterLock::WriterLock(const std::string& database, double seconds) {
    // The shell's own output to a pipe is held back until it ends, so it tells that it holds
    // the lock by making a file.
    const std::string marker =
        (std::filesystem::temp_directory_path() / ("brackwell-writer-" + std::to_string(::getpid()))).string();
    // A marker left from earlier would end the wait below before the lock is held. The name
    // depends only on this process's id, so two locks being taken at the same time in one process
    // would share it.
    std::filesystem::remove(marker);
    // The shell runs these in order, and -bail stops it at the first error: if BEGIN EXCLUSIVE
    // fails, the marker is never made and the shell ends. The sleep keeps the transaction open, so
    // 2.5 seconds becomes ".shell sleep 2.500000" before the ROLLBACK.
    const std::vector<std::string> arguments = {"sqlite3", "-bail", database, "BEGIN EXCLUSIVE;", ".shell touch " + marker,
                                                ".shell sleep " + std::to_string(seconds), "ROLLBACK;"};
    pid_ = ::fork();
    if (pid_ == 0) {
        auto list = argv(arguments);
        ::execvp("sqlite3", list.data());
        _exit(127);
    }
    int status = 0;
    while (!std::filesystem::exists(marker)) {
        // WNOHANG only looks whether the shell has ended, so the loop can go on checking for the
        // marker. An end before the marker means no lock, whether the database was busy or exec
        // failed with 127.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the writer (sqlite3 shell) could not take the lock on " + database);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::filesystem::remove(marker);
}

WriterLock::~WriterLock() {
    int status = 0;
    // The shell is not killed: this blocks until its sleep and ROLLBACK are over, which can take
    // the rest of `seconds`.
    while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

void rewriteFromAnotherProcess(const std::string& path, const std::optional<std::string>& content) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The exit code is the only report to the parent. Removing a file that does not exist
        // gives 1 and so makes the parent throw.
        if (!content) _exit(::unlink(path.c_str()) == 0 ? 0 : 1);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(1);
        const bool written = ::write(fd, content->data(), content->size()) == static_cast<ssize_t>(content->size());
        _exit(written && ::close(fd) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code, so WIFEXITED is checked before the code is read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the other process could not write " + path);
}

RunningCommand::RunningCommand(const Command& command) {
    int out[2];
    // Both ends close at exec, while the copies dup2 makes on descriptors 1 and 2 stay open. The
    // command therefore holds the pipe only as its output, and the pipe ends when those copies are
    // closed.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the command");
    auto list = argv(command.arguments);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Standard error goes to the pipe in either case; a redirect moves only standard output to
        // the file. 126 reports a file that could not be opened, 127 below a program that could
        // not be executed.
        int standardOutput = out[1];
        if (command.standardOutput) standardOutput = ::open(command.standardOutput->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (standardOutput < 0) _exit(126);
        ::dup2(standardOutput, STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
        for (const auto& [name, value] : command.environment) ::setenv(name.c_str(), value.c_str(), 1);
        ::signal(SIGXFSZ, command.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
        // As a shell starts a command in the foreground, whatever this process was started with.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
        // The mask of blocked signals survives exec as ignored signals do. An inherited block
        // would leave a signal sent by signal() pending instead of letting it reach the command.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The limit also survives exec. A write beyond it fails with EFBIG when SIGXFSZ is
        // ignored; with the default action the signal ends the process.
        if (command.fileSizeLimit) {
            const rlimit limit{*command.fileSizeLimit, *command.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(list[0], list.data());
        _exit(127);
    }
    ::close(out[1]);
    // The parent's write end had to be closed first, or readAll() in wait() would never see the
    // end of the output.
    output_ = out[0];
    // A constructor that throws gets no destructor call, so the read end is closed here.
    if (pid_ < 0) {
        ::close(output_);
        throw std::runtime_error("cannot start the command");
    }
}

RunningCommand::~RunningCommand() {
    if (!waited_) wait();
}

void RunningCommand::signal(int signal) {
    // A signal shows in the process's pending set (its "SigPnd" and "ShdPnd" lines) from
    // the moment it is sent until the process takes it. Waiting for every signal sent
    // before to be taken keeps them in order: pending ones are taken lowest number first.
    const auto pending = [this] {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        unsigned long long mask = 0;
        for (std::string line; std::getline(status, line);) {
            // The seven characters of the label are cut off and the rest is read as hexadecimal,
            // with bit N-1 standing for signal N: a pending SIGINT (2) gives 0x2, SIGTERM (15)
            // gives 0x4000. If the status file cannot be opened, the mask is 0 and nothing is
            // waited for.
            if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) mask |= std::stoull(line.substr(7), nullptr, 16);
        }
        return mask;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Only signals sent through this object count. After ten seconds the next one is sent even if
    // an earlier one is still pending.
    while ((pending() & sent_) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sent_ |= 1ULL << (signal - 1);
    ::kill(pid_, signal);
}

CommandResult RunningCommand::wait() {
    waited_ = true;
    CommandResult result;
    bool done = false;
    std::mutex lock;
    std::condition_variable finished;
    // The minute runs from the call to wait(). Killing the process normally closes its output,
    // which lets the read below finish; the result then shows signal 9. The predicate covers
    // `done` being set before the watchdog starts waiting.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!finished.wait_for(hold, std::chrono::minutes(1), [&] { return done; })) ::kill(pid_, SIGKILL);
    });
    // The output is drained before waitpid, because a command that fills the pipe would block on
    // its write and never exit.
    result.output = readAll(output_);
    ::close(output_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    finished.notify_one();
    // The thread refers to locals of this function, so it must have ended before they go.
    watchdog.join();
    // Only one of the two applies: a command ended by SIGTERM keeps exitCode -1 and gets signal
    // 15.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

CommandResult run(const Command& command) { return RunningCommand(command).wait(); }

SmallDisk::SmallDisk(const std::string& folder, unsigned long bytes) : folder_(folder) {
    const std::string options = "size=" + std::to_string(bytes);
    // A map line is "inside outside count": for user 1000 it is "0 1000 1", which makes that user
    // root inside the new namespace. The ids are read before the fork, as the helper has no mapped
    // id between unshare and the writing of the maps.
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
    int ready[2];
    int hold[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the disk");
    helper_ = ::fork();
    if (helper_ == 0) {
        // Only system calls here: the parent may have had threads.
        ::close(ready[0]);
        ::close(hold[1]);
        const auto put = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return written;
        };
        int error = 0;
        // The order matters: an unprivileged process must deny setgroups before it may write
        // gid_map, and the mount needs the rights the new namespaces give. Making the mount tree
        // private first keeps the tmpfs from spreading to other namespaces.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", uidMap) || !put("/proc/self/gid_map", gidMap) ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error = errno;
        }
        if (::write(ready[1], &error, sizeof error) != sizeof error) _exit(1);
        char byte;
        // With the disk mounted, the helper blocks here to keep its namespace alive. Nothing is
        // ever written to this pipe; the read returns 0 when the parent closes hold_. After a
        // failure it exits at once.
        while (error == 0 && ::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    // This value stands when the fork failed or the helper ended without reporting.
    int error = ECHILD;
    const bool told = helper_ > 0 && ::read(ready[0], &error, sizeof error) == sizeof error;
    ::close(ready[0]);
    if (told && error == 0) {
        // The folder is appended as it is, so it has to be an absolute path: helper 4242 and
        // /tmp/disk give /proc/4242/root/tmp/disk.
        path_ = "/proc/" + std::to_string(helper_) + "/root" + folder_;
        return;
    }
    // The reason is kept even if the direct mount below succeeds, so an empty path_, not a filled
    // whyNot_, tells that there is no disk.
    whyNot_ = std::string("no tmpfs in a user namespace (") + std::strerror(error) + ")";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
        mounted_ = true;
        path_ = folder_;
        return;
    }
    whyNot_ += std::string(", nor mounted here (") + std::strerror(errno) + "; that needs root)";
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the disk out of the folder tree even while files on it are still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    ::close(hold_);
    int status = 0;
    // hold_ must be closed before this wait, since the helper exits only when its read ends.
    while (helper_ > 0 && ::waitpid(helper_, &status, 0) < 0 && errno == EINTR) {
    }
}

// Watching starts here, so entries that appear between construction and waitFor() are queued and
// still found. Entries already in the folder raise no event.
FolderWatch::FolderWatch(const std::string& folder) : fd_(::inotify_init1(IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        throw std::runtime_error("cannot watch " + folder + ": " + std::strerror(errno));
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

// Names that do not match are consumed, so waits for several names on one watch must follow the
// order in which they appear.
bool FolderWatch::waitFor(const std::string& name, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd_, POLLIN, 0};
        // Polling in slices of 100 ms lets the loop check the deadline while no event arrives.
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t size = ::read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) return true;
            // Events vary in length: `len` counts the name with its padding bytes, so the next
            // event starts after the fixed part plus `len`.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order; sorting lets callers compare the result with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The fields of /proc/PID/stat after the program's name (which may hold anything, and
// ends at the last ')'): the state first, then the parent's id. Empty once it is gone.
std::vector<std::string> statFields(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // For "42 (a) b) S 7 1" the last ')' leaves " S 7 1", which gives the fields "S" and "7".
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return {};
    std::istringstream rest(text.substr(end + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field && fields.size() < 2;) fields.push_back(field);
    return fields;
}

}  // namespace

std::vector<int> childProcesses(int pid) {
    std::vector<int> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::vector<std::string> fields = statFields(name);
        // A process can end between the listing and this read; its fields are then empty and it is
        // skipped. Only direct children match, not grandchildren.
        if (fields.size() == 2 && fields[1] == std::to_string(pid)) children.push_back(std::stoi(name));
    }
    return children;
}

bool processEnded(int pid) {
    const std::vector<std::string> fields = statFields(std::to_string(pid));
    // The empty case comes first because fields[0] needs an element. Z marks a zombie and X a dead
    // process.
    return fields.empty() || fields[0] == "Z" || fields[0] == "X";
}

}  // namespace brackwell::testing
