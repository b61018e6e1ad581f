#pragma once
// Progress of a statement run: while a ProgressDisplay lives, every new report engine is
// wrapped so that each property's header, as it is emitted, is counted and, when standard
// error is a terminal, updates a "properties done of the total" line there.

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

    // The properties emitted so far by the latest run (a rebuild for the printer counts
    // afresh).
    std::size_t done() const { return done_; }

private:
    friend class ProgressReport;

    EngineCreator wrapped_;
    std::size_t total_;
    bool shown_;
    std::size_t done_ = 0;
};

}  // namespace brackwell::cli
