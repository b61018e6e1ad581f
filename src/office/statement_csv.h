#pragma once
// The statement as CSV for spreadsheets: a header record, then one record per printed line
// (owner code, owner name, property code, block, account code, description, amount with a
// period as its decimal separator).

#include <string>
#include <vector>

#include "office/owners.h"
#include "office/statement_host.h"
#include "office/statement_lines.h"

namespace brackwell::office {

void appendStatementCsvHeader(std::string& out);
void appendStatementCsv(std::string& out, const std::string& ownerCode,
                        const std::vector<PropertyStatement>& properties);

// Writes the statement of every owner's properties as one CSV file at the request's output
// path, the owners built by `jobs` workers; returns the file written. A RunFailure, with
// no file left, when the run failed; a RunCancelled when the user interrupted it.
std::vector<std::string> writeStatementCsv(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                                           unsigned jobs);

}  // namespace brackwell::office
