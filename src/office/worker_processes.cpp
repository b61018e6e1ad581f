#include "office/worker_processes.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <string_view>
#include <thread>

#include "office/outcome_encoding.h"
#include "office/progress_engine.h"
#include "pagewright/interrupt.h"
#include "pagewright/warning.h"

namespace brackwell::office {

namespace {

// What a worker sends, each message its kind, its length and that many bytes.
constexpr char kWarning = 'W';  // a warning's subject and text
constexpr char kBatch = 'O';    // a batch's number and its owners' outcomes, in order
constexpr std::size_t kHeader = 1 + sizeof(std::uint64_t);
// How long the process waits for a message before it looks for an interrupt again, should
// one come just before it begins to wait.
constexpr int kPollMilliseconds = 100;

// Writes all of the bytes; false once the other end has gone.
bool sendAll(int channel, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(channel, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// A message's bytes, from its kind on; finished by send().
std::string message(char kind) { return std::string(kHeader, kind); }

bool send(int channel, std::string& bytes) {
    const std::uint64_t length = bytes.size() - kHeader;
    std::memcpy(bytes.data() + 1, &length, sizeof length);
    return sendAll(channel, bytes);
}

// The next batch number the process sends; nothing once it has sent its last.
std::optional<std::uint64_t> receiveBatch(int channel) {
    char bytes[sizeof(std::uint64_t)];
    for (std::size_t got = 0; got < sizeof bytes;) {
        const ssize_t read = ::recv(channel, bytes + got, sizeof bytes - got, 0);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return std::nullopt;
        got += static_cast<std::size_t>(read);
    }
    return ByteReader(std::string_view(bytes, sizeof bytes)).number();
}

}  // namespace

// What a worker shows the run without waking it, in memory they share: the properties its
// engines have counted (less after a rebuild), and the owner it began last, plus one (0
// while it has begun none).
struct WorkerProcesses::Board {
    std::atomic<std::int64_t> properties{0};
    std::atomic<std::uint64_t> owner{0};
};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free,
              "the board is shared by processes");

namespace {

volatile std::sig_atomic_t cancelNoted = 0;

// SIGTERM, which the process a worker works for sends to cancel it, counts in the worker as
// an interrupt does; a repeat changes nothing.
void onCancel(int) {
    if (cancelNoted != 0) return;
    cancelNoted = 1;
    pagewright::noteInterrupt();
}

// A worker, from its fork to its end. Ctrl-C and a hang-up from the terminal reach the
// whole process group, but it is the process it works for that decides: that process
// cancels it with SIGTERM, and its end ends the worker.
[[noreturn]] void runWorker(int channel, WorkerProcesses::Board& board, pid_t parent, const sigset_t& signalMask,
                            const BatchBuilder& build) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : {SIGINT, SIGHUP, SIGPIPE}) ::sigaction(signal, &ignore, nullptr);
    struct sigaction cancel {};
    cancel.sa_handler = onCancel;
    sigemptyset(&cancel.sa_mask);
    cancel.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &cancel, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &signalMask, nullptr);

    // Everything is sent from the worker's one thread.
    bool connected = true;
    auto sendMessage = [&](std::string& bytes) { connected = connected && send(channel, bytes); };
    pagewright::relayWarnings([&](const std::string& subject, const std::string& text) {
        std::string bytes = message(kWarning);
        appendText(bytes, subject);
        appendText(bytes, text);
        sendMessage(bytes);
    });
    relayProgress([&](std::ptrdiff_t properties) { board.properties += properties; });
    // A thread of its own, as a worker thread has: the calling thread's state (its open
    // database among it) is the forking process's, not the worker's.
    std::thread worker([&] {
        for (std::optional<std::uint64_t> batch; connected && (batch = receiveBatch(channel));) {
            std::vector<OwnerOutcome> outcomes = build(*batch, [&](std::size_t owner) { board.owner = owner + 1; });
            std::string bytes = message(kBatch);
            appendNumber(bytes, *batch);
            for (const OwnerOutcome& outcome : outcomes) appendOutcome(bytes, outcome);
            sendMessage(bytes);
        }
    });
    worker.join();
    ::_exit(connected ? 0 : 1);
}

