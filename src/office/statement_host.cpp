/*
 * Turns a statement request into engine settings, runs the report component and delivers the
 * result as a preview, a print job, a file or standard output. runStatement() is the main path: it
 * checks the request, stages a file if one is wanted, sets the options, builds the report, and
 * commits only if there was no error, cancel or reported problem. The options must be set and the
 * engine registered before the report is made. The smaller functions check options and layouts and
 * word the messages for this and other kinds of run.
 */
#include "office/statement_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "component/clsReport.h"
#include "component/engine_factory.h"
#include "core/error.h"
#include "core/variant.h"
#include "data/lookup.h"
#include "data/error_report.h"
#include "office/error_text.h"
#include "office/message_box_watch.h"
#include "office/progress_engine.h"
#include "office/run_error.h"
#include "office/staged_output.h"
#include "pagewright/drawing.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"
#include "pagewright/terminal_pager.h"
#include "pagewright/text_renderer.h"
#include "platform/files.h"
#include "statement/owner_statement.h"

namespace brackwell::office {

namespace fs = std::filesystem;

// The extension alone decides, in any case: "Owner.PDF" gives the PDF destination. A .csv path
// ends in the last error although its text offers CSV, because no engine destination stands for
// it; a caller must send such a path to the CSV writer first.
std::int32_t destinationFor(const std::string& path, const std::string& option) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".pdf") return destination::kPdfFile;
    if (extension == ".json") return destination::kJsonFile;
    if (extension == ".txt") return destination::kTextFile;
    if (extension == ".png") return pagewright::destination::kPngFiles;
    if (extension == ".svg") {
        throw UsageError(option + " " + path +
                         ": the report engine does not write SVG; use .pdf, .png, .json, .txt or .csv");
    }
    throw UsageError(option + " " + path +
                     ": the file's extension must say what to write: .pdf, .png (one file per page), .json, .txt or "
                     ".csv (for spreadsheets)");
}

// Any format other than "json" is written as text.
void writeToStandardOutput(pagewright::Engine& engine, const std::string& format) {
    writeToStandardOutput(format == "json" ? engine.json() : pagewright::renderText(engine.document()));
}

void writeToStandardOutput(const std::string& text) {
    // Cleared first so that an old error is not given as the reason. A stream can fail without
    // setting errno; it is then still 0 and the message ends without a reason.
    errno = 0;
    // The flush makes a full disk or a closed pipe show up here, while it can still be told as a
    // failure, and not when the program exits.
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
    if (std::cout) return;
    const int error = errno;
    throw RunFailure("cannot write to standard output" + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
}

// Goes to standard error, so that standard output carries nothing but the report.
void tellPrintJobs(const pagewright::Engine& engine, const std::string& what) {
    for (const pagewright::PrintJob& job : engine.printJobs())
        std::cerr << "brackwell: the printer queue " << job.queue << " took " << what << " as job " << job.id << "\n";
}

void presentReport(pagewright::Engine& engine, const std::function<void()>& rebuild) {
    // The handler runs while the preview is open: it turns the same engine to the printer, builds
    // the report again if the caller gave a way to, and shows it.
    engine.subscribePrintToPrinterButton([&] {
        engine.Destination(destination::kPrinter);
        if (rebuild) rebuild();
        engine.Show();
    });
    engine.Show();
    while (!engine.Finished()) Pause(1);
    // The handler refers to this call's arguments, so it must be gone before they are.
    engine.subscribePrintToPrinterButton(nullptr);
}

// The path is stored as an absolute one, so a later change of working directory does not alter its
// meaning, and it replaces a value already in the environment. As setenv is not safe beside
// threads that read the environment, call this before any are started.
void useHome(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        throw UsageError("--home " + dir + ": no such folder; give the folder that holds the layouts");
    }
    ::setenv("BRACKWELL_HOME", fs::absolute(dir).lexically_normal().c_str(), 1);
}

