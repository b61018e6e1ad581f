#pragma once
// A body section of the loaded layout as the component fills it: the text each named
// control holds until the section is emitted, then back to the layout's defaults.

#include <optional>
#include <string>
#include <vector>

#include "component/report_engine.h"
#include "pagewright/layout.h"

namespace pagewright {

class SectionState final : public brackwell::ReportSection {
public:
    SectionState(const LayoutSection& section, std::string layoutPath);
    SectionState(const SectionState&) = delete;
    SectionState& operator=(const SectionState&) = delete;

    std::string Name() const override;
    // Raises brackwell::Error naming the control, the section and the layout file for a
    // name the section does not have.
    brackwell::ReportControl& Control(const std::string& name) override;

    const LayoutSection& layout() const { return *section_; }
    // Per element of the section: the text the component set, or nullopt for the default.
    const std::vector<std::optional<std::string>>& texts() const { return texts_; }
    // Every control back to its layout default.
    void reset();

private:
    class ControlState final : public brackwell::ReportControl {
    public:
        explicit ControlState(std::optional<std::string>& slot) : slot_(&slot) {}
        void Text(const std::string& text) override { *slot_ = text; }

    private:
        std::optional<std::string>* slot_;
    };

    struct NamedControl {
        std::string name;
        ControlState control;
    };

    const LayoutSection* section_;
    std::string layoutPath_;
    std::vector<std::optional<std::string>> texts_;
    // In layout order: a section has a few, looked up one after the other.
    std::vector<NamedControl> controls_;
};

}  // namespace pagewright
