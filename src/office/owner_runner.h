#pragma once
// Statements owner by owner: each owner's selected properties become a statement of their
// own, built by workers that each have their own component object, database connection,
// account cache and report engine (the component keeps its module state per thread). The
// workers are threads, or processes for drawn files (worker_processes.h). The outcomes come
// back on the calling thread in owner order, whatever the number of workers, so that what
// the command shows and writes never depends on it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "component/engine_factory.h"
#include "office/message_box_watch.h"
#include "office/owner_summary.h"
#include "office/owners.h"
#include "office/progress_engine.h"
#include "office/statement_host.h"
#include "office/statement_lines.h"

namespace pagewright {
class Engine;
}

namespace brackwell::office {

// What one owner's statement gave.
struct OwnerOutcome {
    std::vector<ShownBox> boxes;  // the component's message boxes, in the order it showed them
    std::string failure;          // what the error that ended the run said; empty when none
    bool cancelled = false;       // the user interrupted the run while it was built
    int pages = 0;
    std::vector<PropertyStatement> statement;    // when the job reads the statement back
    std::shared_ptr<pagewright::Engine> engine;  // when the job keeps the engine

    bool failed() const { return !boxes.empty() || !failure.empty(); }
};

struct OwnerJob {
    // The period, its texts, the groups and the layout; the selection is each owner's.
    StatementRequest request;
    // The options of owner i's engine (its destination and output file).
    std::function<EngineOptions(std::size_t)> engineOptions;
    bool readStatement = false;
    bool keepEngine = false;
    // One run of the component an owner rather than one for many: what ends or spoils a
    // run then belongs to that owner alone, and the owners after it are still built.
    bool ownerByOwner = false;
    // When given, the owners it covers get their summary after their last property, in
    // their engine, before its export is written.
    const OwnerSummaries* summaries = nullptr;
    // Runs on the worker after a build that failed in no way, such as to write a file
    // from the statement read back; what it raises fails the owner's outcome.
    std::function<void(std::size_t, OwnerOutcome&)> afterBuild;
    // The engines draw files (PDF, PNG), whose drawing library makes threads wait for one
    // another: several workers are then processes, where this process can fork them (it
    // runs no other thread). Not with keepEngine, whose engines stay where they are built.
    bool drawsFiles = false;

    // A job that keeps each statement in memory and reads it back, writing nothing.
    static OwnerJob readBack(const StatementRequest& request);
};

// `jobs` workers (at least one, at most one an owner) build the owners' statements, all
// with this moment as the time they were printed; each outcome goes to `take` on this
// thread, in owner order. No more owners are begun once
// `take` returns false or the user interrupts. Returns how many outcomes were taken. The
// files the workers write are not synced one by one: whoever keeps them syncs them
// (pagewright::syncFileSystem) before moving them into place; nor is their folder proven
// writable as each engine starts, since it is the host's own, made for the run.
std::size_t runOwners(const std::vector<OwnerProperties>& owners, const OwnerJob& job, unsigned jobs,
                      const std::function<bool(std::size_t index, OwnerOutcome& outcome)>& take);

// The number of workers --jobs gives by default: one a processor.
unsigned defaultJobs();

// Watches a run of owners' statements from the calling thread: shows the progress line,
// shows each outcome's message boxes on standard error as they come in owner order (a box
// seen before is only counted), and tells how the run ended. With `keepGoing` an owner's
// failure is noted and the run goes on. Make it after the report engine is registered.
class OwnerRunChecks {
public:
    // `countOwners`: the progress line and the cancel message count owners besides
    // properties, for a run whose owners each get files of their own.
    OwnerRunChecks(const std::vector<OwnerProperties>& owners, std::string nothingWritten, bool countOwners = false,
                   bool keepGoing = false);

    // Shows the outcome's boxes; false when it ends the run (a cancel, or a failure unless
    // the run keeps going).
    bool take(std::size_t index, const OwnerOutcome& outcome);
    // Raises what ended the run, if anything did, with how far it got and
    // `nothingWritten` (such as "nothing was written"): a RunCancelled for a cancel, a
    // RunFailure for a failure.
    void finish(std::size_t taken) const;

    // The owners that failed in a run that kept going, with why, in owner order.
    struct Failed {
        std::size_t index;
        std::string reason;
    };
    const std::vector<Failed>& failed() const { return failed_; }
    // One line an owner that failed, for standard error.
    std::string failedList() const;

private:
    static std::size_t propertiesOf(const std::vector<OwnerProperties>& owners);

    const std::vector<OwnerProperties>& owners_;
    std::string nothingWritten_;
    bool countOwners_;
    std::size_t totalProperties_;
    ProgressDisplay progress_;
    MessageBoxWatch shown_{MessageBoxWatch::Mode::Show};
    std::uintmax_t logSizeBefore_ = errorLogSize();
    std::size_t stoppedAt_ = 0;
    bool cancelled_ = false;
    std::string failure_;
    bool keepGoing_;
    std::vector<Failed> failed_;
};

}  // namespace brackwell::office
