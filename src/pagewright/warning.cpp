/*
 * Keeps one process-wide set of subjects and lets the first warning about each through, to the
 * installed relay or else to standard error and the engine's log.
 */
#include "pagewright/warning.h"

#include <iostream>
#include <mutex>
#include <set>

#include "pagewright/engine_log.h"

namespace pagewright {

namespace {

std::mutex mutex;
WarningRelay relay;

}  // namespace

void warnOnce(const std::string& subject, const std::string& message) {
    static std::set<std::string> warned;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!warned.insert(subject).second) return;
    if (relay) {
        // The mutex is still held here, so a relay must not call warnOnce or relayWarnings itself.
        relay(subject, message);
    } else {
        std::cerr << "pagewright: " << message << std::endl;
        writeEngineLog("warning: " + message);
    }
}

void relayWarnings(WarningRelay to) {
    const std::lock_guard<std::mutex> lock(mutex);
    relay = std::move(to);
}

}  // namespace pagewright
