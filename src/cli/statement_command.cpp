/*
 * Runs the statement command from its parsed options to the finished output. run() checks the
 * arguments that need no database, builds a request and watches for an interrupt; runOnDatabase()
 * then opens the database, completes the request with period, texts and selection, and hands it to
 * one of several writers. Which writer runs depends on per-owner output, CSV, owner summaries and
 * --jobs; the remaining runs go to the component as a whole. The request is shared between the two
 * functions, so that a cancel can still say how many properties were involved.
 */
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
#include "cli/name_list.h"
#include "cli/period_options.h"
#include "cli/presentation_options.h"
#include "cli/selection_options.h"
#include "data/query_helpers.h"
#include "office/host_database.h"
#include "office/owner_runner.h"
#include "office/owner_summary.h"
#include "office/owners.h"
#include "office/parallel_statement.h"
#include "office/per_owner.h"
#include "office/staged_output.h"
#include "office/statement_csv.h"
#include "office/statement_host.h"
#include "pagewright/interrupt.h"

namespace brackwell::cli {

namespace {

// One record for the whole command line, filled by the parser and passed on read-only. The values
// set here are the defaults of options not given.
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
    // Left empty when not given, because the default depends on where the output goes and because
    // checkCombinations() must know whether --format was used.
    std::string format;  // what --per-owner (default pdf) or --output - (default txt) writes
    bool force = false;
    bool keepGoing = false;
    bool ownerSummary = false;
    bool noOwnerSummary = false;
    bool byteOrderMark = false;
    unsigned jobs = office::defaultJobs();
    // Which of the optional texts were given at all (an empty text is a choice too).
    CLI::Option* fromTextOption = nullptr;
    CLI::Option* toTextOption = nullptr;
    CLI::Option* homeOption = nullptr;
    CLI::Option* perOwnerOption = nullptr;
    CLI::Option* jobsOption = nullptr;
};

// Carries over what the arguments alone decide; period, header texts, selection and notices are
// added once the database is open. With none of the three destinations the request keeps its own
// default presentation, which is also the case for --per-owner.
office::StatementRequest request(const StatementArguments& args) {
    office::StatementRequest request;
    request.allGroups = args.allGroups;
    request.layout = args.layout;
    request.csvByteOrderMark = args.byteOrderMark;
    if (args.presentation.toStandardOutput()) {
        request.presentation = office::Presentation::StandardOutput;
        request.outputFormat = args.format.empty() ? "txt" : args.format;
    } else if (args.presentation.toFile()) {
        request.presentation = office::Presentation::File;
        request.outputPath = args.presentation.outputPath();
    } else if (args.presentation.printing()) {
        request.presentation = office::Presentation::Printer;
        request.printerQueue = args.presentation.printer();
    }
    return request;
}

// Whether the run writes CSV: to a .csv file, to standard output, or as per-owner files.
bool writesCsv(const StatementArguments& args, const office::StatementRequest& statement) {
    // Tested first because --per-owner is not recorded in the request's presentation. An empty
    // format means pdf there, so only an explicit csv counts.
    if (args.perOwnerOption->count() > 0) return args.format == "csv";
    if (statement.presentation == office::Presentation::StandardOutput) return statement.outputFormat == "csv";
    return statement.presentation == office::Presentation::File && isCsv(statement.outputPath);
}

// "wrote 489 statements for 489 of 500 owners and index.csv in DIR; 11 owners have no
// properties: A, B, ...", or, when every owner has a statement, "wrote 3 statements and
// index.csv in DIR".
std::string perOwnerResult(const std::string& folder, std::size_t statements,
                           const std::vector<std::string>& ownersWithoutProperties) {
    const std::size_t idle = ownersWithoutProperties.size();
    std::string text = "wrote " + std::to_string(statements) + (statements == 1 ? " statement" : " statements");
    // Each owner with properties has one statement, so the total is the sum: 489 statements and 11
    // idle owners give "489 of 500". With no idle owner the phrase is left out.
    if (idle > 0) text += " for " + std::to_string(statements) + " of " + std::to_string(statements + idle) + " owners";
    text += " and index.csv in " + folder;
    if (idle == 0) return text;
    return text + "; " + (idle == 1 ? "1 owner has" : std::to_string(idle) + " owners have") +
           " no properties: " + fewNames(ownersWithoutProperties);
}

// The run over the database, once the arguments are known to be good.
void runOnDatabase(const StatementArguments& args, office::StatementRequest& statement) {
    // Has to exist before the database is opened, as it decides which database the settings lead
    // to. Being declared first it is also destroyed last, so the database object is gone before
    // the settings are put back.
    std::unique_ptr<RunScope> scope = args.location.scope();
    office::HostDatabase database = office::HostDatabase::open(args.location.remedy());
    database.requireTables(office::kStatementTables);
    // Refused before any work is done, since an export over the database file would destroy the
    // data being reported.
    if (statement.presentation == office::Presentation::File)
        office::refuseOutputOverDatabase(statement.outputPath, database.file());
    // The year-end month is looked up only for a period that depends on it; otherwise 0 is passed,
    // and a run with explicit dates does not fail over a missing or invalid month.
    const Period period = args.period.resolve(
        args.period.needsYearEndMonth() ? database.validYearEndMonth("give the period with --from and --to") : 0);
    statement.dateFrom = period.from;
    statement.dateTo = period.to;
    // Counting the option, not testing the text, lets --from-text "" blank the date in the header;
    // without the option the date is written out in long form.
    statement.fromText = args.fromTextOption->count() > 0 ? args.fromText : longDate(period.from);
    statement.toText = args.toTextOption->count() > 0 ? args.toText : longDate(period.to);
    const SelectionOptions::Selected selected = args.selection.select(database);
    const std::vector<std::string>& codes = selected.codes;
    warnWhenNoTransactions(database, codes, period);
    // run() reads this count when it reports a cancel; an interrupt that comes before this line is
    // reported with whatever the request held at the start.
    statement.propertyCount = codes.size();
    statement.notices = database.notices();
    // Worked out once here because it decides both whether disbursements are read and which writer
    // runs.
    const bool csv = writesCsv(args, statement);
    // Owner summaries, and for the pages the disbursements they show.
    auto summaries = [&](std::size_t minimumProperties, const std::vector<office::OwnerProperties>& owners) {
        // minimumProperties is the smallest number of properties for which an owner gets a
        // summary: 1 covers each owner, 2 only those with several. CSV output skips the
        // disbursements, which saves reading them.
        office::OwnerSummaries wanted{minimumProperties, {}};
        if (!csv) wanted.disbursements = office::readDisbursements(database, owners, period.from, period.to);
        return wanted;
    };
    // This path ends the function, so what follows deals only with output that goes to a single
    // destination.
    if (args.perOwnerOption->count() > 0) {
        const std::vector<office::OwnerProperties> owners = office::ownersOf(database, codes);
        office::PerOwnerOptions options{args.perOwner, args.format.empty() ? "pdf" : args.format, args.force,
                                        args.keepGoing, args.jobs, database.file(), std::nullopt};
        // By default an owner with one property gets no summary page and an owner with two does;
        // --owner-summary lowers the limit from 2 to 1. With --no-owner-summary the field stays
        // empty.
        if (!args.noOwnerSummary) options.summaries = summaries(args.ownerSummary ? 1 : 2, owners);
        const std::string folder = office::writePerOwner(statement, owners, options);
        std::cerr << "brackwell: " << perOwnerResult(folder, owners.size(), selected.ownersWithoutProperties) << "\n";
        return;
    }
    // Names of the files produced, for the closing report; it stays empty when the output goes to
    // standard output as CSV.
    std::vector<std::string> written;
    // The --jobs value alone is not enough, since it has a default: the option must have been
    // given, be above 1 and go with a file. So --jobs 4 --output a.pdf runs in parallel, --jobs 4
    // with a preview does not, and CSV or --owner-summary takes this path whatever --jobs says.
    if (csv || args.ownerSummary || (statement.presentation == office::Presentation::File &&
                                     args.jobsOption->count() > 0 && args.jobs > 1)) {
        // Built owner by owner on worker threads: the CSV, the owner summaries, or --jobs.
        const std::vector<office::OwnerProperties> owners = office::ownersOf(database, codes);
        std::optional<office::OwnerSummaries> wanted;
        if (args.ownerSummary) wanted = summaries(1, owners);
        // Points into wanted, which therefore has to outlive the writers called below; null tells
        // them that no owner summaries were asked for.
        const office::OwnerSummaries* covered = wanted ? &*wanted : nullptr;
        // The whole text is built in memory and the interrupt checked before the first byte goes
        // out, because what has been sent down a pipe cannot be taken back. A cancelled run thus
        // writes nothing.
        if (csv && statement.presentation == office::Presentation::StandardOutput) {
            pagewright::InterruptWatch interrupts;
            const std::string text = office::statementCsv(statement, owners, args.jobs, covered);
            if (interrupts.interrupted()) throw RunCancelled(office::cancelMessage(0, 0, statement.presentation));
            office::writeToStandardOutput(text);
        } else if (csv) {
            written = office::writeStatementCsv(statement, owners, args.jobs, covered);
        } else {
            written = office::runStatementInParallel(statement, owners, args.jobs, covered);
        }
    } else {
        // --select reaches the component as it was given, once it is known to be a list.
        const std::string* select = args.selection.selectText();
        // For the other selections the codes found in the database are put into the same list
        // form, so the component receives one kind of selection text either way.
        statement.selection = select ? *select : SqlList(codes);
        // Found out before the run, so that a failure can be explained by it. A missing row does
        // not stop the run by itself, as the statement may succeed without it.
        const bool optionsRowMissing = !database.hasOptionsRow();
        try {
            written = office::runStatement(statement);
        } catch (const RunFailure& failure) {
            // With the row present the failure has some other cause and passes on unchanged;
            // otherwise the hint is added to the original message and does not replace it.
            if (!optionsRowMissing) throw;
            throw RunFailure(std::string(failure.what()) +
                             "; the database's options table has no row: set YearEndMonth");
        }
    }
    // Reported on standard error, so that standard output carries nothing but the statement.
    for (const std::string& file : written) std::cerr << "brackwell: wrote " << file << "\n";
}

// A UsageError for options that go only with others: --format, --bom and the owner
// summary switches.
void checkCombinations(const StatementArguments& args, const office::StatementRequest& statement) {
    // Taken from the option's count, since the request does not record --per-owner. The tests
    // below need no database, so a wrong combination is reported before one is opened.
    const bool perOwner = args.perOwnerOption->count() > 0;
    const bool standardOutput = statement.presentation == office::Presentation::StandardOutput;
    if (!args.format.empty() && !perOwner && !standardOutput) {
        throw UsageError("--format says what --per-owner DIR or --output - writes; with --output FILE the file's "
                         "extension says what to write");
    }
    // The parser accepts pdf and png because --per-owner can write them, so the narrower choice
    // for standard output is enforced here. The message builds its example from the format: png
    // gives "statement.png".
    if (standardOutput && (args.format == "pdf" || args.format == "png")) {
        throw UsageError("--output - writes csv, json or txt to standard output (--format); " +
                         std::string(args.format == "pdf" ? "a PDF" : "PNG pages") +
                         " must go to a file: give --output statement." + args.format);
    }
    // With --per-owner the mark is accepted even for PDF files, because index.csv is written in
    // any case.
    if (args.byteOrderMark && !perOwner && !writesCsv(args, statement)) {
        throw UsageError("--bom marks CSV for spreadsheet programs; it goes with --output FILE.csv, --format csv "
                         "or --per-owner (whose index.csv it marks)");
    }
    // Elsewhere the summary is left out unless asked for, so the switch would have no effect; it
    // is refused rather than ignored.
    if (args.noOwnerSummary && !perOwner) {
        throw UsageError("--no-owner-summary leaves the owner summary out of --per-owner files; other runs add it "
                         "only with --owner-summary");
    }
    if (args.noOwnerSummary && args.ownerSummary)
        throw UsageError("--owner-summary and --no-owner-summary cannot be combined; give one of them");
}

// Checks from cheap to costly, then runs and sorts out failures. The selection, presentation and
// period are checked before the request is built, because request() takes the first destination
// that matches and would hide a second one.
void run(const StatementArguments& args) {
    args.selection.check();
    std::vector<std::pair<bool, const char*>> presentations = args.presentation.choices();
    // --per-owner is declared outside the presentation options but competes with them, so it joins
    // their list: --per-owner DIR together with --output FILE is refused by the test below.
    presentations.emplace_back(args.perOwnerOption->count() > 0, "--per-owner");
    requireAtMostOne(presentations, "presentation");
    args.period.check();
    office::StatementRequest statement = request(args);
    checkCombinations(args, statement);
    // Tested by count, so the folder is changed only when --home was given; it has to be in force
    // before the component is used in runOnDatabase().
    if (args.homeOption->count() > 0) office::useHome(args.home);

    // Watched from here on, so that an interrupt while the database is opened cancels too.
    pagewright::InterruptWatch interrupts;
    try {
        runOnDatabase(args, statement);
    } catch (const RunCancelled&) {
        // Already a cancel with its own message, so it must not fall into the general handler,
        // which would replace that message.
        throw;
    } catch (...) {
        // A failure the interrupt brought about (a reading process ended by Ctrl-C) is the cancel.
        if (interrupts.interrupted())
            throw RunCancelled(office::cancelMessage(0, statement.propertyCount, statement.presentation));
        // Without an interrupt the failure is a real one; a bare throw passes on the same
        // exception with its type, which the caller may need to tell usage errors from failed
        // runs.
        throw;
    }
}

}  // namespace

