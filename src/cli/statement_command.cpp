#include "cli/statement_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_error.h"
#include "cli/data_location.h"
#include "cli/date_arguments.h"
#include "cli/jobs_option.h"
#include "cli/period_options.h"
#include "cli/presentation_options.h"
#include "cli/selection_options.h"
#include "data/query_helpers.h"
#include "office/host_database.h"
#include "office/owner_runner.h"
#include "office/owners.h"
#include "office/parallel_statement.h"
#include "office/per_owner.h"
#include "office/staged_output.h"
#include "office/statement_csv.h"
#include "office/statement_host.h"
#include "pagewright/interrupt.h"

namespace brackwell::cli {

namespace {

struct StatementArguments {
    PeriodOptions period;
    SelectionOptions selection;
    PresentationOptions presentation;
    std::string layout = "owner";
    std::string fromText;
    std::string toText;
    bool allGroups = false;
    DataLocationOptions location;
    std::string home;
    std::string perOwner;
    std::string format = "pdf";
    bool force = false;
    bool keepGoing = false;
    unsigned jobs = office::defaultJobs();
    // Which of the optional texts were given at all (an empty text is a choice too).
    CLI::Option* fromTextOption = nullptr;
    CLI::Option* toTextOption = nullptr;
    CLI::Option* homeOption = nullptr;
    CLI::Option* perOwnerOption = nullptr;
    CLI::Option* jobsOption = nullptr;
};

office::StatementRequest request(const StatementArguments& args) {
    office::StatementRequest request;
    request.allGroups = args.allGroups;
    request.layout = args.layout;
    if (args.presentation.toFile()) {
        request.presentation = office::Presentation::File;
        request.outputPath = args.presentation.outputPath();
    } else if (args.presentation.printing()) {
        request.presentation = office::Presentation::Printer;
        request.printerQueue = args.presentation.printer();
    }
    return request;
}

// The run over the database, once the arguments are known to be good.
void runOnDatabase(const StatementArguments& args, office::StatementRequest& statement) {
    std::unique_ptr<RunScope> scope = args.location.scope();
    office::HostDatabase database = office::HostDatabase::open(args.location.remedy());
    database.requireTables(office::kStatementTables);
    if (statement.presentation == office::Presentation::File)
        office::refuseOutputOverDatabase(statement.outputPath, database.file());
    const Period period = args.period.resolve(
        args.period.needsYearEndMonth() ? database.validYearEndMonth("give the period with --from and --to") : 0);
    statement.dateFrom = period.from;
    statement.dateTo = period.to;
    statement.fromText = args.fromTextOption->count() > 0 ? args.fromText : longDate(period.from);
    statement.toText = args.toTextOption->count() > 0 ? args.toText : longDate(period.to);
    std::vector<std::string> codes = args.selection.codes(database);
    statement.propertyCount = codes.size();
    statement.notices = database.notices();
    if (args.perOwnerOption->count() > 0) {
        office::PerOwnerOptions options{args.perOwner, args.format, args.force, args.keepGoing, args.jobs,
                                        database.file()};
        const std::string written = office::writePerOwner(statement, office::ownersOf(database, codes), options);
        std::cerr << "brackwell: wrote " << written << "\n";
        return;
    }
    std::vector<std::string> written;
    if (statement.presentation == office::Presentation::File && isCsv(statement.outputPath)) {
        written = office::writeStatementCsv(statement, office::ownersOf(database, codes), args.jobs);
    } else if (statement.presentation == office::Presentation::File && args.jobsOption->count() > 0 && args.jobs > 1) {
        // With --jobs a file of every owner's statements is built on that many threads.
        written = office::runStatementInParallel(statement, office::ownersOf(database, codes), args.jobs);
    } else {
        // --select reaches the component as it was given, once it is known to be a list.
        const std::string* select = args.selection.selectText();
        statement.selection = select ? *select : SqlList(codes);
        const bool optionsRowMissing = !database.hasOptionsRow();
        try {
            written = office::runStatement(statement);
        } catch (const RunFailure& failure) {
            if (!optionsRowMissing) throw;
            throw RunFailure(std::string(failure.what()) +
                             "; the database's options table has no row: set YearEndMonth");
        }
    }
    for (const std::string& file : written) std::cerr << "brackwell: wrote " << file << "\n";
}

void run(const StatementArguments& args) {
    args.selection.check();
    std::vector<std::pair<bool, const char*>> presentations = args.presentation.choices();
    presentations.emplace_back(args.perOwnerOption->count() > 0, "--per-owner");
    requireAtMostOne(presentations, "presentation");
    args.period.check();
    office::StatementRequest statement = request(args);
    if (args.homeOption->count() > 0) office::useHome(args.home);

    // Watched from here on, so that an interrupt while the database is opened cancels too.
    pagewright::InterruptWatch interrupts;
    try {
        runOnDatabase(args, statement);
    } catch (const RunCancelled&) {
        throw;
    } catch (...) {
        // A failure the interrupt brought about (a reading process ended by Ctrl-C) is the cancel.
        if (interrupts.interrupted())
            throw RunCancelled(office::cancelMessage(0, statement.propertyCount, statement.presentation));
        throw;
    }
}

}  // namespace

void addStatementCommand(CLI::App& app) {
    auto args = std::make_shared<StatementArguments>();
    CLI::App* command = app.add_subcommand("statement", "Print the owners' profit-and-loss statement for a period");
    args->period.add(*command);
    args->selection.add(*command);
    command->add_option("--layout", args->layout, "Layout name, a .rdn file in the component's folder")
        ->type_name("NAME")
        ->capture_default_str();
    args->fromTextOption =
        command
            ->add_option("--from-text", args->fromText,
                         "Start of the period as the header shows it (default: \"1 April 2004\" form)")
            ->type_name("TEXT");
    args->toTextOption = command
                             ->add_option("--to-text", args->toText,
                                          "End of the period as the header shows it (default: \"31 March 2005\" form)")
                             ->type_name("TEXT");
    command->add_flag("--all-groups", args->allGroups, "List the non-taxable income and expense groups too");
    args->presentation.add(*command, "statement",
                           "Write to FILE; its extension says what: .pdf, .png (NAME-0001.png ..., a file per "
                           "page), .json, .txt, .csv (a line per printed line, for spreadsheets)");
    args->perOwnerOption =
        command
            ->add_option("--per-owner", args->perOwner,
                         "Write a statement per owner into DIR, named from the owner's code, with DIR/index.csv "
                         "listing each owner's file, pages and figures")
            ->type_name("DIR");
    command->add_option("--format", args->format, "What --per-owner writes: pdf, png, json, txt or csv")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(office::perOwnerFormats()))
        ->needs(args->perOwnerOption)
        ->capture_default_str();
    command->add_flag("--force", args->force,
                      "Let --per-owner write into a folder that is not empty, replacing only the files it writes")
        ->needs(args->perOwnerOption);
    command->add_flag("--keep-going", args->keepGoing,
                      "Let --per-owner write the owners whose statements succeed when others fail; those that failed "
                      "are listed, and the command exits 1")
        ->needs(args->perOwnerOption);
    args->jobsOption = addJobsOption(*command, args->jobs);
    args->location.add(*command);
    args->homeOption =
        command->add_option("--home", args->home, "The component's folder, where the layouts are")->type_name("DIR");
    command->footer(
        "The period is --from and --to, or one of --year, --quarter, --month and --ytd; without any, the\n"
        "latest complete financial year.\n"
        "Without --data or --database the database is the one the settings name (Settings/apppath, or\n"
        "Networkable and DatabaseLocation); --data and --database apply to this run alone and change no\n"
        "settings file. Without --output or --print the statement is shown in the preview (on a terminal:\n"
        "space or n and b turn the pages, j and k scroll down and up, h and l scroll sideways, p prints,\n"
        "q closes; otherwise its text goes to standard output).\n"
        "Ctrl-C cancels a run: nothing is written or printed, and the command exits 130.\n\n"
        "Examples:\n"
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --all --data brackwell-demo --output statement.pdf\n"
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --all --per-owner statements --format pdf\n"
        "  brackwell statement --from 2025-04-01 --to 2025-06-30 --owner HARWOOD --preview\n"
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --property HW01 HW02 --printer office");
    command->callback([args] { run(*args); });
}

}  // namespace brackwell::cli
