/*
 * Builds the statements of all owners as one CSV text in memory and writes it in a single step.
 * writeStatementCsv() stages the file and calls statementCsv(), which adds the header and then,
 * for each outcome runOwners hands over and the checks accept, that owner's records. Nothing
 * reaches the target until the text is complete and no interrupt has come.
 */
#include "office/statement_csv.h"

#include "core/error.h"
#include "core/ole_date.h"
#include "office/error_text.h"
#include "office/owner_runner.h"
#include "office/run_error.h"
#include "office/staged_output.h"
#include "pagewright/atomic_file.h"
#include "pagewright/csv_writer.h"
#include "pagewright/interrupt.h"

namespace brackwell::office {

namespace {

// The totals every property (and, asked for, every owner) ends with.
struct Total {
    const char* block;
    const char* description;
    // A pointer to member, so that one loop can read the same five figures from a property's or an
    // owner's totals. The order of the table is the order of the records.
    Cents StatementFigures::*figure;
};
constexpr Total kTotals[] = {
    {"Income", "Total income", &StatementFigures::income},
    {"Expenses", "Total expenses", &StatementFigures::expenses},
    {"Net profit", "Net profit", &StatementFigures::netProfit},
    {"Depreciation", "Total depreciation", &StatementFigures::depreciation},
    {"Net after depreciation", "Net after depreciation", &StatementFigures::netAfterDepreciation},
};

// An OLE date keeps the time of day as its fraction; only the day goes into the record.
std::string isoDay(double date) { return ole::formatIso(ole::datePart(date)); }

}  // namespace

void appendStatementCsvHeader(std::string& out, const StatementRequest& request) {
    out += pagewright::csvStart(request.csvByteOrderMark);
    // These ten columns must stay in step with the two record lists in appendStatementCsv, which
    // fill them by position.
    pagewright::appendCsvRecord(out, {"from", "to", "owner code", "owner name", "property code", "kind", "block",
                                      "account code", "description", "amount"});
}

void appendStatementCsv(std::string& out, const StatementRequest& request, const std::string& ownerCode,
                        const std::vector<PropertyStatement>& properties, bool ownerTotals) {
    const std::string from = isoDay(request.dateFrom);
    const std::string to = isoDay(request.dateTo);
    // Writes one record per row of kTotals. The account code is left empty, as a total belongs to
    // no account, and the owner's totals pass an empty property code too.
    auto totals = [&](const std::string& ownerName, const std::string& property, const char* kind,
                      const StatementFigures& figures) {
        for (const Total& total : kTotals) {
            pagewright::appendCsvRecord(out, {from, to, ownerCode, ownerName, property, kind, total.block, "",
                                              total.description, plainAmount(figures.*total.figure)});
        }
    };
    for (const PropertyStatement& property : properties) {
        for (const StatementLine& line : property.lines) {
            pagewright::appendCsvRecord(out, {from, to, ownerCode, property.ownerName, property.propertyCode, "line",
                                              blockName(line.block), line.accountCode, line.description,
                                              plainAmount(line.amount)});
        }
        // Stands outside the loop over the lines, so a property without any lines still gets its
        // five totals.
        totals(property.ownerName, property.propertyCode, "total", property.figures);
    }
    if (!ownerTotals) return;
    const OwnerFigures owner = ownerFigures(ownerCode, properties);
    totals(owner.name, "", "owner total", owner.total);
}

std::string statementCsv(const StatementRequest& request, const std::vector<OwnerProperties>& owners, unsigned jobs,
                         const OwnerSummaries* totals) {
    checkLayout(request.layout);
    std::string text;
    appendStatementCsvHeader(text, request);
    const OwnerJob job = OwnerJob::readBack(request);
    registerReportEngine();
    OwnerRunChecks checks(owners, "no output was written");
    const std::size_t taken = runOwners(owners, job, jobs, [&](std::size_t i, OwnerOutcome& outcome) {
        // A refused outcome adds no records, so the text holds accepted owners only.
        if (!checks.take(i, outcome)) return false;
        // Without summaries no owner gets total records; with them, only the owners they cover.
        appendStatementCsv(text, request, owners[i].code, outcome.statement, totals && totals->covers(owners[i]));
        return true;
    });
    checks.finish(taken);
    return text;
}

std::vector<std::string> writeStatementCsv(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                                           unsigned jobs, const OwnerSummaries* totals) {
    // statementCsv() checks the layout again for its direct callers; checking here as well reports
    // an unknown layout before the private folder is made.
    checkLayout(request.layout);
    // Held until the file is in place, so that an interrupt after the last owner still
    // writes nothing.
    pagewright::InterruptWatch interrupts;
    StagedOutput staged(request.outputPath);
    const std::string text = statementCsv(request, owners, jobs, totals);
    try {
        // The error may name the private path, hence the translation in the handler.
        pagewright::writeFileAtomically(staged.stagingPath(), text);
    } catch (const Error& error) {
        throw RunFailure(staged.asTargetPaths("the statement failed: " + errorText(error) + "; no output was written"));
    }
    // The last look before the move: a cancel that came while the file was being written still
    // counts.
    if (interrupts.interrupted()) throw RunCancelled("cancelled after every owner's statement was built; no output was written");
    return staged.commit();
}

}  // namespace brackwell::office
