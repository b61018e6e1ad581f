#include "office/owner_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "component/clsReport.h"
#include "core/error.h"
#include "data/error_report.h"
#include "data/query_helpers.h"
#include "office/error_text.h"
#include "office/owner_split_report.h"
#include "office/run_error.h"
#include "office/terminal_text.h"
#include "office/worker_processes.h"
#include "pagewright/atomic_file.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/memory.h"

namespace brackwell::office {

namespace {

// The fewest properties a batch is given towards the end of a run, unless batches are
// smaller from the start.
constexpr std::size_t kLeastBatch = 16;

// Batches of owners for `workers` workers, given out in order: a quarter of a worker's share
// of the properties each at first, so that each run of the component serves many owners,
// then a share of what is left (a worker's share of it, halved) down to kLeastBatch, so
// that the workers finish at about the same time. With `ownerByOwner`, an owner a batch.
std::vector<OwnerBatch> batchesOf(const std::vector<OwnerProperties>& owners, std::size_t workers, bool ownerByOwner) {
    std::size_t left = 0;
    for (const OwnerProperties& owner : owners) left += owner.properties.size();
    const std::size_t most = (left + workers * 4 - 1) / (workers * 4);
    std::vector<OwnerBatch> batches;
    std::size_t inBatch = 0;
    std::size_t size = 0;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (batches.empty() || inBatch >= size) {
            batches.push_back({i, i});
            inBatch = 0;
            size = ownerByOwner ? 0 : std::min(most, std::max(left / (workers * 2), kLeastBatch));
        }
        batches.back().last = i + 1;
        inBatch += owners[i].properties.size();
        left -= owners[i].properties.size();
    }
    return batches;
}

// Puts back the thread's engine creator it replaced.
class ThreadEngine {
public:
    explicit ThreadEngine(EngineCreator creator) : previous_(registerEngineOnThread(kEngineProgId, std::move(creator))) {}
    ~ThreadEngine() { registerEngineOnThread(kEngineProgId, std::move(previous_)); }
    ThreadEngine(const ThreadEngine&) = delete;
    ThreadEngine& operator=(const ThreadEngine&) = delete;

private:
    EngineCreator previous_;
};

// One run of the component over a batch's owners, each owner's statement into an engine
// of its own; the outcome of every owner of the batch, in order.
std::vector<OwnerOutcome> buildBatch(const OwnerJob& job, const std::vector<OwnerProperties>& owners, OwnerBatch batch,
                                     const EngineCreator& engines, const pagewright::InterruptWatch& interrupts) {
    const std::size_t count = batch.last - batch.first;
    std::vector<OwnerOutcome> outcomes(count);
    std::vector<bool> built(count, false);
    // The boxes shown before each owner's statement began; those before the first owner's
    // (opening the database, loading the accounts) count as the first owner's.
    std::vector<std::size_t> boxesBefore(count + 1, 0);
    std::size_t begun = batch.first;
    MessageBoxWatch boxes(MessageBoxWatch::Mode::Keep, job.request.notices);
    auto stillClean = [&] { return boxes.count() == 0 && !interrupts.interrupted(); };

    OwnerSplitReport::Owners split;
    std::vector<std::string> selection;
    for (std::size_t i = batch.first; i < batch.last; ++i) {
        for (const std::string& property : owners[i].properties) {
            split.ofProperty[property] = i;
            selection.push_back(property);
        }
    }
    split.first = batch.first;
    std::shared_ptr<pagewright::Engine> engine;
    split.begin = [&](std::size_t i) {
        begun = i;
        if (i > batch.first) boxesBefore[i - batch.first] = boxes.count();
        setEngineOptions(job.engineOptions(i));
        if (!engines) throw Error(errors::kCannotCreateObject, kComponentSource, "no report engine is registered");
        std::shared_ptr<Report> report = engines(engineOptions());
        engine = pagewright::latestEngine();
        return report;
    };
    split.end = [&](std::size_t i, Report&) {
        OwnerOutcome& outcome = outcomes[i - batch.first];
        built[i - batch.first] = true;
        std::shared_ptr<pagewright::Engine> ended = std::move(engine);
        if (!ended) return;
        const bool summary = job.summaries && job.summaries->covers(owners[i]);
        if (job.readStatement || summary)
            outcome.statement = readStatement(*ended, platform::locale().decimalSeparator);
        if (summary && stillClean()) {
            appendOwnerSummary(*ended, ownerFigures(owners[i].code, outcome.statement),
                               job.summaries->paidTo(i));
        }
        // The export is written now, while the run still holds the engine, so that a
        // failure to write it is told.
        if (stillClean()) ended->flush();
        outcome.pages = ended->pageCount();
        if (!job.readStatement) outcome.statement.clear();
        if (job.keepEngine) outcome.engine = ended;
        if (job.afterBuild && stillClean()) job.afterBuild(i, outcome);
    };
    auto splitter = std::make_shared<OwnerSplitReport>(std::move(split));

    std::string failure;
    try {
        ThreadEngine front([splitter](const EngineOptions&) { return splitter; });
        StatementRequest request = job.request;
        request.selection = SqlList(selection);
        clsReport report;
        setParameters(report, request);
        report.PrintReport(request.layout);
        splitter->finish();
    } catch (const Error& error) {
        failure = errorText(error);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    boxesBefore[count] = boxes.count();
    for (std::size_t k = begun - batch.first + 1; k < count; ++k) boxesBefore[k] = boxes.count();
    for (std::size_t k = 0; k < count; ++k) {
        OwnerOutcome& outcome = outcomes[k];
        outcome.boxes.assign(boxes.boxes().begin() + static_cast<std::ptrdiff_t>(boxesBefore[k]),
                             boxes.boxes().begin() + static_cast<std::ptrdiff_t>(boxesBefore[k + 1]));
        // What ended the run belongs to the owner it was building; the owners after it
        // were not built.
        const bool stoppedHere = batch.first + k == begun && (!failure.empty() || interrupts.interrupted());
        if (stoppedHere) {
            outcome.failure = failure;
            outcome.cancelled = interrupts.interrupted();
        } else if (!built[k] || batch.first + k > begun) {
            outcome.cancelled = interrupts.interrupted();
            if (!outcome.cancelled) outcome.failure = failure.empty() ? "its statement was not built" : failure;
        }
    }
    return outcomes;
}

// Hands each owner's outcome, as `next` gives it, to `take` in owner order, until `take`
// returns false or an owner was cancelled. Returns how many were taken.
std::size_t takeInOrder(std::size_t count, const std::function<OwnerOutcome(std::size_t)>& next,
                        const std::function<bool(std::size_t, OwnerOutcome&)>& take) {
    for (std::size_t taken = 0; taken < count; ++taken) {
        OwnerOutcome outcome = next(taken);
        if (!take(taken, outcome) || outcome.cancelled) return taken + 1;
    }
    return count;
}

}  // namespace

OwnerJob OwnerJob::readBack(const StatementRequest& request) {
    OwnerJob job;
    job.request = request;
    job.readStatement = true;
    job.engineOptions = [](std::size_t) {
        EngineOptions options;
        options.destination = pagewright::destination::kMemory;
        return options;
    };
    return job;
}

unsigned defaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

std::size_t runOwners(const std::vector<OwnerProperties>& owners, const OwnerJob& job, unsigned jobs,
                      const std::function<bool(std::size_t, OwnerOutcome&)>& take) {
    // Held for the whole run, so that an interrupt between two owners' engines is kept.
    pagewright::InterruptWatch interrupts;
    // Every worker reads numbers and dates as this thread does, and every report says it
    // was printed at the same moment.
    const platform::Locale locale = platform::locale();
    const double printedAt = platform::now();

    platform::keepFreedMemory();
    const EngineCreator engines = registeredEngine(kEngineProgId);
    const std::size_t workerCount = std::min<std::size_t>(std::max(1u, jobs), std::max<std::size_t>(1, owners.size()));
    const std::vector<OwnerBatch> batches = batchesOf(owners, workerCount, job.ownerByOwner);
    // What every worker thread sets before it builds, whichever process it runs in.
    auto prepareWorkerThread = [&] {
        platform::setLocale(locale);
        pagewright::setPrintMoment(printedAt);
        pagewright::setSyncOnCommit(false);
        pagewright::setProbeOutputOnLoad(false);
    };

    if (job.drawsFiles && !job.keepEngine && workerCount > 1 && WorkerProcesses::available()) {
        WorkerProcesses workers(owners, batches, workerCount,
                                [&](std::size_t b, const std::function<void(std::size_t)>& begun) {
                                    prepareWorkerThread();
                                    OwnerJob told = job;
                                    told.engineOptions = [&](std::size_t i) {
                                        begun(i);
                                        return job.engineOptions(i);
                                    };
                                    return buildBatch(told, owners, batches[b], engines, interrupts);
                                });
        if (workers.started() > 0)
            return takeInOrder(owners.size(), [&](std::size_t i) { return workers.wait(i); }, take);
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::optional<OwnerOutcome>> outcomes(owners.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::size_t idle = 0;  // workers that begin no more batches

    auto work = [&] {
        prepareWorkerThread();
        for (std::size_t b = next++; b < batches.size() && !stop && !interrupts.interrupted(); b = next++) {
            std::vector<OwnerOutcome> built = buildBatch(job, owners, batches[b], engines, interrupts);
            std::lock_guard lock(mutex);
            for (std::size_t k = 0; k < built.size(); ++k) outcomes[batches[b].first + k] = std::move(built[k]);
            ready.notify_all();
        }
        std::lock_guard lock(mutex);
        ++idle;
        ready.notify_all();
    };
    std::vector<std::jthread> workers;
    for (std::size_t w = 0; w < workerCount; ++w) workers.emplace_back(work);

    const std::size_t taken = takeInOrder(
        owners.size(),
        [&](std::size_t i) {
            OwnerOutcome outcome;
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return outcomes[i].has_value() || idle == workerCount; });
            // An owner that no worker built was left out by an interrupt.
            if (outcomes[i]) {
                outcome = std::move(*outcomes[i]);
                outcomes[i].reset();
            } else {
                outcome.cancelled = true;
            }
            return outcome;
        },
        take);
    stop = true;
    workers.clear();  // joins them; the owners they were building are not taken
    return taken;
}

std::size_t OwnerRunChecks::propertiesOf(const std::vector<OwnerProperties>& owners) {
    std::size_t properties = 0;
    for (const OwnerProperties& owner : owners) properties += owner.properties.size();
    return properties;
}

OwnerRunChecks::OwnerRunChecks(const std::vector<OwnerProperties>& owners, std::string nothingWritten,
                               bool countOwners, bool keepGoing)
    : owners_(owners),
      nothingWritten_(std::move(nothingWritten)),
      countOwners_(countOwners),
      totalProperties_(propertiesOf(owners)),
      progress_(totalProperties_, countOwners ? owners.size() : 0),
      keepGoing_(keepGoing) {}

bool OwnerRunChecks::take(std::size_t index, const OwnerOutcome& outcome) {
    for (const ShownBox& box : outcome.boxes) platform::showMessageBox(box.text, box.title);
    stoppedAt_ = index;
    if (outcome.cancelled) {
        cancelled_ = true;
        return false;
    }
    if (outcome.failed() && keepGoing_) {
        failed_.push_back({index, outcome.failure.empty()
                                      ? reportedProblems(outcome.boxes.size(), outcome.boxes.size())
                                      : "the statement failed: " + outcome.failure});
        progress_.ownerDone();
        return true;
    }
    if (outcome.failed()) {
        failure_ = outcome.failure.empty() ? std::string() : "the statement failed: " + outcome.failure;
        return false;
    }
    progress_.ownerDone();
    return true;
}

namespace {

std::string ownerWhere(const std::vector<OwnerProperties>& owners, std::size_t index) {
    const OwnerProperties& owner = owners[index];
    return "owner " + (owner.code.empty() ? std::string("without a code") : shownOnTerminal(owner.code)) + ", " +
           std::to_string(index + 1) + " of " + std::to_string(owners.size());
}

}  // namespace

void OwnerRunChecks::finish(std::size_t taken) const {
    const std::string total = std::to_string(owners_.size());
    if (cancelled_) {
        // Every property was built: what was left was drawing the owners' files.
        if (countOwners_ && progress_.done() >= totalProperties_) {
            throw RunCancelled("cancelled while the owners' files were drawn (all " +
                               std::to_string(totalProperties_) + " properties built, the files of " +
                               std::to_string(stoppedAt_) + " of " + total + " owners done); " + nothingWritten_);
        }
        throw RunCancelled("cancelled after " + progress_.counted() + "; " + nothingWritten_);
    }
    if (taken == 0 || keepGoing_ || (failure_.empty() && shown_.count() == 0)) return;
    const std::string where = ownerWhere(owners_, stoppedAt_);
    const std::string what = failure_.empty() ? reportedProblems(shown_.count(), shown_.distinctCount()) : failure_;
    throw RunFailure(what + " (" + where + "); " + nothingWritten_ +
                     (errorLogSize() > logSizeBefore_ ? "; the details are in the error log " + errorLogPath() : ""));
}

std::string OwnerRunChecks::failedList() const {
    std::string lines;
    for (const Failed& owner : failed_) lines += "brackwell: " + ownerWhere(owners_, owner.index) + ": " + owner.reason + "\n";
    return lines;
}

}  // namespace brackwell::office
