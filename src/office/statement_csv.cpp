#include "office/statement_csv.h"

#include "core/error.h"
#include "office/error_text.h"
#include "office/owner_runner.h"
#include "office/progress_engine.h"
#include "office/run_error.h"
#include "office/staged_output.h"
#include "pagewright/atomic_file.h"
#include "pagewright/csv_writer.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"

namespace brackwell::office {

void appendStatementCsvHeader(std::string& out) {
    pagewright::appendCsvRecord(
        out, {"owner code", "owner name", "property code", "block", "account code", "description", "amount"});
}

void appendStatementCsv(std::string& out, const std::string& ownerCode,
                        const std::vector<PropertyStatement>& properties) {
    for (const PropertyStatement& property : properties) {
        for (const StatementLine& line : property.lines) {
            pagewright::appendCsvRecord(out, {ownerCode, property.ownerName, property.propertyCode,
                                              blockName(line.block), line.accountCode, line.description,
                                              plainAmount(line.amount)});
        }
    }
}

std::vector<std::string> writeStatementCsv(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                                           unsigned jobs) {
    checkLayout(request.layout);
    // Held until the file is in place, so that an interrupt after the last owner still
    // writes nothing.
    pagewright::InterruptWatch interrupts;
    StagedOutput staged(request.outputPath);
    std::string text;
    appendStatementCsvHeader(text);
    const OwnerJob job = OwnerJob::readBack(request);
    {
        registerReportEngine();
        ProgressDisplay progress(request.propertyCount);
        OwnerRunChecks checks(owners, "no output was written");
            const std::size_t taken = runOwners(owners, job, jobs, [&](std::size_t i, OwnerOutcome& outcome) {
            if (!checks.take(i, outcome)) return false;
            appendStatementCsv(text, owners[i].code, outcome.statement);
            return true;
        });
        checks.finish(taken);
    }
    try {
        pagewright::writeFileAtomically(staged.stagingPath(), text);
    } catch (const Error& error) {
        throw RunFailure(staged.asTargetPaths("the statement failed: " + errorText(error) + "; no output was written"));
    }
    if (interrupts.interrupted()) throw RunCancelled("cancelled after every owner's statement was built; no output was written");
    return staged.commit();
}

}  // namespace brackwell::office
