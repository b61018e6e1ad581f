#pragma once
// An engine in front of one engine per owner, so that one run of the component builds the
// statements of several owners, each into an engine of its own (its own document, page
// numbers and file): each property's sections go to its owner's engine, which begins at
// the header of the owner's first property and ends when the next owner's begins or the
// run is over. The component's own work per run (opening the database, loading the chart
// of accounts and the layout) is then done once for many owners.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "component/report_engine.h"

namespace brackwell::office {

class OwnerSplitReport : public Report {
public:
    struct Owners {
        std::map<std::string, std::size_t> ofProperty;  // property code (as the header prints it) -> owner
        std::size_t first = 0;                          // the owner whose statement comes first
        // Makes owner i's engine (its options set), before its layout is loaded.
        std::function<std::shared_ptr<Report>(std::size_t)> begin;
        // Owner i's statement is complete in its engine.
        std::function<void(std::size_t, Report&)> end;
    };

    explicit OwnerSplitReport(Owners owners);
    ~OwnerSplitReport() override;

    // Ends the owner being built, if any: call once the run is over.
    void finish();
    // The owner whose statement is being built; nullopt before the layout is loaded and
    // after finish().
    std::optional<std::size_t> currentOwner() const { return engine_ ? std::optional(current_) : std::nullopt; }

    bool Cancelled() override;
    void LoadLayout(const std::string& path) override;
    // The property's header is a section that holds its controls' texts until it is
    // emitted into the engine of the owner it belongs to; the other sections set the texts
    // of the current owner's engine. Names are checked against the layout as the engine
    // checks them.
    ReportSection& Section(const std::string& name) override;
    void Destination(std::int32_t code) override;
    std::int32_t Destination() override;
    void PrintSection(const std::string& name) override;
    void Show() override;
    void NewPage() override;
    bool Finished() override;

    class PendingSection;

private:
    Report& engine(const char* operation);
    void beginOwner(std::size_t owner);

    Owners owners_;
    std::string layoutPath_;
    std::size_t current_ = 0;
    std::shared_ptr<Report> engine_;
    std::map<std::string, std::unique_ptr<PendingSection>> sections_;
};

}  // namespace brackwell::office
