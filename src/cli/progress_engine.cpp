#include "cli/progress_engine.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace brackwell::cli {

namespace {

// The section that opens every property of the statement.
constexpr const char* kPropertySection = "Header";

// An engine that passes every call on and counts the properties as they are emitted.
class ProgressReport : public Report {
public:
    ProgressReport(std::shared_ptr<Report> inner, std::size_t total) : inner_(std::move(inner)), total_(total) {
        inner_->subscribePrintToPrinterButton([this] { raisePrintToPrinterButton(); });
    }
    ~ProgressReport() override {
        inner_->subscribePrintToPrinterButton(nullptr);
        clearLine();
    }

    bool Cancelled() override { return inner_->Cancelled(); }
    void LoadLayout(const std::string& path) override {
        done_ = 0;
        inner_->LoadLayout(path);
    }
    ReportSection& Section(const std::string& name) override { return inner_->Section(name); }
    void Destination(std::int32_t code) override { inner_->Destination(code); }
    std::int32_t Destination() override { return inner_->Destination(); }
    void PrintSection(const std::string& name) override {
        inner_->PrintSection(name);
        if (name == kPropertySection) {
            ++done_;
            if (total_ > 0) {
                std::fprintf(stderr, "\rbrackwell: %zu of %zu properties", done_, total_);
            } else {
                std::fprintf(stderr, "\rbrackwell: %zu properties", done_);
            }
            std::fflush(stderr);
            shown_ = true;
        }
    }
    void Show() override {
        clearLine();
        inner_->Show();
    }
    void NewPage() override { inner_->NewPage(); }
    bool Finished() override { return inner_->Finished(); }

private:
    void clearLine() {
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    std::shared_ptr<Report> inner_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool shown_ = false;
};

}  // namespace

ProgressDisplay::ProgressDisplay(std::size_t total) {
    if (::isatty(STDERR_FILENO) == 0) return;
    wrapped_ = registerEngine(kEngineProgId, nullptr);
    if (!wrapped_) return;
    active_ = true;
    EngineCreator inner = wrapped_;
    registerEngine(kEngineProgId, [inner, total](const EngineOptions& options) -> std::shared_ptr<Report> {
        return std::make_shared<ProgressReport>(inner(options), total);
    });
}

ProgressDisplay::~ProgressDisplay() {
    if (active_) registerEngine(kEngineProgId, std::move(wrapped_));
}

}  // namespace brackwell::cli
