/*
 * Answers report calls from an EngineScript and logs them as text lines. Text written through a
 * control lands in its section's map, which PrintSection copies into the emitted list and then
 * empties. Show starts a wait and Finished counts its polls; a Show made before the earlier wait
 * ended nests one level deeper. The scope's factory builds the engines and shares ownership of
 * them, so a test can read their logs later.
 */
#include "support/recording_engine.h"

#include <algorithm>

#include "component/engine_factory.h"
#include "core/error.h"
#include "platform/event_loop.h"

namespace brackwell::testing {

class RecordingEngine::Control_ : public ReportControl {
public:
    Control_(std::map<std::string, std::string>& texts, std::string name) : texts_(texts), name_(std::move(name)) {}
    void Text(const std::string& text) override { texts_[name_] = text; }

private:
    std::map<std::string, std::string>& texts_;
    std::string name_;
};

class RecordingEngine::Section_ : public ReportSection {
public:
    Section_(RecordingEngine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    ReportControl& Control(const std::string& name) override {
        engine_.maybeFail("Control");
        auto& control = controls_[name];
        if (!control) control = std::make_unique<Control_>(texts, name);
        return *control;
    }

    std::map<std::string, std::string> texts;

private:
    RecordingEngine& engine_;
    std::string name_;
    std::map<std::string, std::unique_ptr<Control_>> controls_;
};

RecordingEngine::RecordingEngine(EngineScript script) : script_(std::move(script)), destination_(script_.destination) {}

void RecordingEngine::maybeFail(const std::string& call) {
    if (script_.failCall == call) throw Error(1004, "RecordingEngine", call + " failed as scripted");
}

bool RecordingEngine::Cancelled() {
    // The counter moves only when a cancel is scripted. With cancelAtCall 3 the answers are 0, 0,
    // 1 and then 1 for good.
    bool answer = script_.cancelAtCall > 0 && ++cancelledCalls_ >= script_.cancelAtCall;
    calls_.push_back(std::string("Cancelled? ") + (answer ? "1" : "0"));
    return answer;
}

void RecordingEngine::LoadLayout(const std::string& path) {
    calls_.push_back("LoadLayout " + path);
    maybeFail("LoadLayout");
    // Ends the life of sections and controls handed out earlier; a scripted failure throws first
    // and leaves them in place.
    sections_.clear();
}

ReportSection& RecordingEngine::Section(const std::string& name) {
    calls_.push_back("Section " + name);
    maybeFail("Section");
    const auto& known = script_.knownSections;
    if (!known.empty() && std::find(known.begin(), known.end(), name) == known.end())
        throw Error(1005, "RecordingEngine", "no section \"" + name + "\" in the layout");
    auto& section = sections_[name];
    if (!section) section = std::make_unique<Section_>(*this, name);
    return *section;
}

void RecordingEngine::Destination(std::int32_t code) {
    calls_.push_back("Destination= " + std::to_string(code));
    destination_ = code;
}

std::int32_t RecordingEngine::Destination() {
    calls_.push_back("Destination? " + std::to_string(destination_));
    return destination_;
}

void RecordingEngine::PrintSection(const std::string& name) {
    calls_.push_back("PrintSection " + name);
    maybeFail("PrintSection");
    auto it = sections_.find(name);
    if (it == sections_.end()) throw Error(1006, "RecordingEngine", "section \"" + name + "\" was never taken");
    emitted_.push_back(EmittedSection{name, it->second->texts});
    // The copy is taken first; clearing keeps the map itself, so controls already handed out write
    // into the next emission.
    it->second->texts.clear();
}

void RecordingEngine::Show() {
    calls_.push_back("Show");
    maybeFail("Show");
    ++nesting_;
    polls_ = 0;
}

void RecordingEngine::NewPage() {
    calls_.push_back("NewPage");
    maybeFail("NewPage");
}

bool RecordingEngine::Finished() {
    ++polls_;
    int finishAt = nesting_ > 1 ? script_.nestedFinishedAtPoll : script_.finishedAtPoll;
    bool answer = polls_ >= finishAt;
    // Only the outermost wait posts the event, so a run started by it does not raise it again.
    if (nesting_ == 1 && script_.printEventAtPoll == polls_) {
        platform::EventLoop::current().post([this] {
            // A Show made during the event resets polls_ to 0. With finishedAtPoll 3 and the event
            // posted at poll 1, restoring 1 makes the outer wait's next polls 2 and 3, so it ends
            // where scripted.
            int outerPolls = polls_;
            raisePrintToPrinterButton();
            polls_ = outerPolls;
        });
    }
    calls_.push_back(std::string("Finished? ") + (answer ? "1" : "0"));
    if (answer) --nesting_;
    return answer;
}

std::vector<EmittedSection> RecordingEngine::emitted(const std::string& name) const {
    std::vector<EmittedSection> result;
    std::copy_if(emitted_.begin(), emitted_.end(), std::back_inserter(result),
                 [&](const EmittedSection& s) { return s.name == name; });
    return result;
}

int RecordingEngine::count(const std::string& call) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& line) {
        // The added space keeps a call from matching longer names: "Destination?" counts reads,
        // while "Destination" alone counts neither reads nor writes.
        return line == call || line.rfind(call + " ", 0) == 0;
    }));
}

RecordingEngineScope::RecordingEngineScope(EngineScript script) {
    registerEngine(kEngineProgId, [this, script](const EngineOptions&) {
        auto engine = std::make_shared<RecordingEngine>(script);
        engines_.push_back(engine);
        return engine;
    });
}

// The factory captures this, so it is replaced before the scope goes away.
RecordingEngineScope::~RecordingEngineScope() { registerEngine(kEngineProgId, nullptr); }

}  // namespace brackwell::testing
