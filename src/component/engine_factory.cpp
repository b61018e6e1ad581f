#include "component/engine_factory.h"

#include <map>

#include "core/error.h"

namespace brackwell {

namespace {

std::map<std::string, EngineCreator>& creators() {
    static std::map<std::string, EngineCreator> registry;
    return registry;
}

EngineOptions& options() {
    static EngineOptions value;
    return value;
}

}  // namespace

EngineCreator registerEngine(const std::string& progId, EngineCreator creator) {
    auto& registry = creators();
    EngineCreator previous;
    if (auto it = registry.find(progId); it != registry.end()) previous = std::move(it->second);
    if (creator) {
        registry[progId] = std::move(creator);
    } else {
        registry.erase(progId);
    }
    return previous;
}

std::shared_ptr<Report> createEngine(const std::string& progId) {
    auto& registry = creators();
    auto it = registry.find(progId);
    if (it == registry.end()) {
        throw Error(errors::kCannotCreateObject, kComponentSource,
                    "ActiveX component can't create object: no report engine is registered as \"" + progId + "\"");
    }
    std::shared_ptr<Report> engine = it->second(options());
    if (!engine) {
        throw Error(errors::kCannotCreateObject, kComponentSource,
                    "ActiveX component can't create object: the report engine \"" + progId + "\" gave none");
    }
    return engine;
}

void setEngineOptions(EngineOptions value) { options() = std::move(value); }
const EngineOptions& engineOptions() { return options(); }

}  // namespace brackwell