std::string howItEnded(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    }
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

}  // namespace

struct WorkerProcesses::Worker {
    pid_t pid = -1;
    int channel = -1;                   // -1 once it has ended
    Board* board = nullptr;
    std::string received;               // bytes not yet read as a whole message
    std::optional<std::size_t> batch;   // the batch it is building
    bool cancelled = false;
    std::string fault;                  // what it sent that could not be read
    std::optional<pagewright::EndedOnInterrupt> endedOnInterrupt;
};

bool WorkerProcesses::available() {
    std::error_code ec;
    std::filesystem::directory_iterator threads("/proc/self/task", ec);
    return !ec && std::distance(threads, std::filesystem::directory_iterator()) == 1;
}

WorkerProcesses::WorkerProcesses(const std::vector<OwnerProperties>& owners, std::vector<OwnerBatch> batches,
                                 std::size_t count, BatchBuilder build)
    : owners_(owners), batches_(std::move(batches)), outcomes_(owners.size()) {
    if (count == 0) return;
    void* boards = ::mmap(nullptr, count * sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (boards == MAP_FAILED) return;
    boards_ = {static_cast<Board*>(boards), count};
    for (Board& board : boards_) new (&board) Board;
    // Held back until each worker has its own handlers and its id is registered here.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&blocked, signal);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const pid_t parent = ::getpid();
    for (std::size_t w = 0; w < count; ++w) {
        int channel[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) break;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            break;
        }
        if (pid == 0) {
            ::close(channel[0]);
            for (const std::unique_ptr<Worker>& other : workers_) ::close(other->channel);
            runWorker(channel[1], boards_[w], parent, previous, build);
        }
        ::close(channel[1]);
        auto worker = std::make_unique<Worker>();
        worker->pid = pid;
        worker->channel = channel[0];
        worker->board = &boards_[w];
        worker->endedOnInterrupt.emplace(pid);
        workers_.push_back(std::move(worker));
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (const std::unique_ptr<Worker>& worker : workers_) assign(*worker);
}

WorkerProcesses::~WorkerProcesses() {
    stop();
    while (anyOpen()) pump();
    if (!boards_.empty()) ::munmap(boards_.data(), boards_.size() * sizeof(Board));
}

OwnerOutcome WorkerProcesses::wait(std::size_t owner) {
    while (!outcomes_[owner] && anyOpen()) pump();
    OwnerOutcome outcome;
    if (outcomes_[owner]) {
        outcome = std::move(*outcomes_[owner]);
        outcomes_[owner].reset();
    } else if (stopped_ || pagewright::interruptRequested()) {
        outcome.cancelled = true;
    } else {
        outcome.failure = "its statement was not built" + (lastEnd_.empty() ? "" : ": " + lastEnd_);
    }
    return outcome;
}

void WorkerProcesses::stop() {
    stopped_ = true;
    for (const std::unique_ptr<Worker>& worker : workers_) cancel(*worker);
}

bool WorkerProcesses::anyOpen() const {
    for (const std::unique_ptr<Worker>& worker : workers_) {
        if (worker->channel >= 0) return true;
    }
    return false;
}

void WorkerProcesses::cancel(Worker& worker) {
    if (worker.channel < 0 || !worker.batch || worker.cancelled) return;
    ::kill(worker.pid, SIGTERM);
    worker.cancelled = true;
}

void WorkerProcesses::assign(Worker& worker) {
    if (!stopped_ && !pagewright::interruptRequested() && nextBatch_ < batches_.size()) {
        std::string number;
        appendNumber(number, nextBatch_);
        if (sendAll(worker.channel, number)) {
            worker.batch = nextBatch_++;
            return;
        }
    }
    // No more work: the worker ends once it reads this.
    ::shutdown(worker.channel, SHUT_WR);
}

void WorkerProcesses::pump() {
    if (pagewright::interruptRequested()) {
        for (const std::unique_ptr<Worker>& worker : workers_) cancel(*worker);
    }
    std::vector<pollfd> polled;
    std::vector<Worker*> polledWorkers;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        if (worker->channel < 0) continue;
        polled.push_back(pollfd{worker->channel, POLLIN, 0});
        polledWorkers.push_back(worker.get());
    }
    // An interrupt ends the wait early (EINTR), and is seen above the next time.
    const int ready = polled.empty() ? 0 : ::poll(polled.data(), polled.size(), kPollMilliseconds);
    std::int64_t properties = 0;
    for (const Board& board : boards_) properties += board.properties;
    addRelayedProgress(static_cast<std::ptrdiff_t>(properties - propertiesShown_));
    propertiesShown_ = properties;
    if (ready <= 0) return;
    for (std::size_t i = 0; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        Worker& worker = *polledWorkers[i];
        char buffer[1 << 16];
        const ssize_t read = ::read(worker.channel, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) {
            ended(worker);
            continue;
        }
        worker.received.append(buffer, static_cast<std::size_t>(read));
        std::size_t at = 0;
        while (worker.received.size() - at >= kHeader) {
            std::uint64_t length = 0;
            std::memcpy(&length, worker.received.data() + at + 1, sizeof length);
            if (worker.received.size() - at - kHeader < length) break;
            if (worker.fault.empty())
                handle(worker, worker.received[at], worker.received.substr(at + kHeader, length));
            at += kHeader + length;
        }
        worker.received.erase(0, at);
    }
}

