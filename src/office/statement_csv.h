#pragma once
// The statement as CSV for spreadsheets: a header record, then for each property a record
// per printed line (kind "line": income, expense, management fee and depreciation lines)
// and the same five totals (kind "total": income, expenses, net profit, depreciation, net
// after depreciation, 0.00 where nothing depreciates), and, when asked for, the owner's
// five totals after the owner's last property (kind "owner total"). Every record carries
// the period as ISO dates; amounts are as printed, with a period as decimal separator, so
// that the "net after depreciation" totals add up to the summary's.

#include <string>
#include <vector>

#include "office/owner_summary.h"
#include "office/owners.h"
#include "office/statement_host.h"
#include "office/statement_lines.h"

namespace brackwell::office {

// The header record, after a UTF-8 byte-order mark when the request asks for one.
void appendStatementCsvHeader(std::string& out, const StatementRequest& request);
// The records of one owner's statement, with the owner's totals when `ownerTotals`.
void appendStatementCsv(std::string& out, const StatementRequest& request, const std::string& ownerCode,
                        const std::vector<PropertyStatement>& properties, bool ownerTotals);

// The CSV text of every owner's statement, the owners built by `jobs` workers; the owners
// that `totals` covers (when given) get their owner total records. A RunFailure when the
// run failed; a RunCancelled when the user interrupted it.
std::string statementCsv(const StatementRequest& request, const std::vector<OwnerProperties>& owners, unsigned jobs,
                         const OwnerSummaries* totals);

// Writes statementCsv() as one file at the request's output path; returns the file
// written. No file is left when the run failed or was cancelled.
std::vector<std::string> writeStatementCsv(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                                           unsigned jobs, const OwnerSummaries* totals);

}  // namespace brackwell::office
