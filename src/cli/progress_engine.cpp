/*
 * Registers an engine creator that calls the one it replaced and wraps the resulting report in a
 * ProgressReport. The wrapper forwards the calls and keeps its count in the display's done_,
 * through a reference, so the display must outlive every report made under it.
 */
#include "cli/progress_engine.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace brackwell::cli {

namespace {

// The section that opens every property of the statement.
constexpr const char* kPropertySection = "Header";

}  // namespace

// An engine that passes every call on and counts the properties as they are emitted.
class ProgressReport : public Report {
public:
    // A press of the inner report's button is raised again here, for those who subscribed to the
    // wrapper.
    ProgressReport(std::shared_ptr<Report> inner, ProgressDisplay& display) : inner_(std::move(inner)), display_(display) {
        inner_->subscribePrintToPrinterButton([this] { raisePrintToPrinterButton(); });
    }
    ~ProgressReport() override {
        // The inner report is shared and may live on, while its callback holds this wrapper's
        // address.
        inner_->subscribePrintToPrinterButton(nullptr);
        clearLine();
    }

    bool Cancelled() override { return inner_->Cancelled(); }
    void LoadLayout(const std::string& path) override {
        // Without this, a second run of three properties would start at "4 of 3".
        display_.done_ = 0;
        inner_->LoadLayout(path);
    }
    ReportSection& Section(const std::string& name) override { return inner_->Section(name); }
    void Destination(std::int32_t code) override { inner_->Destination(code); }
    std::int32_t Destination() override { return inner_->Destination(); }
    void PrintSection(const std::string& name) override {
        inner_->PrintSection(name);
        if (name != kPropertySection) return;
        // Counted even when no line is drawn, since done() is read either way.
        const std::size_t done = ++display_.done_;
        if (!display_.shown_) return;
        if (display_.total_ > 0) {
            std::fprintf(stderr, "\rbrackwell: %zu of %zu properties", done, display_.total_);
        } else {
            std::fprintf(stderr, "\rbrackwell: %zu properties", done);
        }
        std::fflush(stderr);
        lineShown_ = true;
    }
    void Show() override {
        clearLine();
        inner_->Show();
    }
    void NewPage() override { inner_->NewPage(); }
    bool Finished() override { return inner_->Finished(); }

private:
    void clearLine() {
        // Returns to the first column and erases the line, but only if one was drawn, so
        // redirected output gets no escape codes.
        if (lineShown_) std::fputs("\r\033[K", stderr);
        lineShown_ = false;
    }

    std::shared_ptr<Report> inner_;
    ProgressDisplay& display_;
    bool lineShown_ = false;
};

ProgressDisplay::ProgressDisplay(std::size_t total) : total_(total), shown_(::isatty(STDERR_FILENO) != 0) {
    // Registering nullptr serves to get hold of the current creator; with none there, nothing is
    // wrapped or put back.
    wrapped_ = registerEngine(kEngineProgId, nullptr);
    if (!wrapped_) return;
    // The lambda needs a copy of its own, because the destructor moves wrapped_ away.
    EngineCreator inner = wrapped_;
    registerEngine(kEngineProgId, [inner, this](const EngineOptions& options) -> std::shared_ptr<Report> {
        return std::make_shared<ProgressReport>(inner(options), *this);
    });
}

ProgressDisplay::~ProgressDisplay() {
    if (wrapped_) registerEngine(kEngineProgId, std::move(wrapped_));
}

}  // namespace brackwell::cli
