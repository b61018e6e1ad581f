#include "office/owner_split_report.h"

#include <vector>

#include "core/error.h"
#include "pagewright/errors.h"

namespace brackwell::office {

namespace {

// The section that opens every property of the statement, and its control that names it.
constexpr const char* kPropertySection = "Header";
constexpr const char* kPropertyControl = "PA1";

}  // namespace

class OwnerSplitReport::PendingSection : public ReportSection {
public:
    PendingSection(std::string name, OwnerSplitReport& report)
        : name_(std::move(name)), report_(report), held_(name_ == kPropertySection) {}

    std::string Name() const override { return name_; }
    ReportControl& Control(const std::string& name) override {
        // An unknown control fails here, as it would in the engine itself.
        ReportControl& engineControl = report_.engine("Control").Section(name_).Control(name);
        if (!held_) return engineControl;
        for (auto& control : controls_) {
            if (control->name == name) return *control;
        }
        return *controls_.emplace_back(std::make_unique<PendingControl>(name));
    }

    // The texts the component set, in the order it first set them.
    struct PendingControl : ReportControl {
        explicit PendingControl(std::string controlName) : name(std::move(controlName)) {}
        void Text(const std::string& value) override { text = value; }
        std::string name;
        std::optional<std::string> text;
    };

    const std::vector<std::unique_ptr<PendingControl>>& controls() const { return controls_; }
    // After it is emitted every control goes back to its layout default.
    void reset() { controls_.clear(); }

private:
    std::string name_;
    OwnerSplitReport& report_;
    // Only the property's header waits to learn whose it is; the other sections' texts go
    // straight to the engine of the owner being built.
    bool held_;
    std::vector<std::unique_ptr<PendingControl>> controls_;
};

OwnerSplitReport::OwnerSplitReport(Owners owners) : owners_(std::move(owners)) {}

OwnerSplitReport::~OwnerSplitReport() = default;

Report& OwnerSplitReport::engine(const char* operation) {
    if (!engine_) {
        throw Error(pagewright::errors::kInvalidCall, pagewright::kErrorSource,
                    std::string("No layout is loaded; call LoadLayout before ") + operation);
    }
    return *engine_;
}

void OwnerSplitReport::beginOwner(std::size_t owner) {
    finish();
    current_ = owner;
    std::shared_ptr<Report> engine = owners_.begin(owner);
    engine->LoadLayout(layoutPath_);
    engine_ = std::move(engine);
}

void OwnerSplitReport::finish() {
    if (!engine_) return;
    std::shared_ptr<Report> ended = std::move(engine_);
    owners_.end(current_, *ended);
}

bool OwnerSplitReport::Cancelled() { return engine("Cancelled").Cancelled(); }

void OwnerSplitReport::LoadLayout(const std::string& path) {
    layoutPath_ = path;
    beginOwner(owners_.first);
}

ReportSection& OwnerSplitReport::Section(const std::string& name) {
    engine("Section").Section(name);
    auto& section = sections_[name];
    if (!section) section = std::make_unique<PendingSection>(name, *this);
    return *section;
}

void OwnerSplitReport::Destination(std::int32_t code) { engine("Destination").Destination(code); }

std::int32_t OwnerSplitReport::Destination() { return engine("Destination").Destination(); }

void OwnerSplitReport::PrintSection(const std::string& name) {
    if (name != kPropertySection) return engine("PrintSection").PrintSection(name);
    PendingSection& pending = static_cast<PendingSection&>(Section(name));
    for (const auto& control : pending.controls()) {
        if (control->name != kPropertyControl || !control->text) continue;
        auto owner = owners_.ofProperty.find(*control->text);
        if (owner == owners_.ofProperty.end()) {
            throw Error(pagewright::errors::kInvalidCall, pagewright::kErrorSource,
                        "The statement printed the property " + *control->text + ", which no owner of the run has");
        }
        // The header and all that follows go to the next owner's engine.
        if (owner->second != current_) beginOwner(owner->second);
        break;
    }
    ReportSection& target = engine("PrintSection").Section(name);
    for (const auto& control : pending.controls()) {
        if (control->text) target.Control(control->name).Text(*control->text);
    }
    pending.reset();
    engine_->PrintSection(name);
}

void OwnerSplitReport::Show() { engine("Show").Show(); }

void OwnerSplitReport::NewPage() { engine("NewPage").NewPage(); }

bool OwnerSplitReport::Finished() { return engine("Finished").Finished(); }

}  // namespace brackwell::office
