#pragma once
// The command in the host application's part: a new clsReport gets the statement's
// parameters, the report engine is configured for the chosen presentation, and PrintReport
// runs the layout. A run counts as failed when it raised an error or when the component
// reported a failure in a message box (it reports and carries on).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "component/engine_factory.h"
#include "office/message_box_watch.h"

namespace brackwell {
class clsReport;
}

namespace pagewright {
class Engine;
}

namespace brackwell::office {

// Where a statement goes; StandardOutput writes its JSON or text there.
enum class Presentation { Preview, Printer, File, StandardOutput };

struct StatementRequest {
    double dateFrom = 0;
    double dateTo = 0;
    std::string fromText;    // "sFrom"
    std::string toText;      // "sTo"
    std::string selection;   // "sPropertySelect", in SQL list form
    bool allGroups = false;  // "bTax"
    std::string layout = "owner";
    Presentation presentation = Presentation::Preview;
    std::string outputPath;         // for File: the destination follows the extension
    std::string outputFormat;       // for StandardOutput: "json" or "txt"
    std::string printerQueue;       // for Printer: empty for the default queue
    bool csvByteOrderMark = false;  // CSV files begin with a UTF-8 byte-order mark, for spreadsheets
    std::size_t propertyCount = 0;  // for the progress line; 0 when unknown
    // Notices already shown (opening the database before the run), not shown again or
    // counted as problems when the component gives them in the run.
    std::vector<ShownBox> notices;
};

// Options for an engine of a report titled `what` over the request's period ("Owner
// statement, 1 April 2025 to 31 March 2026"), which the PDF and the print job are named
// after, with this program as the PDF's creator.
EngineOptions documentOptions(const std::string& what, const StatementRequest& request);

// Registers the report engine with the factory; once per process.
void registerReportEngine();

// The engine's destination for an output file, by its extension (.pdf, .png, .json, .txt);
// a UsageError naming `option` (such as "--output") and every format for any other (.csv,
// which the office writes itself, among them).
std::int32_t destinationFor(const std::string& path, const std::string& option = "--output");

// Writes the report the engine holds to standard output as `format` ("json" or "txt").
void writeToStandardOutput(pagewright::Engine& engine, const std::string& format);
// Writes the text to standard output; a RunFailure that says why when it cannot be written.
void writeToStandardOutput(const std::string& text);

// Tells on standard error which printer queue took each of the engine's print jobs, for
// `what` ("the statement").
void tellPrintJobs(const pagewright::Engine& engine, const std::string& what);

// Shows the engine's report as its destination says and, for the preview, waits until it
// is closed; the preview's print key sends the report to the printer after `rebuild`
// (which builds it again, when the report must be built afresh for the printer).
void presentReport(pagewright::Engine& engine, const std::function<void()>& rebuild = {});

// Makes `dir` (--home) the component's folder for this run; a UsageError when it is no folder.
void useHome(const std::string& dir);

// A UsageError listing the layouts there are when `name` is none of them.
void checkLayout(const std::string& name);

// Sets the request's parameters on a new component object: the period, its texts, the
// selection and whether every group is listed.
void setParameters(clsReport& report, const StatementRequest& request);

// The end of the message of a run in which the component reported `count` problems in
// message boxes (`kinds` of them different): "the component reported N problems (K
// different), shown above".
std::string reportedProblems(std::size_t count, std::size_t kinds);

// The size of this month's error log, 0 when there is none: a run that made it grow has
// written its failures there.
std::uintmax_t errorLogSize();

// The layout names in the component's folder (its *.rdn files), sorted.
std::vector<std::string> availableLayouts();

// Runs the statement. A UsageError for an unknown layout, an output file type the engine
// does not write or an output folder that cannot be written; a RunFailure when the run
// failed, in which case no output file is left; a RunCancelled when the user interrupted
// it, in which case nothing is written or printed (a preview on a terminal still shows what
// was built). Returns the files written.
std::vector<std::string> runStatement(const StatementRequest& request);

// What a cancel after `done` of `total` properties (0 when not known) left, as the command
// tells it: "cancelled after 3 of 20 properties; nothing was written".
std::string cancelMessage(std::size_t done, std::size_t total, Presentation presentation);

}  // namespace brackwell::office
