#pragma once
// The command in the host application's part: a new clsReport gets the statement's
// parameters, the report engine is configured for the chosen presentation, and PrintReport
// runs the layout. A run counts as failed when it raised an error or when the component
// reported a failure in a message box (it reports and carries on).

#include <cstddef>
#include <string>
#include <vector>

#include "cli/message_box_watch.h"

namespace brackwell::cli {

enum class Presentation { Preview, Printer, File };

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
    std::string printerQueue;       // for Printer: empty for the default queue
    std::size_t propertyCount = 0;  // for the progress line; 0 when unknown
    // Notices already shown (opening the database before the run), not shown again or
    // counted as problems when the component gives them in the run.
    std::vector<ShownBox> notices;
};

// Registers the report engine with the factory; once per process.
void registerReportEngine();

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

}  // namespace brackwell::cli
