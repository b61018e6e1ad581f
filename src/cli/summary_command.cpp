/*
 * Builds the figures of the owners' statements for a period and a selection of properties, and
 * delivers their summary as a file, standard output, print or preview. Parsing fills one shared
 * SummaryArguments, and the command's callback hands it to run(), which checks the arguments
 * before it opens the database and starts the costly statement runs. CSV is written directly from
 * the figures; the other forms go through present() and the report engine. File output is built
 * under a staging path and committed as the last step, so a failure or an interrupt before that
 * ends in an error instead of a commit.
 */
#include "cli/summary_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_error.h"
#include "cli/data_location.h"
#include "cli/date_arguments.h"
#include "cli/jobs_option.h"
#include "cli/period_options.h"
#include "cli/presentation_options.h"
#include "cli/selection_options.h"
#include "core/error.h"
#include "data/lookup.h"
#include "office/error_text.h"
#include "office/host_database.h"
#include "office/owner_runner.h"
#include "office/owners.h"
#include "office/staged_output.h"
#include "office/statement_host.h"
#include "office/summary_report.h"
#include "pagewright/atomic_file.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"
#include "pagewright/printing.h"
#include "statement/owner_statement.h"

namespace brackwell::cli {

namespace {

// The command's options write straight into these fields, so the object must stay at one address
// for as long as the command can be parsed.
struct SummaryArguments {
    PeriodOptions period;
    SelectionOptions selection;
    bool byProperty = false;
    bool allGroups = false;
    std::string layout = "summary";
    PresentationOptions presentation;
    DataLocationOptions location;
    std::string home;
    // Empty means the option was not given: run() relies on that to refuse it beside a file, and
    // present() then writes txt.
    std::string format;  // what --output - writes
    bool byteOrderMark = false;
    unsigned jobs = office::defaultJobs();
    // Kept for its count, which tells whether the option was given at all, whatever its text.
    CLI::Option* homeOption = nullptr;
};

// Shows, prints or writes the summary through the report engine, as the component
// presents a statement: the preview waits until it is closed, and its print key builds
// the summary again for the printer.
void present(const SummaryArguments& args, const std::vector<office::OwnerFigures>& figures,
             const office::StatementRequest& request, std::optional<office::StagedOutput>& staged) {
    EngineOptions options = office::documentOptions("Owners' summary", request);
    // An engaged staged means a file is wanted, so it is tested first. With none of the three
    // branches taken, the options stay as documentOptions made them, for the preview.
    if (staged) {
        options.destination = office::destinationFor(args.presentation.outputPath());
        options.outputPath = staged->stagingPath();
    } else if (args.presentation.toStandardOutput()) {
        options.destination = pagewright::destination::kMemory;
    } else if (args.presentation.printing()) {
        options.destination = destination::kPrinter;
        options.printerQueue = args.presentation.printer();
    }
    pagewright::Engine engine(options);
    // A callable and not plain statements, because presentReport may need to run the same build
    // again. It loads the layout each time before it emits the sections.
    auto build = [&] {
        engine.LoadLayout(OwnerStatement::LayoutPath(args.layout));
        office::emitSummary(engine, figures, args.byProperty, request.fromText + " to " + request.toText);
    };
    build();
    if (staged) {
        // Finishes the output under the staging path; run() moves it into place.
        engine.flush();
    } else if (args.presentation.toStandardOutput()) {
        // The format here is json, txt or empty, since run() handles csv without the engine.
        office::writeToStandardOutput(engine, args.format.empty() ? "txt" : args.format);
    } else {
        office::presentReport(engine, build);
        office::tellPrintJobs(engine, "the summary");
    }
}

void run(const SummaryArguments& args) {
    args.selection.check();
    requireAtMostOne(args.presentation.choices(), "presentation");
    args.period.check();
    // Comes before the layout checks, because the layouts are looked for in the component's
    // folder.
    if (args.homeOption->count() > 0) office::useHome(args.home);
    office::checkLayout(args.layout);
    // The figures come from the owners' statements, so their layout is checked here along with the
    // summary's own, before any statement is built.
    office::checkLayout("owner");
    const std::string& output = args.presentation.outputPath();
    const bool toStandardOutput = args.presentation.toStandardOutput();
    // Standard output is asked for through the same option as a file, so it is taken out here;
    // from this point toFile means a real path.
    const bool toFile = args.presentation.toFile() && !toStandardOutput;
    if (!args.format.empty() && !toStandardOutput) {
        throw UsageError("--format says what --output - writes; with --output FILE the file's extension says what "
                         "to write");
    }
    // For example, "--output - --format csv" and "--output a.csv" are both CSV, while "--output -"
    // alone is text.
    const bool csv = toStandardOutput ? args.format == "csv" : toFile && isCsv(output);
    if (args.byteOrderMark && !csv)
        throw UsageError("--bom marks CSV for spreadsheet programs; it goes with --output FILE.csv or --format csv");
    // Called only for its check of the extension, with the result dropped; present() asks again
    // for the value. CSV is left out because the engine does not write it here.
    if (toFile && !csv) office::destinationFor(output);

    // Held to the end of run(), and declared before the database so that it is released after it.
    std::unique_ptr<RunScope> scope = args.location.scope();
    office::HostDatabase database = office::HostDatabase::open(args.location.remedy());
    database.requireTables(office::kStatementTables);
    if (toFile) office::refuseOutputOverDatabase(output, database.file());
    // The year-end month is read from the database only when the chosen period depends on it;
    // otherwise 0 is passed as a filler.
    const Period period = args.period.resolve(
        args.period.needsYearEndMonth() ? database.validYearEndMonth("give the period with --from and --to") : 0);
    const std::vector<std::string> codes = args.selection.select(database).codes;
    warnWhenNoTransactions(database, codes, period);
    // Held until the output is in place, so that an interrupt after the statements were
    // built still writes nothing.
    pagewright::InterruptWatch interrupts;
    // Stays empty for standard output, print and preview, which have nothing to commit.
    std::optional<office::StagedOutput> staged;
    if (toFile) staged.emplace(output);

    office::StatementRequest request;
    request.dateFrom = period.from;
    request.dateTo = period.to;
    request.fromText = longDate(period.from);
    request.toText = longDate(period.to);
    request.allGroups = args.allGroups;
    request.propertyCount = codes.size();
    // Passes on what was already shown while the database was opened.
    request.notices = database.notices();
    const std::vector<office::OwnerFigures> figures =
        office::statementFigures(request, office::ownersOf(database, codes), args.jobs);
    // Bytes sent to standard output cannot be taken back, so the interrupt is checked before the
    // first one. A file can wait for the check ahead of its commit.
    if (toStandardOutput && interrupts.interrupted())
        throw RunCancelled("cancelled after every owner's statement was built; nothing was written");
    try {
        if (csv && toStandardOutput) {
            office::writeToStandardOutput(office::summaryCsv(figures, args.byProperty, args.byteOrderMark));
        } else if (csv) {
            pagewright::writeFileAtomically(staged->stagingPath(),
                                            office::summaryCsv(figures, args.byProperty, args.byteOrderMark));
        } else {
            present(args, figures, request, staged);
        }
    } catch (const Error& error) {
        const std::string text = "the summary failed: " + office::errorText(error);
        // The writing used staging paths that the user never gave, so for a file the message goes
        // through asTargetPaths before it is shown.
        throw RunFailure(staged ? staged->asTargetPaths(text + "; no output was written") : text);
    }
    if (staged) {
        if (interrupts.interrupted()) throw RunCancelled("cancelled while the summary was written; no output was written");
        // The commit can yield several files, as with PNG and its file per page, so each is
        // reported on its own line.
        for (const std::string& file : staged->commit()) std::cerr << "brackwell: wrote " << file << "\n";
    }
}

}  // namespace

void addSummaryCommand(CLI::App& app) {
    // Shared ownership lets the arguments outlive this function: the options hold references into
    // them and the callback keeps a copy of the pointer.
    auto args = std::make_shared<SummaryArguments>();
    CLI::App* command = app.add_subcommand(
        "summary", "Summarise the owners' statements for a period: a line per owner with their figures and a total");
    args->period.add(*command);
    args->selection.add(*command);
    command->add_flag("--by-property", args->byProperty, "Add a line per property below each owner's");
    command->add_flag("--all-groups", args->allGroups,
                      "Count the non-taxable income and expense groups too, as statement --all-groups prints them");
    command->add_option("--layout", args->layout, "Layout name of the summary, a .rdn file in the component's folder")
        ->type_name("NAME")
        ->capture_default_str();
    args->presentation.add(*command, "summary",
                           "Write to FILE; its extension says what: .pdf, .png (NAME-0001.png ..., a file per page), "
                           ".json, .txt, .csv; - writes to standard output (--format csv, json or txt, default txt)");
    command->add_option("--format", args->format, "What --output - writes: csv, json or txt (default txt)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"csv", "json", "txt"}));
    command->add_flag("--bom", args->byteOrderMark,
                      "Begin the CSV with a UTF-8 byte-order mark, which spreadsheet programs read as UTF-8");
    args->location.add(*command);
    args->homeOption =
        command->add_option("--home", args->home, "The component's folder, where the layouts are")->type_name("DIR");
    addJobsOption(*command, args->jobs);
    command->footer(
        "The figures are those the owners' statements print for the same period and properties (income,\n"
        "expenses with the management fees, net profit, depreciation, net after depreciation), added up.\n"
        "The period is --from and --to, or one of --year, --quarter, --month and --ytd; without any, the\n"
        "latest complete financial year.\n\n"
        "Examples:\n"
        "  brackwell summary --year 2026 --all --data brackwell-demo --output summary.pdf\n"
        "  brackwell summary --from 2025-04-01 --to 2026-03-31 --all --by-property --output summary.csv\n"
        "  brackwell summary --quarter 2025-Q4 --owner HARWOOD TAMAKI --preview");
    // Runs during parsing, once the options have been stored, so errors thrown by run() leave
    // through the parse call.
    command->callback([args] { run(*args); });
}

}  // namespace brackwell::cli
