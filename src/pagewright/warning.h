#pragma once
// Warnings about a report that still goes on (a picture left out, a font replaced), said
// on standard error, and on Windows in the engine's log, once per subject and process,
// however many pages meet it, or passed on to the process a worker works for, which says
// each once for all its workers.

#include <functional>
#include <string>

namespace pagewright {

// Writes "pagewright: " and `message` as one line (in the log "warning: " and `message`),
// unless a warning about `subject` was already given.
void warnOnce(const std::string& subject, const std::string& message);

// Hands each warning that warnOnce would write to `relay` instead; an empty function
// writes them again.
using WarningRelay = std::function<void(const std::string& subject, const std::string& message)>;
void relayWarnings(WarningRelay relay);

}  // namespace pagewright
