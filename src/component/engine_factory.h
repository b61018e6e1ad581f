#pragma once
// Creates report engines by programmatic identifier, as the host's object registry does.
// An engine registers a creator under its identifier; the host sets the options that
// every new engine of its thread starts with (destination, output file, printer queue,
// document title).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "component/report_engine.h"

namespace brackwell {

inline constexpr const char* kEngineProgId = "Pagewright.Report";

// What the host configures on a new engine before a run.
struct EngineOptions {
    std::int32_t destination = destination::kPreview;
    std::string outputPath;    // the export file for file destinations
    std::string printerQueue;  // empty: the default queue
    std::string title{};       // of the print job and the PDF; empty: the layout's name
    std::string creator{};     // the program the PDF names as its creator; empty: none
};

using EngineCreator = std::function<std::shared_ptr<Report>(const EngineOptions&)>;

// Registers (or, with an empty creator, removes) the creator for an identifier and
// returns the one it replaces. Safe to call from any thread.
EngineCreator registerEngine(const std::string& progId, EngineCreator creator);

// Registers (or removes) a creator for an identifier on this thread alone, which wins over
// the one registered for every thread; returns the one it replaces. A host that puts an
// engine of its own in front of the registered one for a run on one thread uses it.
EngineCreator registerEngineOnThread(const std::string& progId, EngineCreator creator);

// The creator registered for every thread, or an empty one.
EngineCreator registeredEngine(const std::string& progId);

// A new engine for the identifier, set up with the host's options; error 429 when none
// is registered or its creator gives none. A creator's own error passes through.
std::shared_ptr<Report> createEngine(const std::string& progId);

// The options of the engines created on this thread from now on (each thread of a host
// that runs statements side by side configures its own).
void setEngineOptions(EngineOptions options);
const EngineOptions& engineOptions();

}  // namespace brackwell
