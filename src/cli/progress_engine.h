#pragma once
// Progress of a long statement run on a terminal: while a ProgressDisplay lives, every new
// report engine is wrapped so that each property's header, as it is emitted, updates a
// "properties done of the total" line on standard error. Nothing is shown when standard
// error is not a terminal.

#include <cstddef>

#include "component/engine_factory.h"

namespace brackwell::cli {

class ProgressDisplay {
public:
    // `total`: the number of properties selected (0 when unknown).
    explicit ProgressDisplay(std::size_t total);
    // Puts back the engine creator it wrapped.
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

private:
    EngineCreator wrapped_;
    bool active_ = false;
};

}  // namespace brackwell::cli
