/*
 * Finds the creator registered for an identifier and runs it with the calling thread's options.
 * There are two registries: one for the process, guarded by a mutex, and one per thread, which
 * needs no lock and is searched first. The options are per thread too, so they have to be set on
 * the thread that creates the engine, before it does so.
 */
#include "component/engine_factory.h"

#include <map>
#include <mutex>

#include "core/error.h"

namespace brackwell {

namespace {

std::map<std::string, EngineCreator>& creators() {
    // Built on first use, so a registration made while other files' static objects are being
    // initialised finds the map ready.
    static std::map<std::string, EngineCreator> registry;
    return registry;
}

std::mutex& creatorsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, EngineCreator>& threadCreators() {
    thread_local std::map<std::string, EngineCreator> registry;
    return registry;
}

// Puts `creator` under `progId` in `registry` (an empty one removes it); the one replaced.
EngineCreator replaceIn(std::map<std::string, EngineCreator>& registry, const std::string& progId,
                        EngineCreator creator) {
    EngineCreator previous;
    // The old creator is moved out, and the entry left behind is then overwritten or erased below.
    if (auto it = registry.find(progId); it != registry.end()) previous = std::move(it->second);
    if (creator) {
        registry[progId] = std::move(creator);
    } else {
        registry.erase(progId);
    }
    return previous;
}

EngineOptions& options() {
    thread_local EngineOptions value;
    return value;
}

}  // namespace

EngineCreator registerEngine(const std::string& progId, EngineCreator creator) {
    std::lock_guard lock(creatorsMutex());
    return replaceIn(creators(), progId, std::move(creator));
}

EngineCreator registerEngineOnThread(const std::string& progId, EngineCreator creator) {
    return replaceIn(threadCreators(), progId, std::move(creator));
}

EngineCreator registeredEngine(const std::string& progId) {
    std::lock_guard lock(creatorsMutex());
    auto it = creators().find(progId);
    return it == creators().end() ? EngineCreator() : it->second;
}

std::shared_ptr<Report> createEngine(const std::string& progId) {
    // The creator is copied out, so it runs with the mutex released and can itself register or
    // look up engines without a deadlock.
    EngineCreator creator;
    if (auto it = threadCreators().find(progId); it != threadCreators().end()) {
        creator = it->second;
    } else {
        creator = registeredEngine(progId);
    }
    if (!creator) {
        throw Error(errors::kCannotCreateObject, kComponentSource,
                    "ActiveX component can't create object: no report engine is registered as \"" + progId + "\"");
    }
    std::shared_ptr<Report> engine = creator(options());
    if (!engine) {
        throw Error(errors::kCannotCreateObject, kComponentSource,
                    "ActiveX component can't create object: the report engine \"" + progId + "\" gave none");
    }
    return engine;
}

void setEngineOptions(EngineOptions value) { options() = std::move(value); }
const EngineOptions& engineOptions() { return options(); }

}  // namespace brackwell
