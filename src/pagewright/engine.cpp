/*
 * Builds a report from calls that load a layout, fill its sections and print them, then sends the
 * composed pages where the destination code says: preview, printer, file or memory. LoadLayout
 * starts afresh and makes the Composer that PrintSection, NewPage and Show need. For files,
 * unwritten_ remembers that an export is still due, so that the destructor can write it through
 * flush. Printing from the preview runs the component's build again inside printRequested, with a
 * shown flag and a printer choice of its own. A cancel from the progress lands in cancelled_,
 * which stops the writing.
 */
#include "pagewright/engine.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "core/error.h"
#include "pagewright/atomic_file.h"
#include "pagewright/engine_log.h"
#include "pagewright/errors.h"
#include "pagewright/json_renderer.h"
#include "pagewright/layout_cache.h"
#include "pagewright/preview.h"
#include "pagewright/printing.h"
#include "pagewright/report_file.h"
#include "platform/clock.h"

namespace pagewright {

namespace {

namespace codes = brackwell::destination;

// Returns the error instead of throwing it, so that the throw stands where the path ends.
brackwell::Error invalidCall(const std::string& description) {
    return brackwell::Error(errors::kInvalidCall, kErrorSource, description);
}

// Called by the constructor and by the setter, so that Show can treat what is neither preview,
// printer nor memory as a file.
void checkDestination(std::int32_t code) {
    if (code == codes::kPreview || code == codes::kPrinter || code == destination::kMemory || isFileDestination(code))
        return;
    throw invalidCall("Destination " + std::to_string(code) +
                      " is not one the engine knows; expected 0 (preview), 2 (printer), 6 (PDF file), 7 (JSON file), "
                      "8 (text file), 9 (PNG files) or 10 (kept in memory)");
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

// Ends the progress of the work when it leaves the scope, however it leaves.
class ProgressEnd {
public:
    explicit ProgressEnd(Progress& progress) : progress_(progress) {}
    // May run more than once for the same work: Show holds one of these, and so does the
    // writeExport it calls.
    ~ProgressEnd() { progress_.end(); }
    ProgressEnd(const ProgressEnd&) = delete;
    ProgressEnd& operator=(const ProgressEnd&) = delete;

private:
    Progress& progress_;
};

// Each thread has its own moment, so reports built side by side do not change one another's. Empty
// means that LoadLayout takes the clock.
std::optional<double>& printMoment() {
    thread_local std::optional<double> moment;
    return moment;
}

// Whether LoadLayout proves on this thread that a file destination's folder can be
// written (setProbeOutputOnLoad).
thread_local bool probeOnLoad = true;

// Weak, so that remembering the engine does not keep it alive: its release is what writes an
// export still due.
std::weak_ptr<Engine>& latest() {
    thread_local std::weak_ptr<Engine> engine;
    return engine;
}

// The text of the title's control as the section is about to be emitted, its label left
// out and trimmed.
std::string titleText(const LayoutTitle& title, const SectionState& section) {
    std::string text;
    const auto& elements = section.layout().elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto* control = std::get_if<TextControl>(&elements[i]);
        // Texts are found by the index of the element, and one the component did not set falls
        // back to the layout's. The loop runs on, so of several controls with this name the last
        // one counts.
        if (control && control->name == title.control) text = section.texts()[i].value_or(control->item.text);
    }
    // A search back from position 0 can only match at the start, so this is a prefix test. With
    // skip "Region:" the text "Region: North " becomes " North ", and the trimming below leaves
    // "North".
    if (!title.skip.empty() && text.rfind(title.skip, 0) == 0) text.erase(0, title.skip.size());
    const std::size_t first = text.find_first_not_of(' ');
    // Nothing but spaces gives an empty text, and title() then shows the layout's title text
    // alone.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

Engine::Engine(brackwell::EngineOptions options) : options_(std::move(options)) {
    checkDestination(options_.destination);
}

Engine::~Engine() {
    try {
        flush();
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the program, so the failure is reported
        // instead.
        reportUnraisedFailure(std::string("the report was not written: ") + e.what());
    }
}

bool Engine::Cancelled() {
    poll();
    return cancelled_ || interrupts_.interrupted();
}

// Only sets the flag: a later answer to go on does not take a cancel back. LoadLayout clears it.
void Engine::poll() {
    if (!progress_.building(pageCount())) cancelled_ = true;
}

// The step holds `this` and must not outlive the engine. It answers from cancelled_, so a cancel
// made before the writing began also stops it at the first page.
PageStep Engine::writingStep() {
    return [this](int page, int pages) {
        if (!progress_.writing(page, pages)) cancelled_ = true;
        return !cancelled_;
    };
}

void Engine::LoadLayout(const std::string& path) {
    // The old report goes first, so if loading or the output check below raises, no composer is
    // left and the destructor writes nothing.
    sections_.clear();
    composer_.reset();
    layout_.reset();
    titleFollows_.reset();
    shownFlag() = false;
    unwritten_ = false;
    cancelled_ = false;

    std::shared_ptr<const Layout> layout = sharedLayout(path);
    // Checked before the build, so that a missing output path or an unwritable folder is raised
    // now and not after the whole report is composed.
    if (isFileDestination(options_.destination)) checkOutput();
    layout_ = layout;
    for (const LayoutSection& section : layout_->sections) {
        if (section.role == SectionRole::Body) sections_.emplace(section.name, std::make_unique<SectionState>(section, path));
    }
    // A new composer, not the old one emptied: the preview's pages may still be held through
    // shownComposer_.
    composer_ = std::make_shared<Composer>(layout_, printMoment().value_or(brackwell::platform::now()));
    // Set before anything is emitted, so that a report without sections is still written to its
    // file.
    unwritten_ = true;
    progress_.begin(title());
}

SectionState& Engine::sectionState(const std::string& name) {
    poll();
    if (!layout_) throw invalidCall("No layout is loaded; call LoadLayout before asking for the section \"" + name + "\"");
    if (auto it = sections_.find(name); it != sections_.end()) return *it->second;
    // A band that exists but is not a body section gets its own message, since the name is right
    // and only the use is wrong.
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

// `operation` ends the error's sentence after "call LoadLayout before", so it must read on from
// there, as "Show" does.
Composer& Engine::composer(const char* operation) {
    if (!composer_) throw invalidCall(std::string("No layout is loaded; call LoadLayout before ") + operation);
    return *composer_;
}

brackwell::ReportSection& Engine::Section(const std::string& name) { return sectionState(name); }

void Engine::Destination(std::int32_t code) {
    poll();
    // Checked before it is stored, so a refused code leaves the destination as it was.
    checkDestination(code);
    options_.destination = code;
}

std::int32_t Engine::Destination() {
    poll();
    // The component reads the destination once its build is done: for one that it shows, Show
    // comes next; for the others it goes back to its host, and the export waits for release.
    if (isFileDestination(options_.destination) || options_.destination == destination::kMemory) progress_.end();
    return options_.destination;
}

void Engine::PrintSection(const std::string& name) {
    SectionState& section = sectionState(name);
    // Taken from the first printing of the title's section only: titleFollows_ is set from then
    // on, even to an empty text. It has to be read before the section is reset below.
    if (!titleFollows_ && layout_->title && layout_->title->section == name) {
        titleFollows_ = titleText(*layout_->title, section);
        progress_.retitle(title());
    }
    composer_->emit(section.layout(), section.texts());
    section.reset();
    unwritten_ = true;
}

void Engine::NewPage() {
    poll();
    composer("NewPage").newPage();
    unwritten_ = true;
}

void Engine::Show() {
    // Called for its check alone: without a layout it raises before anything is shown.
    composer("Show");
    const ProgressEnd ending(progress_);
    if (options_.destination == codes::kPreview) {
        progress_.end();
        // One preview serves later calls of Show too. Its callbacks hold `this` and come back into
        // printRequested and saveCopy.
        if (!preview_) {
            preview_ = std::make_unique<Preview>(Preview::Requests{
                [this](const PrintChoice& choice) { return printRequested(choice); },
                [this](std::int32_t kind, const std::string& path) { return saveCopy(kind, path); }},
                options_.printerQueue);
        }
        // Kept apart from composer_, which a rebuild for the printer replaces while the preview is
        // open; a saved copy must have the pages the preview shows.
        shownComposer_ = composer_;
        shownTitle_ = title();
        preview_->show(*composer_, shownTitle_);
    } else if (options_.destination == codes::kPrinter) {
        // A cancelled report is not printed but still counts as shown below, so that a component
        // waiting on Finished goes on.
        if (!Cancelled()) print();
    } else if (options_.destination != destination::kMemory) {
        // For kMemory nothing is done: the pages stay in the composer for document(), json() and
        // visitEmitted.
        writeExport();
    }
    shownFlag() = true;
}

bool Engine::Finished() {
    // Inside the print event the component waits on its rebuild for the printer, which is
    // done once the job is accepted; the preview it came from stays open meanwhile.
    if (printEvents_ > 0) return printShown_;
    return shown_ && !(preview_ && preview_->isOpen());
}

// The rebuild inside the print event has its own flag, so LoadLayout and Show there leave the
// preview's shown_ alone.
bool& Engine::shownFlag() { return printEvents_ > 0 ? printShown_ : shown_; }

void Engine::append(const Engine& other) {
    // An engine without a layout adds nothing and is no error, while this engine must have one
    // loaded.
    if (!other.composer_) return;
    composer("append").append(*other.composer_);
    unwritten_ = true;
}

void Engine::flush() {
    // An export already tried by Show is not repeated, unless a section, a new page or another
    // engine's pages came after it.
    if (isFileDestination(options_.destination) && composer_ && unwritten_) writeExport();
}

Document Engine::document() const {
    Document document = composer_ ? composer_->document() : Document{};
    document.title = title();
    document.creator = options_.creator;
    return document;
}

// A title in the options wins. Otherwise the layout's text "Sales" followed by "North" gives
// "Sales, North", and a layout without a title gives its file name without folder and extension.
std::string Engine::title() const {
    if (!options_.title.empty() || !layout_) return options_.title;
    if (!layout_->title) return std::filesystem::path(layout_->path).stem().string();
    const LayoutTitle& title = *layout_->title;
    if (!titleFollows_ || titleFollows_->empty()) return title.text;
    return title.text + ", " + *titleFollows_;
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
    // An empty path is refused even when the probe is switched off.
    if (!probeOnLoad) return;
    // Opening the temporary file beside the target proves the folder can be written.
    AtomicFile probe(options_.outputPath);
}

void Engine::writeExport() {
    // After a cancel from the progress unwritten_ stays set, but so does cancelled_, and the flush
    // on release ends at this same test.
    if (Cancelled()) return;
    // Asked again because the destination may have been switched to a file after LoadLayout, which
    // then had nothing to check.
    checkOutputPath();
    const ProgressEnd ending(progress_);
    // The export's file is opened before anything is drawn, which proves again that its
    // folder can be written (a failure there is tried again when the engine is released).
    ReportFile file(options_.destination, options_.outputPath);
    // A write that fails is raised once, not tried again when the engine is released.
    unwritten_ = false;
    file.write(*composer_, title(), options_.creator, writingStep());
}

void Engine::print() {
    // Inside the print event, the printer, copies and pages the user chose in the preview.
    const PrintChoice choice = printChoice_.value_or(PrintChoice{});
    std::optional<PrintJob> job;
    try {
        job = printDocument(chosenPages(document(), choice), choice.printer.empty() ? options_.printerQueue : choice.printer,
                            writingStep());
    } catch (const std::exception& e) {
        // Ended here, ahead of the ProgressEnd in Show, so that the progress is over before the
        // failure is reported.
        progress_.end();
        reportRaisedFailure(std::string("the report was not printed: ") + e.what());
        throw;
    }
    // Without a job the list does not grow, which is how printRequested knows that nothing was
    // sent.
    if (job) printJobs_.push_back(*job);
}

std::string Engine::printRequested(const PrintChoice& choice) {
    const std::size_t before = printJobs_.size();
    try {
        // Lives only in this block, so the count is back down before the catch runs, even when the
        // event throws.
        Counted during(printEvents_);
        printChoice_ = choice;
        raisePrintToPrinterButton();
        // Cleared here and in the catch, else a later print() would still use this printer and
        // these pages.
        printChoice_.reset();
    } catch (const std::exception& e) {
        printChoice_.reset();
        return std::string("Printing failed: ") + e.what();
    }
    if (printJobs_.size() == before) {
        return cancelled_ ? "Printing was cancelled; nothing was sent to the printer" : "Nothing was sent to the printer";
    }
    return "Sent to the printer " + printJobs_.back().queue + " as job " + std::to_string(printJobs_.back().id);
}

std::string Engine::saveCopy(std::int32_t kind, const std::string& path) {
    try {
        ReportFile file(kind, path);
        progress_.begin(shownTitle_);
        const ProgressEnd ending(progress_);
        // Not writingStep(): cancelling a copy stops this file alone and must not mark the report
        // itself as cancelled.
        const PageStep step = [this](int page, int pages) { return progress_.writing(page, pages); };
        if (!file.write(*shownComposer_, shownTitle_, options_.creator, step))
            return "Saving was cancelled; nothing was written";
    } catch (const std::exception& e) {
        return std::string("The copy was not saved: ") + e.what();
    }
    return "Saved a copy as " + path;
}

void registerEngine() {
    brackwell::registerEngine(brackwell::kEngineProgId,
                              [](const brackwell::EngineOptions& options) -> std::shared_ptr<brackwell::Report> {
                                  auto engine = std::make_shared<Engine>(options);
                                  latest() = engine;
                                  return engine;
                              });
}

// Takes effect at the next LoadLayout on this thread; a composer already made keeps the moment it
// was given.
void setPrintMoment(std::optional<double> moment) { printMoment() = moment; }

void setProbeOutputOnLoad(bool probe) { probeOnLoad = probe; }

// The engine last made by the registered factory on the calling thread, or null once it is
// released.
std::shared_ptr<Engine> latestEngine() { return latest().lock(); }

}  // namespace pagewright
