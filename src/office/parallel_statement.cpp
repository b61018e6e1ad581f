/*
 * Builds a single report from many owners: runOwners hands over each owner's engine, the engines
 * are appended to one whole engine, and that engine is presented once at the end. A file is drawn
 * under a staging path and committed as the last step. Until then an error or an interrupt ends in
 * an exception whose text says that nothing was written, printed or shown.
 */
#include "office/parallel_statement.h"

#include <optional>

#include "core/error.h"
#include "office/error_text.h"
#include "office/owner_runner.h"
#include "office/run_error.h"
#include "office/staged_output.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"
#include "statement/owner_statement.h"

namespace brackwell::office {

std::vector<std::string> runStatementInParallel(const StatementRequest& request,
                                                const std::vector<OwnerProperties>& owners, unsigned jobs,
                                                const OwnerSummaries* summaries) {
    // Layouts are checked before anything is staged or any owner is built.
    checkLayout(request.layout);
    if (summaries) checkLayout(kOwnerSummaryLayout);
    EngineOptions options = documentOptions("Owner statement", request);
    std::optional<StagedOutput> staged;
    switch (request.presentation) {
        case Presentation::File:
            options.destination = destinationFor(request.outputPath);
            staged.emplace(request.outputPath);
            // The engine draws to the staging path, so the requested path is left alone until
            // commit.
            options.outputPath = staged->stagingPath();
            break;
        case Presentation::Printer:
            options.destination = destination::kPrinter;
            options.printerQueue = request.printerQueue;
            break;
        case Presentation::Preview: options.destination = destination::kPreview; break;
        case Presentation::StandardOutput: options.destination = pagewright::destination::kMemory; break;
    }
    // Only a file request fills `staged`, so this holds for a file or standard output and picks
    // the wording of every later message.
    const bool writes = staged || request.presentation == Presentation::StandardOutput;
    const std::string nothing = writes                                            ? "no output was written"
                                : request.presentation == Presentation::Printer ? "nothing was printed"
                                                                                : "nothing was shown";
    const std::string properties = std::to_string(request.propertyCount) + " properties";
    pagewright::InterruptWatch interrupts;
    std::optional<pagewright::Engine> whole;
    OwnerJob job = OwnerJob::readBack(request);
    job.readStatement = false;
    // The take callback below appends outcome.engine, so the job has to keep it.
    job.keepEngine = true;
    job.summaries = summaries;
    try {
        whole.emplace(options);
        whole->LoadLayout(OwnerStatement::LayoutPath(request.layout));
        registerReportEngine();
        {
            OwnerRunChecks checks(owners, nothing);
            const std::size_t taken = runOwners(owners, job, jobs, [&](std::size_t i, OwnerOutcome& outcome) {
                // An outcome that the checks refuse is never appended to the report.
                if (!checks.take(i, outcome)) return false;
                if (outcome.engine) whole->append(*outcome.engine);
                return true;
            });
            checks.finish(taken);
        }
        // This test comes before the switch because pages sent to the printer or shown on screen
        // cannot be taken back.
        if (interrupts.interrupted())
            throw RunCancelled("cancelled after all " + properties + " were built; " + nothing);
        switch (request.presentation) {
            // The flush draws the file at the staging path; the target is still untouched.
            case Presentation::File: whole->flush(); break;
            case Presentation::StandardOutput: writeToStandardOutput(*whole, request.outputFormat); break;
            case Presentation::Printer:
            case Presentation::Preview:
                presentReport(*whole);
                tellPrintJobs(*whole, "the statement");
                break;
        }
    } catch (const Error& error) {
        const std::string text = "the statement failed: " + errorText(error) + "; " + nothing;
        throw RunFailure(staged ? staged->asTargetPaths(text) : text);
    }
    // An interrupt while the file was drawn leaves nothing either.
    if (staged && interrupts.interrupted())
        throw RunCancelled("cancelled while the statement of all " + properties + " was written; " + nothing);
    // Only a file run has paths to return; the other presentations give an empty list.
    return staged ? staged->commit() : std::vector<std::string>{};
}

}  // namespace brackwell::office
