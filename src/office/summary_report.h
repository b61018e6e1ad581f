#pragma once
// The owners' summary: each owner's figures (and each property's) taken from the owner's
// statement as it prints them, laid out through the summary layout in the report engine,
// or written as CSV. Its figures cannot disagree with the statements': they are read back
// from the statements themselves.

#include <string>
#include <vector>

#include "component/report_engine.h"
#include "office/owner_figures.h"
#include "office/owners.h"
#include "office/statement_host.h"
#include "office/statement_lines.h"

namespace brackwell::office {

// Builds every owner's statement (with `jobs` workers) and keeps the figures. Raises as
// the statement run does, with nothing written.
std::vector<OwnerFigures> statementFigures(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                                           unsigned jobs);

// Emits the summary into an engine that has the summary layout loaded: "Header" with the
// period, an "Owner" line per owner, with `byProperty` a "Property" line per property
// below it, and the "Total".
void emitSummary(Report& report, const std::vector<OwnerFigures>& owners, bool byProperty, const std::string& period);

// The summary as CSV: a record per owner (and per property), then the total; after a
// UTF-8 byte-order mark when `byteOrderMark`.
std::string summaryCsv(const std::vector<OwnerFigures>& owners, bool byProperty, bool byteOrderMark);

}  // namespace brackwell::office
