#include "cli/statement_command.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_error.h"
#include "cli/data_location.h"
#include "cli/date_arguments.h"
#include "cli/host_database.h"
#include "cli/name_list.h"
#include "cli/statement_host.h"
#include "data/query_helpers.h"
#include "pagewright/interrupt.h"
#include "statement/selection.h"

namespace brackwell::cli {

namespace {

struct StatementArguments {
    std::string from;
    std::string to;
    std::vector<std::string> properties;
    std::vector<std::string> owners;
    bool all = false;
    std::string select;
    std::string layout = "owner";
    std::string fromText;
    std::string toText;
    bool allGroups = false;
    std::string output;
    bool print = false;
    std::string printer;
    bool preview = false;
    DataLocationOptions location;
    std::string home;
    // Which of the optional texts were given at all (an empty text is a choice too).
    CLI::Option* selectOption = nullptr;
    CLI::Option* fromTextOption = nullptr;
    CLI::Option* toTextOption = nullptr;
    CLI::Option* outputOption = nullptr;
    CLI::Option* printerOption = nullptr;
    CLI::Option* homeOption = nullptr;

    // --printer QUEUE prints as well as naming the queue.
    bool printing() const { return print || printerOption->count() > 0; }
};

// The tables the statement reads; a database without them is not the host's.
const std::vector<std::string> kStatementTables = {"options",  "owner",    "property",     "glcodes",
                                                   "revenues", "expenses", "disbursement", "chattel"};

// A code the user gave; one that starts with "--" is an option the user meant to give
// next (as in "--property --output x.pdf"), not a code.
const CLI::Validator kCode(
    [](std::string& code) {
        return code.rfind("--", 0) == 0 ? "'" + code + "' is an option, not a code; give the codes right after it"
                                        : std::string();
    },
    "CODE");

void requireOneOf(const std::vector<std::pair<bool, const char*>>& choices, bool needed, const std::string& what) {
    std::vector<std::string> given;
    for (const auto& [chosen, name] : choices) {
        if (chosen) given.emplace_back(name);
    }
    if (given.size() > 1) throw UsageError(fewNames(given) + " cannot be combined; give only one " + what);
    if (needed && given.empty()) {
        std::vector<std::string> names;
        for (const auto& choice : choices) names.emplace_back(choice.second);
        throw UsageError("say which properties to report: give one of " + fewNames(names));
    }
}

// The codes --property or --select name; --select must be a list in the host's form.
std::vector<std::string> namedCodes(const StatementArguments& args) {
    if (args.selectOption->count() == 0) return args.properties;
    std::optional<std::vector<std::string>> codes = ParsePropertySelection(args.select);
    if (!codes) {
        throw UsageError("--select \"" + args.select +
                         "\" is not a list of property codes; write it as ('P1','P2'), for example "
                         "--select \"('HW01','HW02')\", or use --property HW01 HW02");
    }
    return *codes;
}

// The codes of the properties the arguments select, in the database's spelling.
std::vector<std::string> selectedCodes(const StatementArguments& args, HostDatabase& database) {
    std::vector<std::string> codes;
    if (args.all) {
        codes = database.propertyCodes();
        if (codes.empty()) throw RunFailure("the database holds no properties, so there is nothing to report");
    } else if (!args.owners.empty()) {
        std::vector<std::string> idle;
        for (const std::string& owner : args.owners) {
            std::vector<std::string> owned = database.propertyCodesOfOwners({owner});
            if (owned.empty()) idle.push_back(owner);
            codes.insert(codes.end(), owned.begin(), owned.end());
        }
        if (codes.empty()) {
            throw UsageError("no properties belong to the owner code" + std::string(idle.size() > 1 ? "s " : " ") +
                             fewNames(idle) + "; check the codes (the owner table's code column)");
        }
        if (!idle.empty()) {
            std::cerr << "brackwell: warning: " << (idle.size() > 1 ? "owners " : "owner ") << fewNames(idle)
                      << (idle.size() > 1 ? " have" : " has") << " no properties\n";
        }
    } else {
        std::vector<std::string> named = namedCodes(args);
        HostDatabase::CodeMatch match = database.matchPropertyCodes(named);
        if (match.found.empty()) {
            throw UsageError("none of the property codes " + fewNames(named) +
                             " is in the database; check the codes, or use --all for every property");
        }
        if (!match.missing.empty()) {
            std::cerr << "brackwell: warning: "
                      << (match.missing.size() > 1 ? "there are no properties " : "there is no property ")
                      << fewNames(match.missing) << " in the database; left out\n";
        }
        codes = match.found;
    }
    std::vector<std::string> ownerless = database.ownersWithoutRow(codes);
    if (!ownerless.empty()) {
        std::cerr << "brackwell: warning: the owner table has no row for the owner code"
                  << (ownerless.size() > 1 ? "s " : " ") << fewNames(ownerless)
                  << "; their properties are printed without the owner's name and address\n";
    }
    return codes;
}

// An export must never replace the database it is made from.
void refuseOutputOverDatabase(const std::string& output, const std::string& database) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool same = fs::exists(output, ec) ? fs::equivalent(output, database, ec)
                                       : fs::weakly_canonical(output, ec) == fs::weakly_canonical(database, ec);
    if (same) {
        throw UsageError("--output " + output + " is the database the statement reads (" + database +
                         "); give another file to write");
    }
}

StatementRequest request(const StatementArguments& args) {
    StatementRequest request;
    request.dateFrom = parseDateArgument(args.from, "--from");
    request.dateTo = parseDateArgument(args.to, "--to");
    if (request.dateTo < request.dateFrom) {
        throw UsageError("--to " + args.to + " is before --from " + args.from +
                         "; the period must end on or after its start");
    }
    request.fromText = args.fromTextOption->count() > 0 ? args.fromText : longDate(request.dateFrom);
    request.toText = args.toTextOption->count() > 0 ? args.toText : longDate(request.dateTo);
    request.allGroups = args.allGroups;
    request.layout = args.layout;
    if (args.outputOption->count() > 0) {
        request.presentation = Presentation::File;
        request.outputPath = args.output;
    } else if (args.printing()) {
        request.presentation = Presentation::Printer;
        request.printerQueue = args.printer;
    }
    return request;
}

// The run over the database, once the arguments are known to be good.
void runOnDatabase(const StatementArguments& args, StatementRequest& statement) {
    std::unique_ptr<RunScope> scope = args.location.scope();
    HostDatabase database = HostDatabase::open(args.location.remedy());
    database.requireTables(kStatementTables);
    if (statement.presentation == Presentation::File) refuseOutputOverDatabase(statement.outputPath, database.file());
    std::vector<std::string> codes = selectedCodes(args, database);
    // --select reaches the component as it was given, once it is known to be a list.
    statement.selection = args.selectOption->count() > 0 ? args.select : SqlList(codes);
    statement.propertyCount = codes.size();
    statement.notices = database.notices();
    const bool optionsRowMissing = !database.hasOptionsRow();
    std::vector<std::string> written;
    try {
        written = runStatement(statement);
    } catch (const RunFailure& failure) {
        if (!optionsRowMissing) throw;
        throw RunFailure(std::string(failure.what()) + "; the database's options table has no row: set YearEndMonth");
    }
    for (const std::string& file : written) std::cerr << "brackwell: wrote " << file << "\n";
}

void run(const StatementArguments& args) {
    requireOneOf({{!args.properties.empty(), "--property"},
                  {!args.owners.empty(), "--owner"},
                  {args.all, "--all"},
                  {args.selectOption->count() > 0, "--select"}},
                 true, "selection");
    requireOneOf({{args.outputOption->count() > 0, "--output"},
                  {args.printing(), args.print ? "--print" : "--printer"},
                  {args.preview, "--preview"}},
                 false, "presentation");
    StatementRequest statement = request(args);
    namedCodes(args);
    if (args.homeOption->count() > 0) {
        std::error_code ec;
        if (!std::filesystem::is_directory(args.home, ec)) {
            throw UsageError("--home " + args.home + ": no such folder; give the folder that holds the layouts");
        }
        ::setenv("BRACKWELL_HOME", std::filesystem::absolute(args.home).lexically_normal().c_str(), 1);
    }

    // Watched from here on, so that an interrupt while the database is opened cancels too.
    pagewright::InterruptWatch interrupts;
    try {
        runOnDatabase(args, statement);
    } catch (const RunCancelled&) {
        throw;
    } catch (...) {
        // A failure the interrupt brought about (a reading process ended by Ctrl-C) is the cancel.
        if (interrupts.interrupted())
            throw RunCancelled(cancelMessage(0, statement.propertyCount, statement.presentation));
        throw;
    }
}

}  // namespace