// Declares the options and leaves the work to run(). The parser writes into args after this
// function has returned, so the record is shared and the callback holds it. Options whose presence
// matters apart from their value are stored in the record, where the checks count them.
void addStatementCommand(CLI::App& app) {
    auto args = std::make_shared<StatementArguments>();
    CLI::App* command = app.add_subcommand("statement", "Print the owners' profit-and-loss statement for a period");
    args->period.add(*command);
    args->selection.add(*command);
    // The default shown in the help is captured from the field at this moment, so it follows the
    // initial value in StatementArguments.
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
                           "page), .json, .txt, .csv (a record per printed line and total, for spreadsheets); "
                           "- writes to standard output (--format csv, json or txt, default txt)");
    args->perOwnerOption =
        command
            ->add_option("--per-owner", args->perOwner,
                         "Write a statement per owner into DIR, named from the owner's code (that of an owner with "
                         "more than one property ends with the owner summary), with DIR/index.csv listing each "
                         "owner's file, pages and figures")
            ->type_name("DIR");
    // Accepts whatever --per-owner can write, the wider of the two sets; checkCombinations()
    // narrows it for standard output and refuses it with a plain --output FILE.
    command
        ->add_option("--format", args->format,
                     "What --per-owner writes (pdf, png, json, txt or csv; default pdf), or --output - (csv, json "
                     "or txt; default txt)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(office::perOwnerFormats()));
    // needs() makes the parser refuse this flag without --per-owner, so checkCombinations() has no
    // test for it; --keep-going below is bound in the same way.
    command->add_flag("--force", args->force,
                      "Let --per-owner write into a folder that is not empty, replacing only the files it writes")
        ->needs(args->perOwnerOption);
    command->add_flag("--keep-going", args->keepGoing,
                      "Let --per-owner write the owners whose statements succeed when others fail; those that failed "
                      "are listed, and the command exits 1")
        ->needs(args->perOwnerOption);
    command->add_flag("--owner-summary", args->ownerSummary,
                      "Add each owner's summary page after the owner's properties: a line per property, the "
                      "owner's totals and what was paid to the owner (a CSV gets the owner's total records); "
                      "with --per-owner, for every owner");
    command->add_flag("--no-owner-summary", args->noOwnerSummary,
                      "Leave out the summary page that --per-owner files of owners with more than one property "
                      "end with");
    command->add_flag("--bom", args->byteOrderMark,
                      "Begin CSV files with a UTF-8 byte-order mark, which spreadsheet programs read as UTF-8");
    // The returned option is kept because runOnDatabase() treats a --jobs that was given
    // differently from the default held in args->jobs.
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
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --property HW01 HW02 --printer office\n"
        "  brackwell statement --year 2026 --all --owner-summary --output - --format csv > lines.csv");
    // Capturing the shared pointer by value is what keeps the arguments alive until the parser
    // calls this.
    command->callback([args] { run(*args); });
}

}  // namespace brackwell::cli
