#pragma once
// Progress of a statement run: while a ProgressDisplay lives, every new report engine (on
// any thread) is wrapped so that each property's header, as it is emitted, is counted and,
// when standard error is a terminal, updates one "N of M properties" line there, with
// "(K of L owners)" when the run counts owners, at most ten times a second. Make it after
// the engine is registered.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "component/engine_factory.h"

namespace brackwell::office {

class ProgressDisplay {
public:
    // `total`: the number of properties selected (0 when unknown); `owners`: the number of
    // owners, when the line counts them too.
    explicit ProgressDisplay(std::size_t total, std::size_t owners = 0);
    // Puts back the engine creator it wrapped and clears the line.
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // The properties emitted so far by every engine (a rebuild for the printer counts
    // afresh).
    std::size_t done() const;
    // Counts an owner done.
    void ownerDone();
    // "N of M properties", and " (K of L owners)" when owners are counted: what the line shows.
    std::string counted() const;

    class Count;

private:
    std::shared_ptr<Count> count_;
    EngineCreator wrapped_;            // null when no engine was registered to wrap
    std::shared_ptr<Count> previous_;  // the display this one stands in front of
};

// For worker processes, whose engines count for the line of the process they work for:
// `relay` takes what a worker's engines count (and passes it on) instead of a display of
// the worker's own; an empty function counts here again.
void relayProgress(std::function<void(std::ptrdiff_t properties)> relay);
// Adds the properties a worker process passed on to the display alive in this process, if any.
void addRelayedProgress(std::ptrdiff_t properties);

}  // namespace brackwell::office