void addStatementCommand(CLI::App& app) {
    auto args = std::make_shared<StatementArguments>();
    CLI::App* command = app.add_subcommand("statement", "Print the owners' profit-and-loss statement for a period");
    command->add_option("--from", args->from, "First day of the period, as YYYY-MM-DD")->required()->type_name("DATE");
    command->add_option("--to", args->to, "Last day of the period, as YYYY-MM-DD")->required()->type_name("DATE");
    command->add_option("--property", args->properties, "Report these property codes (one or more)")
        ->type_name("CODE...")
        ->check(kCode);
    command->add_option("--owner", args->owners, "Report every property of these owner codes (one or more)")
        ->type_name("CODE...")
        ->check(kCode);
    command->add_flag("--all", args->all, "Report every property of the database");
    args->selectOption = command
                             ->add_option("--select", args->select,
                                          "The property codes in the host's list form, passed on unchanged: \"('P1','P2')\"")
                             ->type_name("TEXT");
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
    args->outputOption =
        command
            ->add_option("--output", args->output,
                         "Write to FILE; its extension says what: .pdf, .png (NAME-0001.png ..., a file per "
                         "page), .json, .txt")
            ->type_name("FILE");
    command->add_flag("--print", args->print, "Send the statement to the printer");
    args->printerOption =
        command->add_option("--printer", args->printer, "Print to this queue (--print alone: the default queue)")
            ->type_name("QUEUE");
    command->add_flag("--preview", args->preview, "Show the statement in the preview (the default)");
    args->location.add(*command);
    args->homeOption =
        command->add_option("--home", args->home, "The component's folder, where the layouts are")->type_name("DIR");
    command->footer(
        "Without --data or --database the database is the one the settings name (Settings/apppath, or\n"
        "Networkable and DatabaseLocation); --data and --database apply to this run alone and change no\n"
        "settings file. Without --output or --print the statement is shown in the preview (on a terminal:\n"
        "space or n and b turn the pages, j and k scroll down and up, h and l scroll sideways, p prints,\n"
        "q closes; otherwise its text goes to standard output).\n"
        "Ctrl-C cancels a run: nothing is written or printed, and the command exits 130.\n\n"
        "Examples:\n"
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --all --data brackwell-demo --output statement.pdf\n"
        "  brackwell statement --from 2025-04-01 --to 2025-06-30 --owner HARWOOD --preview\n"
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --property HW01 HW02 --printer office");
    command->callback([args] { run(*args); });
}

}  // namespace brackwell::cli
