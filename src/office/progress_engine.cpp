#include "office/progress_engine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

namespace brackwell::office {

namespace {

// The section that opens every property of the statement.
constexpr const char* kPropertySection = "Header";
constexpr std::chrono::milliseconds kRedrawInterval{100};

// Set in a worker process before its work begins.
std::function<void(std::ptrdiff_t)> relay;

}  // namespace

// The properties done, over every engine of the display (the statements of several
// owners may be built at once), and the line that shows them on a terminal.
class ProgressDisplay::Count {
public:
    Count(std::size_t total, std::size_t owners, bool shown) : total_(total), owners_(owners), shown_(shown) {}

    void add(std::ptrdiff_t properties) {
        if (relay) {
            relay(properties);
            return;
        }
        std::lock_guard lock(mutex_);
        done_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(done_) + properties);
        if (properties > 0) show();
    }
    void ownerDone() {
        std::lock_guard lock(mutex_);
        ++ownersDone_;
        show();
    }
    std::string counted() const {
        std::lock_guard lock(mutex_);
        return text();
    }
    void clearLine() {
        std::lock_guard lock(mutex_);
        if (lineShown_) std::fputs("\r\033[K", stderr);
        lineShown_ = false;
    }
    std::size_t done() const {
        std::lock_guard lock(mutex_);
        return done_;
    }

private:
    std::string text() const {
        std::string line = std::to_string(done_) + (total_ > 0 ? " of " + std::to_string(total_) : "") + " properties";
        if (owners_ > 0) line += " (" + std::to_string(ownersDone_) + " of " + std::to_string(owners_) + " owners)";
        return line;
    }
    void show() {
        if (!shown_) return;
        // At most ten times a second, and always the last: a terminal redrawing for every
        // property of a large run slows the run and cannot be read anyway.
        const auto now = std::chrono::steady_clock::now();
        if (lineShown_ && done_ != total_ && now - drawnAt_ < kRedrawInterval) return;
        drawnAt_ = now;
        std::fprintf(stderr, "\rbrackwell: %s", text().c_str());
        std::fflush(stderr);
        lineShown_ = true;
    }

    mutable std::mutex mutex_;
    std::size_t total_;
    std::size_t owners_;
    bool shown_;
    std::size_t done_ = 0;
    std::size_t ownersDone_ = 0;
    bool lineShown_ = false;
    std::chrono::steady_clock::time_point drawnAt_;
};

namespace {

// The display whose line worker processes' counts go to.
std::shared_ptr<ProgressDisplay::Count> shownCount;

// An engine that passes every call on and counts the properties as they are emitted.
class ProgressReport : public Report {
public:
    ProgressReport(std::shared_ptr<Report> inner, std::shared_ptr<ProgressDisplay::Count> count)
        : inner_(std::move(inner)), count_(std::move(count)) {
        inner_->subscribePrintToPrinterButton([this] { raisePrintToPrinterButton(); });
    }
    ~ProgressReport() override { inner_->subscribePrintToPrinterButton(nullptr); }

    bool Cancelled() override { return inner_->Cancelled(); }
    void LoadLayout(const std::string& path) override {
        // A rebuild (for the printer) counts its properties afresh.
        count_->add(-mine_);
        mine_ = 0;
        inner_->LoadLayout(path);
    }
    ReportSection& Section(const std::string& name) override { return inner_->Section(name); }
    void Destination(std::int32_t code) override { inner_->Destination(code); }
    std::int32_t Destination() override { return inner_->Destination(); }
    void PrintSection(const std::string& name) override {
        inner_->PrintSection(name);
        if (name == kPropertySection) {
            ++mine_;
            count_->add(1);
        }
    }
    void Show() override {
        count_->clearLine();
        inner_->Show();
    }
    void NewPage() override { inner_->NewPage(); }
    bool Finished() override { return inner_->Finished(); }

private:
    std::shared_ptr<Report> inner_;
    std::shared_ptr<ProgressDisplay::Count> count_;
    std::ptrdiff_t mine_ = 0;
};

}  // namespace

ProgressDisplay::ProgressDisplay(std::size_t total, std::size_t owners)
    : count_(std::make_shared<Count>(total, owners, ::isatty(STDERR_FILENO) != 0)) {
    wrapped_ = registerEngine(kEngineProgId, nullptr);
    if (!wrapped_) return;
    previous_ = std::exchange(shownCount, count_);
    EngineCreator inner = wrapped_;
    registerEngine(kEngineProgId, [inner, count = count_](const EngineOptions& options) -> std::shared_ptr<Report> {
        return std::make_shared<ProgressReport>(inner(options), count);
    });
}

ProgressDisplay::~ProgressDisplay() {
    if (wrapped_) {
        registerEngine(kEngineProgId, std::move(wrapped_));
        shownCount = std::move(previous_);
    }
    count_->clearLine();
}

std::size_t ProgressDisplay::done() const { return count_->done(); }

void ProgressDisplay::ownerDone() { count_->ownerDone(); }

std::string ProgressDisplay::counted() const { return count_->counted(); }

void relayProgress(std::function<void(std::ptrdiff_t)> to) { relay = std::move(to); }

void addRelayedProgress(std::ptrdiff_t properties) {
    if (shownCount) shownCount->add(properties);
}

}  // namespace brackwell::office
