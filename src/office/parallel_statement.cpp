#include "office/parallel_statement.h"

#include <optional>

#include "core/error.h"
#include "office/error_text.h"
#include "office/owner_runner.h"
#include "office/progress_engine.h"
#include "office/run_error.h"
#include "office/staged_output.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"
#include "statement/owner_statement.h"

namespace brackwell::office {

std::vector<std::string> runStatementInParallel(const StatementRequest& request,
                                                const std::vector<OwnerProperties>& owners, unsigned jobs) {
    checkLayout(request.layout);
    const std::int32_t destination = destinationFor(request.outputPath);
    pagewright::InterruptWatch interrupts;
    StagedOutput staged(request.outputPath);
    EngineOptions options = documentOptions("Owner statement", request);
    options.destination = destination;
    options.outputPath = staged.stagingPath();
    std::optional<pagewright::Engine> whole;
    OwnerJob job = OwnerJob::readBack(request);
    job.readStatement = false;
    job.keepEngine = true;
    try {
        whole.emplace(options);
        whole->LoadLayout(OwnerStatement::LayoutPath(request.layout));
        registerReportEngine();
        ProgressDisplay progress(request.propertyCount);
        OwnerRunChecks checks(owners, "no output was written");
        const std::size_t taken = runOwners(owners, job, jobs, [&](std::size_t i, OwnerOutcome& outcome) {
            if (!checks.take(i, outcome)) return false;
            if (outcome.engine) whole->append(*outcome.engine);
            return true;
        });
        checks.finish(taken);
        whole->flush();
    } catch (const Error& error) {
        throw RunFailure(staged.asTargetPaths("the statement failed: " + errorText(error) + "; no output was written"));
    }
    if (interrupts.interrupted()) throw RunCancelled("cancelled after every owner's statement was built; no output was written");
    return staged.commit();
}

}  // namespace brackwell::office
