/*
 * Runs one report from layout to output. LoadLayout creates a state for the body sections and a
 * Composer; PrintSection hands a section's texts to that composer, and Show or flush turns the
 * composed pages into a preview, a print job or a file. The unwritten_ flag records that the
 * composer holds something no export has taken yet, which is how flush and the destructor know
 * whether to write. A print request from the preview re-enters the engine through the host's
 * event, and printEvents_ keeps that rebuild's shown state apart from the preview's.
 */
#include "pagewright/engine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "pagewright/atomic_file.h"
#include "pagewright/drawing.h"
#include "pagewright/errors.h"
#include "pagewright/json_renderer.h"
#include "pagewright/layout_cache.h"
#include "pagewright/preview.h"
#include "pagewright/printing.h"
#include "pagewright/text_renderer.h"
#include "platform/clock.h"

namespace pagewright {

namespace {

namespace codes = brackwell::destination;

bool isFileDestination(std::int32_t code) {
    return code == codes::kPdfFile || code == codes::kJsonFile || code == codes::kTextFile ||
           code == destination::kPngFiles;
}

brackwell::Error invalidCall(const std::string& description) {
    return brackwell::Error(errors::kInvalidCall, kErrorSource, description);
}

// The constructor and Destination both pass through here, so options_.destination holds a known
// code at all times, and the later branches on it rely on that.
void checkDestination(std::int32_t code) {
    if (code == codes::kPreview || code == codes::kPrinter || code == destination::kMemory || isFileDestination(code))
        return;
    throw invalidCall("Destination " + std::to_string(code) +
                      " is not one the engine knows; expected 0 (preview), 2 (printer), 6 (PDF file), 7 (JSON file), "
                      "8 (text file), 9 (PNG files) or 10 (kept in memory)");
}

using Sink = std::function<void(std::string_view)>;

// Writes an export file atomically from the pieces `produce` hands to the sink it is given.
void writeFile(AtomicFile& file, const std::function<void(const Sink&)>& produce) {
    // The sink ignores the result of write, because the file keeps the reason of a failure and
    // commit raises it. An exception from produce skips the commit.
    produce([&](std::string_view piece) { file.write(piece.data(), piece.size()); });
    file.commit();
}

// Counts one level of nesting for as long as it lives.
class Counted {
public:
    explicit Counted(int& count) : count_(count) { ++count_; }
    ~Counted() { --count_; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    int& count_;
};

std::optional<double>& printMoment() {
    thread_local std::optional<double> moment;
    return moment;
}

// Whether LoadLayout proves on this thread that a file destination's folder can be
// written (setProbeOutputOnLoad).
thread_local bool probeOnLoad = true;

// A weak pointer, so that remembering the engine does not keep it alive and delay the export its
// destructor writes.
std::weak_ptr<Engine>& latest() {
    thread_local std::weak_ptr<Engine> engine;
    return engine;
}

}  // namespace

Engine::Engine(brackwell::EngineOptions options) : options_(std::move(options)) {
    checkDestination(options_.destination);
}

Engine::~Engine() {
    try {
        // Does nothing after a Show that wrote the export, or after a write that failed, since
        // writeExport has cleared unwritten_ by then.
        flush();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Pagewright: the report was not written: %s\n", e.what());
    }
}

bool Engine::Cancelled() { return interrupts_.interrupted(); }

void Engine::LoadLayout(const std::string& path) {
    // The old report is dropped before anything can fail. If the layout or the output check
    // raises, the engine is left without a layout: later calls are refused and the destructor
    // writes nothing. Inside a print event shownFlag resets only the rebuild's flag, so the open
    // preview still counts as shown.
    sections_.clear();
    composer_.reset();
    layout_.reset();
    shownFlag() = false;
    unwritten_ = false;

    std::shared_ptr<const Layout> layout = sharedLayout(path);
    if (isFileDestination(options_.destination)) checkOutput();
    layout_ = layout;
    for (const LayoutSection& section : layout_->sections) {
        // Page headers and footers get no state, which is how sectionState can tell them from
        // unknown names and explain the refusal.
        if (section.role == SectionRole::Body) sections_.emplace(section.name, std::make_unique<SectionState>(section, path));
    }
    composer_.emplace(layout_, printMoment().value_or(brackwell::platform::now()));
    // Set before any section is emitted, so a report that stays empty is still exported.
    unwritten_ = true;
}

SectionState& Engine::sectionState(const std::string& name) {
    if (!layout_) throw invalidCall("No layout is loaded; call LoadLayout before asking for the section \"" + name + "\"");
    if (auto it = sections_.find(name); it != sections_.end()) return *it->second;
    if (const LayoutSection* band = layout_->find(name)) {
        const char* role = band->role == SectionRole::PageHeader ? "a page header" : "a page footer";
        throw brackwell::Error(errors::kUnknownName, kErrorSource,
                               "Section \"" + name + "\" of layout \"" + layout_->path + "\" is " + role +
                                   ", which the engine prints on " +
                                   (band->continuationOnly ? "continuation pages" : "every page") +
                                   " by itself; only body sections are filled");
    }
    throw brackwell::Error(errors::kUnknownName, kErrorSource,
                           "Layout \"" + layout_->path + "\" has no section named \"" + name + "\"");
}

Composer& Engine::composer(const char* operation) {
    if (!composer_) throw invalidCall(std::string("No layout is loaded; call LoadLayout before ") + operation);
    return *composer_;
}

brackwell::ReportSection& Engine::Section(const std::string& name) { return sectionState(name); }

void Engine::Destination(std::int32_t code) {
    checkDestination(code);
    // Only the code is checked here; a missing output path is reported by writeExport, as
    // LoadLayout may have run under a destination that needs none.
    options_.destination = code;
}

std::int32_t Engine::Destination() { return options_.destination; }

void Engine::PrintSection(const std::string& name) {
    SectionState& section = sectionState(name);
    composer_->emit(section.layout(), section.texts());
    // The reset must follow emit, which still needs the texts filled in for this printing.
    section.reset();
    unwritten_ = true;
}

void Engine::NewPage() {
    composer("NewPage").newPage();
    unwritten_ = true;
}

void Engine::Show() {
    // Called only for its check that a layout is loaded, so that composer_ can be used directly
    // below.
    composer("Show");
    if (options_.destination == codes::kPreview) {
        if (!preview_) preview_ = std::make_unique<Preview>([this] { return printRequested(); });
        preview_->show(*composer_);
    } else if (options_.destination == codes::kPrinter) {
        if (!Cancelled()) print();
    } else if (options_.destination != destination::kMemory) {
        writeExport();
    }
    // Reached only when nothing above raised. A cancelled report counts as shown too, though no
    // job or file came of it.
    shownFlag() = true;
}

bool Engine::Finished() {
    // Inside the print event the component waits on its rebuild for the printer, which is
    // done once the job is accepted; the preview it came from stays open meanwhile.
    if (printEvents_ > 0) return printShown_;
    return shown_ && !(preview_ && preview_->isOpen());
}

bool& Engine::shownFlag() { return printEvents_ > 0 ? printShown_ : shown_; }

void Engine::append(const Engine& other) {
    // An engine without a layout adds nothing, and this is settled before this engine's own
    // composer is asked for, so it raises nothing either.
    if (!other.composer_) return;
    composer("append").append(*other.composer_);
    unwritten_ = true;
}

void Engine::flush() {
    if (isFileDestination(options_.destination) && composer_ && unwritten_) writeExport();
}

Document Engine::document() const {
    Document document = composer_ ? composer_->document() : Document{};
    // Without a title from the host, a layout at "forms/invoice.txt" gives the title "invoice".
    document.title = options_.title.empty() && layout_ ? std::filesystem::path(layout_->path).stem().string()
                                                        : options_.title;
    document.creator = options_.creator;
    return document;
}

std::string Engine::json() {
    std::string json;
    writeJson(composer("writing the JSON export"), [&](std::string_view piece) { json += piece; });
    return json;
}

int Engine::pageCount() const { return composer_ ? composer_->pageCount() : 0; }

void Engine::visitEmitted(EmittedVisitor& visitor) const {
    if (composer_) composer_->visitEmitted(visitor);
}

void Engine::checkOutputPath() const {
    if (options_.outputPath.empty()) {
        throw invalidCall("Destination " + std::to_string(options_.destination) +
                          " writes a file, but no output file was given");
    }
}

void Engine::checkOutput() const {
    checkOutputPath();
    if (!probeOnLoad) return;
    // Opening the temporary file beside the target proves the folder can be written.
    AtomicFile probe(options_.outputPath);
}

void Engine::writeExport() {
    if (Cancelled()) return;
    checkOutputPath();
    const std::string& path = options_.outputPath;
    // The export's file is opened before anything is drawn, which proves again that its
    // folder can be written (a failure there is tried again when the engine is released).
    // PNG pages are files of their own: the file opened is only the proof.
    std::optional<AtomicFile> file(std::in_place, path);
    if (options_.destination == destination::kPngFiles) file.reset();
    // A write that fails is raised once, not tried again when the engine is released.
    unwritten_ = false;
    switch (options_.destination) {
        case codes::kPdfFile: renderPdf(document(), *file); break;
        case codes::kJsonFile: writeFile(*file, [&](const Sink& write) { writeJson(*composer_, write); }); break;
        case codes::kTextFile:
            // Page by page, as each is laid out, form feeds between them.
            writeFile(*file, [&](const Sink& write) {
                // The form feed goes before each page but the first, so three pages get two and
                // none ends the file.
                composer_->forEachPage([&, first = true](Page& page) mutable {
                    if (!first) write("\f");
                    first = false;
                    write(renderTextPage(page));
                });
            });
            break;
        // Only the PNG code arrives here: flush calls for file destinations alone, and Show has
        // dealt with preview, printer and memory before.
        default: renderPng(document(), path); break;
    }
}

void Engine::print() {
    // Without a job the list stays as it was, and printRequested reads that as nothing sent.
    if (std::optional<PrintJob> job = printDocument(document(), options_.printerQueue)) printJobs_.push_back(*job);
}

// Raises the print event, in which the host may rebuild the report for the printer on this same
// engine, and returns the message for the preview. Success is judged by the job list: if it held
// two jobs before and holds two after, nothing was sent. Exceptions become text, so a failed print
// does not end the preview.
std::string Engine::printRequested() {
    const std::size_t before = printJobs_.size();
    try {
        // Lives for the try block only, so the count drops again even when the event raises, and
        // Finished goes back to the preview's own state.
        Counted during(printEvents_);
        raisePrintToPrinterButton();
    } catch (const std::exception& e) {
        return std::string("Printing failed: ") + e.what();
    }
    if (printJobs_.size() == before) return "Nothing was sent to the printer";
    return "Sent to the printer " + printJobs_.back().queue + " as job " + std::to_string(printJobs_.back().id);
}

void registerEngine() {
    brackwell::registerEngine(brackwell::kEngineProgId,
                              [](const brackwell::EngineOptions& options) -> std::shared_ptr<brackwell::Report> {
                                  auto engine = std::make_shared<Engine>(options);
                                  latest() = engine;
                                  return engine;
                              });
}

// Read when LoadLayout creates the composer, so a report already loaded keeps the moment it has.
void setPrintMoment(std::optional<double> moment) { printMoment() = moment; }

void setProbeOutputOnLoad(bool probe) { probeOnLoad = probe; }

// Null when this thread has created no engine through the factory, or when the last one has been
// released.
std::shared_ptr<Engine> latestEngine() { return latest().lock(); }

}  // namespace pagewright