// A slash is refused before the name is used to form a path, so a layout name cannot point out of
// the layouts folder. An empty name falls through to the error that lists what is there; layouts
// "owner" and "summary" are shown as "owner, summary".
void checkLayout(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        throw UsageError("--layout " + name +
                         ": a layout is named by its plain name, without '/' (such as owner); to use layouts in "
                         "another folder, give --home DIR");
    }
    if (!name.empty() && platform::isOrdinaryFile(OwnerStatement::LayoutPath(name))) return;
    std::vector<std::string> layouts = availableLayouts();
    std::string known;
    for (const std::string& layout : layouts) known += (known.empty() ? "" : ", ") + layout;
    throw UsageError("there is no layout '" + name + "' in " + platform::componentFolder() +
                     (layouts.empty() ? "; there are no layouts there at all, so give --home DIR naming the folder "
                                        "that holds the .rdn files"
                                      : "; the layouts there are: " + known));
}

EngineOptions documentOptions(const std::string& what, const StatementRequest& request) {
    EngineOptions options;
    options.title = what + ", " + request.fromText + " to " + request.toText;
    options.creator = std::string("Brackwell ") + BRACKWELL_VERSION;
    return options;
}

namespace {

// For a file, `staged` must already hold a value, as it is read without a test; runStatement()
// fills it first. Standard output uses the memory destination, from which the text is taken after
// the build.
EngineOptions engineOptionsFor(const StatementRequest& request, const std::optional<StagedOutput>& staged) {
    EngineOptions options = documentOptions("Owner statement", request);
    switch (request.presentation) {
        case Presentation::Preview: options.destination = destination::kPreview; break;
        case Presentation::Printer:
            options.destination = destination::kPrinter;
            options.printerQueue = request.printerQueue;
            break;
        case Presentation::File:
            options.destination = destinationFor(request.outputPath);
            options.outputPath = staged->stagingPath();
            break;
        case Presentation::StandardOutput: options.destination = pagewright::destination::kMemory; break;
    }
    return options;
}

}  // namespace

// The period is passed twice: as dates in DateFrom and DateTo, and in the request's own wording in
// sFrom and sTo. The names are the keys of the parameters and must not be changed here alone.
void setParameters(clsReport& report, const StatementRequest& request) {
    report.SetParam("DateFrom", Variant::fromDate(request.dateFrom));
    report.SetParam("DateTo", Variant::fromDate(request.dateTo));
    report.SetParam("sFrom", Variant(request.fromText));
    report.SetParam("sTo", Variant(request.toText));
    report.SetParam("sPropertySelect", Variant(request.selection));
    report.SetParam("bTax", Variant(request.allGroups));
}

// Three problems of two kinds give "3 problems (2 different)"; when all differ, the bracket is
// left out.
std::string reportedProblems(std::size_t count, std::size_t kinds) {
    return "the component reported " + (count == 1 ? std::string("a problem") : std::to_string(count) + " problems") +
           (kinds < count ? " (" + std::to_string(kinds) + " different)" : "") + ", shown above";
}

// A log that does not exist counts as empty, so one that the run creates is seen as having grown.
std::uintmax_t errorLogSize() {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(errorLogPath(), ec);
    return ec ? 0 : size;
}

void registerReportEngine() {
    // The static initialiser registers the engine on the first call only, even when several
    // threads arrive together; later calls do nothing.
    static const bool registered = (pagewright::registerEngine(), true);
    (void)registered;
}

