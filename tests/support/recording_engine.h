#pragma once
// A report engine for statement tests: records every call in order (each emitted section
// with the texts written since it was last emitted) and can be scripted to cancel, to
// finish after some polls, to raise the print event during a wait, or to fail a call.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "component/report_engine.h"

namespace brackwell::testing {

// One emitted section: its name and the controls written before it was emitted.
struct EmittedSection {
    std::string name;
    std::map<std::string, std::string> texts;
};

struct EngineScript {
    std::int32_t destination = destination::kPreview;  // what a new engine starts with
    int cancelAtCall = 0;        // Cancelled answers true from this call on (1-based; 0 never)
    int finishedAtPoll = 1;      // Finished answers true from this poll on (1-based)
    int printEventAtPoll = 0;    // raises PrintToPrinterButton during the wait after this poll (0 never)
    int nestedFinishedAtPoll = 1;  // Finished for the polls of a run started by the event
    std::string failCall;        // "LoadLayout", "Section", "Control", "PrintSection", "Show", "NewPage"
    std::vector<std::string> knownSections;  // when not empty, other section names are errors
};

class RecordingEngine : public Report {
public:
    explicit RecordingEngine(EngineScript script);

    bool Cancelled() override;
    void LoadLayout(const std::string& path) override;
    ReportSection& Section(const std::string& name) override;
    void Destination(std::int32_t code) override;
    std::int32_t Destination() override;
    void PrintSection(const std::string& name) override;
    void Show() override;
    void NewPage() override;
    bool Finished() override;

    // Every call in order, one line each: "LoadLayout <path>", "Section <name>",
    // "PrintSection <name>", "NewPage", "Destination? <code>", "Destination= <code>",
    // "Show", "Finished? <0|1>", "Cancelled? <0|1>".
    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<EmittedSection>& emitted() const { return emitted_; }
    // Emitted sections of one name, in order.
    std::vector<EmittedSection> emitted(const std::string& name) const;
    int count(const std::string& call) const;

private:
    class Section_;
    class Control_;
    void maybeFail(const std::string& call);

    EngineScript script_;
    std::int32_t destination_;
    std::vector<std::string> calls_;
    std::vector<EmittedSection> emitted_;
    std::map<std::string, std::unique_ptr<Section_>> sections_;
    int cancelledCalls_ = 0;
    int polls_ = 0;
    int nesting_ = 0;  // number of Show calls whose wait has not finished
};

// Registers the recording engine under the engine identifier for the scope's lifetime
// and keeps every engine it creates.
class RecordingEngineScope {
public:
    explicit RecordingEngineScope(EngineScript script = {});
    ~RecordingEngineScope();
    RecordingEngineScope(const RecordingEngineScope&) = delete;
    RecordingEngineScope& operator=(const RecordingEngineScope&) = delete;

    int created() const { return static_cast<int>(engines_.size()); }
    RecordingEngine& engine(int index = 0) { return *engines_.at(index); }
    RecordingEngine& last() { return *engines_.back(); }

private:
    std::vector<std::shared_ptr<RecordingEngine>> engines_;
};

}  // namespace brackwell::testing
