#pragma once
// The statement of many owners, built on several threads: each worker builds its owners'
// statements into engines that keep them in memory, each owner's summary after its
// properties when asked for, and they are laid one after another into the engine that
// presents the report, in owner order: a file, standard output, the printer or the
// preview. The report is the one a single run makes, page numbers and all.

#include <string>
#include <vector>

#include "office/owner_summary.h"
#include "office/owners.h"
#include "office/statement_host.h"

namespace brackwell::office {

// Presents the statement of the owners' properties as the request says (a file in PDF,
// PNG, JSON or text, standard output, the printer or the preview) with `jobs` workers;
// the owners `summaries` covers (when given) get their summary. Returns the files written.
// A RunFailure, with no file left, when the run failed; a RunCancelled when the user
// interrupted it, in which case nothing is written, printed or shown.
std::vector<std::string> runStatementInParallel(const StatementRequest& request,
                                                const std::vector<OwnerProperties>& owners, unsigned jobs,
                                                const OwnerSummaries* summaries = nullptr);

}  // namespace brackwell::office