std::vector<std::string> availableLayouts() {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be read gives an empty list and no error, which checkLayout() words as
    // no layouts at all.
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::componentFolder(), ec)) {
        if (entry.path().extension() == ".rdn" && platform::isOrdinaryFile(entry.path().string()))
            names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified; sorting keeps lists and messages the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// With 3 of 12 done, a print run gives "cancelled after 3 of 12 properties; nothing was printed".
// An unknown total of 0 drops the "of" part, and 0 of 0 reads as cancelled before the run began.
std::string cancelMessage(std::size_t done, std::size_t total, Presentation presentation) {
    std::string text = "cancelled ";
    if (done == 0 && total == 0) {
        text += "before the run began";
    } else if (total > 0 && done >= total && presentation == Presentation::File) {
        // Every property was built: the file was being drawn.
        text += "while the file was drawn, after all " + std::to_string(total) + " properties were built";
    } else {
        text += "after " + std::to_string(done) + (total > 0 ? " of " + std::to_string(total) : "") + " properties";
    }
    switch (presentation) {
        case Presentation::Printer: return text + "; nothing was printed";
        case Presentation::Preview:
            // A preview in the terminal pager ends without the closing words. Where no pager can
            // run on these streams, it is treated like written output and gets them.
            if (pagewright::TerminalPager::canRun(STDIN_FILENO, STDOUT_FILENO)) return text;
            break;
        case Presentation::File:
        case Presentation::StandardOutput: break;
    }
    return text + "; nothing was written";
}

std::vector<std::string> runStatement(const StatementRequest& request) {
    pagewright::InterruptWatch interrupts;
    const auto cancelled = [&](std::size_t done) {
        return RunCancelled(cancelMessage(done, request.propertyCount, request.presentation));
    };
    if (interrupts.interrupted()) throw cancelled(0);
    checkLayout(request.layout);
    std::optional<StagedOutput> staged;
    // Worked out before the private folder exists, so a bad extension leaves nothing to clear
    // away. For other presentations the value only has to differ from the PNG one tested at the
    // end.
    const std::int32_t destination =
        request.presentation == Presentation::File ? destinationFor(request.outputPath) : destination::kPreview;
    if (request.presentation == Presentation::File) staged.emplace(request.outputPath);
    const bool writes = staged || request.presentation == Presentation::StandardOutput;
    setEngineOptions(engineOptionsFor(request, staged));
    registerReportEngine();

    // Taken before the build, so that the error log is mentioned only if this run added to it.
    const std::uintmax_t logSizeBefore = errorLogSize();
    // Made after the registration, as it wraps the engine creator it finds, and outside the try
    // block, so that the handler can still ask how many properties were done.
    ProgressDisplay progress(request.propertyCount);
    MessageBoxWatch boxes(MessageBoxWatch::Mode::Show, request.notices);
    try {
        clsReport report;
        setParameters(report, request);
        report.PrintReport(request.layout);
        // The export is written when the engine is released; writing it now, while the
        // run still holds the engine, lets a write failure be told as an error.
        std::shared_ptr<pagewright::Engine> engine = pagewright::latestEngine();
        // Nothing is flushed once the component has shown a problem, since the run will be refused
        // below anyway.
        if (staged && boxes.count() == 0 && engine) engine->flush();
        if (engine) tellPrintJobs(*engine, "the statement");
        if (request.presentation == Presentation::StandardOutput && boxes.count() == 0 && engine &&
            !interrupts.interrupted())
            writeToStandardOutput(*engine, request.outputFormat);
    } catch (const Error& error) {
        // An interrupt can surface as an error from the engine, so the cancel is looked at first
        // and the run is not reported as failed.
        if (interrupts.interrupted()) throw cancelled(progress.done());
        const std::string text = "the statement failed: " + errorText(error) + (writes ? "; no output was written" : "");
        throw RunFailure(staged ? staged->asTargetPaths(text) : text);
    }
    // A cancel outweighs what the component reported meanwhile: nothing is written either way.
    if (interrupts.interrupted()) throw cancelled(progress.done());
    // The component tells of problems in message boxes and may return normally, so the number of
    // boxes decides whether the run succeeded. This must stay ahead of the commit, or a faulty
    // report would replace the earlier file.
    if (boxes.count() > 0) {
        throw RunFailure(reportedProblems(boxes.count(), boxes.distinctCount()) +
                         (writes ? "; no output was written" : "") +
                         (errorLogSize() > logSizeBefore ? "; the details are in the error log " + errorLogPath() : ""));
    }
    if (!staged) return {};
    std::vector<std::string> written = staged->commit();
    if (destination == pagewright::destination::kPngFiles) {
        try {
            // Needs the number of pages just placed, so it follows the commit: after 5 pages
            // earlier and 3 now, the last two would otherwise remain beside the new ones. If it
            // fails the run is reported as failed, although the new pages are already in place.
            pagewright::removeEarlierPages(request.outputPath, static_cast<int>(written.size()));
        } catch (const Error& error) {
            throw RunFailure(error.description());
        }
    }
    return written;
}

}  // namespace brackwell::office
