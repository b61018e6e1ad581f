#pragma once
// A statement per owner in a folder, with their index: each owner's statement in a file
// named from the owner's code and numbered on its own ("Page 1 of 2" within the file), and
// index.csv beside them with each owner's file, pages, properties and figures. The files
// are written into a private folder and moved into place when every owner's statement
// succeeded; otherwise the folder is left as it was.

#include <optional>
#include <string>
#include <vector>

#include "office/owner_summary.h"
#include "office/owners.h"
#include "office/statement_host.h"

namespace brackwell::office {

struct PerOwnerOptions {
    std::string folder;
    std::string format = "pdf";  // pdf, png, json, txt or csv
    bool force = false;          // replace this run's files in a folder that is not empty
    bool keepGoing = false;      // write the owners that succeeded though others failed
    unsigned jobs = 1;
    std::string databaseFile;  // never replaced, should the folder hold it
    // When given, the owners it covers end their file with their summary (a CSV file with
    // the owner's total records).
    std::optional<OwnerSummaries> summaries;
};

// The formats --format takes.
const std::vector<std::string>& perOwnerFormats();

// Writes the statements and the index; returns the folder written. A UsageError or
// RunFailure as the statement run gives them, and a RunCancelled when the user
// interrupted the run. With `keepGoing` the owners whose statements failed are left out
// (of the files and the index), listed on standard error with why, and a RunFailure then
// says what was written.
std::string writePerOwner(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                          const PerOwnerOptions& options);

}  // namespace brackwell::office
