#pragma once
// Owners' statements built by worker processes rather than threads, for files drawn by a
// library that serialises threads (cairo shares its fonts among all threads behind locks;
// processes share nothing). Each worker is this process forked, while it has no thread but
// the calling one, so that it starts with the run's settings, database and printing moment
// and pays no start-up of its own; it builds the batches of owners it is given one at a
// time, on a thread of its own (with a worker thread's fresh state), and sends back each
// batch's outcomes and the warnings of its engines; in memory they share, it shows how many
// properties its engines have counted and the owner it is building.
//
// A worker that ends before its batch is back fails the batch's owners, naming the owner it
// was building. An interrupt of this process cancels every worker; a second one, or the end
// of this process by any means, ends them.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "office/owner_runner.h"

namespace brackwell::office {

// Owners next to one another, built by one run of the component.
struct OwnerBatch {
    std::size_t first = 0;
    std::size_t last = 0;  // one past
};

// Builds batch `batch` in a worker, calling `begun(i)` as owner i's statement begins.
using BatchBuilder =
    std::function<std::vector<OwnerOutcome>(std::size_t batch, const std::function<void(std::size_t owner)>& begun)>;

class WorkerProcesses {
public:
    // Whether workers may be forked: this process runs no thread but the calling one, so
    // that no lock another thread holds is copied into them.
    static bool available();

    // Starts up to `count` workers that share out `batches` of `owners`; fewer when the
    // system refuses more, none at all when it refuses the first (started() says).
    WorkerProcesses(const std::vector<OwnerProperties>& owners, std::vector<OwnerBatch> batches, std::size_t count,
                    BatchBuilder build);
    // Stops, and waits until every worker has ended.
    ~WorkerProcesses();
    WorkerProcesses(const WorkerProcesses&) = delete;
    WorkerProcesses& operator=(const WorkerProcesses&) = delete;

    std::size_t started() const { return workers_.size(); }

    // Owner i's outcome, once its batch is back: cancelled when no worker will build it
    // after an interrupt or a stop, failed when the worker building it ended.
    OwnerOutcome wait(std::size_t owner);
    // No more batches are begun, and those being built are cancelled.
    void stop();

    struct Worker;
    struct Board;

private:
    // Reads what the workers sent, waiting a little for it.
    void pump();
    void handle(Worker& worker, char kind, const std::string& message);
    // Gives the worker the next batch, or tells it there is none.
    void assign(Worker& worker);
    // The worker's channel closed: it has ended. Waits for it and fails what it held.
    void ended(Worker& worker);
    void cancel(Worker& worker);
    bool anyOpen() const;

    const std::vector<OwnerProperties>& owners_;
    std::vector<OwnerBatch> batches_;
    std::span<Board> boards_;  // one a worker, shared with them
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::optional<OwnerOutcome>> outcomes_;
    std::size_t nextBatch_ = 0;
    bool stopped_ = false;
    std::string lastEnd_;  // how the last worker that held a batch ended, for owners left unbuilt
    std::int64_t propertiesShown_ = 0;  // of the workers' boards, passed on to the progress line
};

}  // namespace brackwell::office
