/*
 * Gives each layout element a slot for optional text and hands out named controls that write
 * straight into those slots, until a reset empties them.
 */
#include "pagewright/section_state.h"

#include "core/error.h"
#include "pagewright/errors.h"

namespace pagewright {

// Keeps a pointer to the section, which must outlive this object.
SectionState::SectionState(const LayoutSection& section, std::string layoutPath)
    : section_(&section), layoutPath_(std::move(layoutPath)), texts_(section.elements.size()) {
    for (std::size_t i = 0; i < section.elements.size(); ++i) {
        const std::string& name = controlName(section.elements[i]);
        // Controls point into texts_, so it must never be resized; with names "" and "Total", the
        // only control writes texts_[1].
        if (!name.empty()) controls_.push_back(NamedControl{name, ControlState(texts_[i])});
    }
}

std::string SectionState::Name() const { return section_->name; }

brackwell::ReportControl& SectionState::Control(const std::string& name) {
    // If names repeat, the first in layout order wins.
    for (NamedControl& named : controls_) {
        if (named.name == name) return named.control;
    }
    throw brackwell::Error(errors::kUnknownName, kErrorSource,
                           "Section \"" + section_->name + "\" of layout \"" + layoutPath_ +
                               "\" has no control named \"" + name + "\"");
}

void SectionState::reset() {
    // Empties slots in place, so controls already handed out stay valid.
    for (auto& text : texts_) text.reset();
}

}  // namespace pagewright
