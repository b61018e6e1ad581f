#pragma once
// Pagewright's report engine behind the component's engine contract: loads a layout, lays
// the emitted sections out on pages and presents them as the host configured it, in a
// terminal preview, on a printer, or as a PDF, JSON, text or PNG export. A cancelled
// report is no export: once the user interrupted the run, the engine writes no file,
// sends no print job and puts no text on standard output; the preview on a terminal
// still shows what was built.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/engine_factory.h"
#include "component/report_engine.h"
#include "pagewright/composer.h"
#include "pagewright/interrupt.h"
#include "pagewright/layout.h"
#include "pagewright/printing.h"
#include "pagewright/progress.h"
#include "pagewright/section_state.h"

namespace pagewright {

class Preview;

// Destinations beyond those of the contract.
namespace destination {
inline constexpr std::int32_t kPngFiles = 9;  // one PNG per page, "-NNNN" before the extension
// Nothing is presented or written: the report stays in the engine, where the host reads
// it (document(), visitEmitted()) before it releases the component.
inline constexpr std::int32_t kMemory = 10;
}

class Engine final : public brackwell::Report {
public:
    // Raises brackwell::Error for a destination code the engine does not know.
    explicit Engine(brackwell::EngineOptions options);
    // Writes a file destination's export if it is not yet written; a failure is said as
    // reportUnraisedFailure says it (standard error; on Windows also the log and a box),
    // since a destructor cannot raise it (call flush() to get it).
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Cancelled() override;
    // Starts afresh from the layout file. For a file destination it also checks that the
    // output file can be written, so that a run fails before any work is done.
    void LoadLayout(const std::string& path) override;
    brackwell::ReportSection& Section(const std::string& name) override;
    void Destination(std::int32_t code) override;
    std::int32_t Destination() override;
    void PrintSection(const std::string& name) override;
    // Preview: the pager in a terminal (else the text pages on standard output), or the
    // preview window on Windows. Printer: the pages go to the configured printer (a job
    // refused is also said as reportRaisedFailure says it). Files: the export is written.
    // Raises brackwell::Error when the output cannot be written whole.
    void Show() override;
    void NewPage() override;
    // True once the shown report is done with: the preview closed, the print job
    // accepted, or the export written. While the preview raises PrintToPrinterButton,
    // the rebuild for the printer is finished once its job is accepted; once the preview
    // is closed the run is finished whatever became of that rebuild.
    bool Finished() override;

    // Adds the report another engine built after this one's, on a new page: one of the same
    // layout file as if it had been emitted here, one of another layout (of the same page
    // size) with that layout's own bands; "Page N of M" counts every page (Composer::append).
    void append(const Engine& other);

    // Writes the export of a file destination now (atomically), if anything was emitted
    // since it was last written and the run was not cancelled; raises brackwell::Error
    // when it cannot be written.
    void flush();

    // The pages laid out so far, fields resolved, under the report's title.
    Document document() const;
    // The title the host gave, else the layout's own title (with the text of the control it
    // names, once emitted), else the layout's name.
    std::string title() const;
    // The print jobs the printer destination sent, in order.
    const std::vector<PrintJob>& printJobs() const { return printJobs_; }
    // How many pages they make (at least one once a layout is loaded).
    int pageCount() const;
    // The sections emitted so far, page by page, as the JSON export lists them.
    std::string json();
    // Walks the sections emitted so far, page by page (Composer::visitEmitted).
    void visitEmitted(EmittedVisitor& visitor) const;

private:
    Composer& composer(const char* operation);
    SectionState& sectionState(const std::string& name);
    // Lets the progress window answer, and takes its Cancel; every call of the component does.
    void poll();
    // The step of an export or print job: shows the page written and takes a Cancel.
    PageStep writingStep();
    void checkOutputPath() const;
    void checkOutput() const;
    void writeExport();
    void print();
    std::string printRequested(const PrintChoice& choice);
    std::string saveCopy(std::int32_t kind, const std::string& path);
    bool& shownFlag();

    brackwell::EngineOptions options_;
    InterruptWatch interrupts_;
    Progress progress_;
    // The user cancelled the build (or its export or print job) since the layout was loaded.
    bool cancelled_ = false;
    std::shared_ptr<const Layout> layout_;
    std::map<std::string, std::unique_ptr<SectionState>, std::less<>> sections_;
    std::shared_ptr<Composer> composer_;
    // What the preview shows, which a rebuild for the printer leaves alone, and its title.
    std::shared_ptr<const Composer> shownComposer_;
    std::string shownTitle_;
    // Inside the print event: what the user chose to print.
    std::optional<PrintChoice> printChoice_;
    // The first text the control named by the layout's title was emitted with.
    std::optional<std::string> titleFollows_;
    std::unique_ptr<Preview> preview_;
    // The report built outside the print event has been shown; and, apart from it, the
    // rebuild inside the event, so that a failed rebuild leaves the preview's state alone.
    bool shown_ = false;
    bool printShown_ = false;
    bool unwritten_ = false;
    std::vector<PrintJob> printJobs_;
    int printEvents_ = 0;  // PrintToPrinterButton events being handled
};

// Registers the engine with the factory as "Pagewright.Report".
void registerEngine();

// The moment (an OLE date) that the reports of engines loading a layout on this thread
// count as printed at: what their date field and a PDF's creation date show, so that
// reports built side by side say the same. nullopt: the moment the layout is loaded.
void setPrintMoment(std::optional<double> moment);

// Whether engines loading a layout on this thread prove at once that their output file's
// folder can be written, by opening a file there (the default). A host whose engines write
// into a folder it made for the run turns it off: a folder that cannot be written is then
// told when the export is written, without a file made and removed for every engine.
void setProbeOutputOnLoad(bool probe);

// The engine the factory created last on this thread, while it is alive; lets a host
// flush its export or read the report.
std::shared_ptr<Engine> latestEngine();

}  // namespace pagewright