void WorkerProcesses::handle(Worker& worker, char kind, const std::string& bytes) {
    try {
        ByteReader reader(bytes);
        if (kind == kWarning) {
            const std::string subject = reader.text();
            pagewright::warnOnce(subject, reader.text());
        } else if (kind == kBatch) {
            if (!worker.batch || reader.number() != *worker.batch)
                throw EncodingError("the outcomes of a batch it was not building");
            const OwnerBatch& batch = batches_[*worker.batch];
            std::vector<OwnerOutcome> outcomes;
            for (std::size_t i = batch.first; i < batch.last; ++i) outcomes.push_back(readOutcome(reader));
            if (!reader.atEnd()) throw EncodingError("more than its batch's outcomes");
            for (std::size_t i = batch.first; i < batch.last; ++i)
                outcomes_[i] = std::move(outcomes[i - batch.first]);
            worker.batch.reset();
            assign(worker);
        } else {
            throw EncodingError("a message of a kind it has none of");
        }
    } catch (const EncodingError& error) {
        // A worker that says what cannot be read is ended; what it held fails.
        worker.fault = std::string("sent what could not be read (") + error.what() + ")";
        ::kill(worker.pid, SIGKILL);
    }
}

void WorkerProcesses::ended(Worker& worker) {
    ::close(worker.channel);
    worker.channel = -1;
    // Its id stays this process's own until it is waited for, so that the interrupt handler
    // never ends a process of the same id started since.
    worker.endedOnInterrupt.reset();
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0 && worker.fault.empty();
    if (clean && !worker.batch) return;
    lastEnd_ = worker.fault.empty() ? howItEnded(status) : worker.fault;
    if (!worker.batch) return;
    const OwnerBatch& batch = batches_[*worker.batch];
    // The owner it began last, when that is one of this batch's.
    const std::uint64_t begun = worker.board->owner;
    const bool inBatch = begun > batch.first && begun <= batch.last;
    const OwnerProperties& building = owners_[inBatch ? static_cast<std::size_t>(begun - 1) : batch.first];
    const std::string failure = "the worker process building the statement of " +
                                (building.code.empty() ? std::string("the owner without a code")
                                                       : "owner " + building.code) +
                                " ended: " + lastEnd_;
    for (std::size_t i = batch.first; i < batch.last; ++i) {
        if (outcomes_[i]) continue;
        OwnerOutcome& lost = outcomes_[i].emplace();
        if (stopped_ || pagewright::interruptRequested()) {
            lost.cancelled = true;
        } else {
            lost.failure = failure;
        }
    }
    worker.batch.reset();
}

}  // namespace brackwell::office
