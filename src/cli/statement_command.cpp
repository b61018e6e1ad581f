#include "cli/statement_command.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_error.h"
#include "cli/date_arguments.h"
#include "cli/host_database.h"
#include "cli/run_scope.h"
#include "cli/statement_host.h"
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
    std::string data;
    std::string database;
    std::string home;
    // Which of the optional texts were given at all (an empty text is a choice too).
    CLI::Option* selectOption = nullptr;
    CLI::Option* fromTextOption = nullptr;
    CLI::Option* toTextOption = nullptr;
    CLI::Option* outputOption = nullptr;
    CLI::Option* dataOption = nullptr;
    CLI::Option* databaseOption = nullptr;
    CLI::Option* homeOption = nullptr;
};

const char* const kDatabaseRemedy =
    "Give --data DIR (the folder that holds property.mdb) or --database FILE, or set the data folder with "
    "'brackwell settings set Settings apppath DIR'";

std::string joined(const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes) text += (text.empty() ? "" : ", ") + code;
    return text;
}

void requireOneOf(const std::vector<std::pair<bool, const char*>>& choices, bool needed, const std::string& what) {
    std::vector<std::string> given;
    for (const auto& [chosen, name] : choices) {
        if (chosen) given.emplace_back(name);
    }
    if (given.size() > 1) throw UsageError(joined(given) + " cannot be combined; give only one " + what);
    if (needed && given.empty()) {
        std::vector<std::string> names;
        for (const auto& choice : choices) names.emplace_back(choice.second);
        throw UsageError("say which properties to report: give one of " + joined(names));
    }
}

// The codes of the properties the arguments select, in SQL list form, with how many.
std::pair<std::string, std::size_t> selection(const StatementArguments& args) {
    if (args.selectOption->count() > 0) {
        auto codes = ParsePropertySelection(args.select);
        return {args.select, codes ? codes->size() : 0};
    }
    HostDatabase database = HostDatabase::open(kDatabaseRemedy);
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
                             joined(idle) + "; check the codes (the owner table's code column)");
        }
        for (const std::string& owner : idle)
            std::cerr << "brackwell: warning: owner " << owner << " has no properties\n";
    } else {
        HostDatabase::CodeMatch match = database.matchPropertyCodes(args.properties);
        if (match.found.empty()) {
            throw UsageError("none of the property codes " + joined(args.properties) +
                             " is in the database; check the codes, or use --all for every property");
        }
        for (const std::string& code : match.missing) {
            std::cerr << "brackwell: warning: there is no property " << code << " in the database; left out\n";
        }
        codes = match.found;
    }
    return {sqlList(codes), codes.size()};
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
    } else if (args.print) {
        request.presentation = Presentation::Printer;
        request.printerQueue = args.printer;
    }
    return request;
}

void run(const StatementArguments& args) {
    requireOneOf({{!args.properties.empty(), "--property"},
                  {!args.owners.empty(), "--owner"},
                  {args.all, "--all"},
                  {args.selectOption->count() > 0, "--select"}},
                 true, "selection");
    requireOneOf({{args.outputOption->count() > 0, "--output"}, {args.print, "--print"}, {args.preview, "--preview"}},
                 false, "presentation");
    requireOneOf({{args.dataOption->count() > 0, "--data"}, {args.databaseOption->count() > 0, "--database"}}, false,
                 "data location");
    StatementRequest statement = request(args);
    if (args.homeOption->count() > 0) {
        std::error_code ec;
        if (!std::filesystem::is_directory(args.home, ec)) {
            throw UsageError("--home " + args.home + ": no such folder; give the folder that holds the layouts");
        }
        ::setenv("BRACKWELL_HOME", std::filesystem::absolute(args.home).lexically_normal().c_str(), 1);
    }

    std::unique_ptr<RunScope> scope;
    if (args.dataOption->count() > 0) scope = RunScope::forDataFolder(args.data);
    if (args.databaseOption->count() > 0) scope = RunScope::forDatabaseFile(args.database);
    auto [text, count] = selection(args);
    statement.selection = text;
    statement.propertyCount = count;
    for (const std::string& file : runStatement(statement)) std::cerr << "brackwell: wrote " << file << "\n";
}

}  // namespace

void addStatementCommand(CLI::App& app) {
    auto args = std::make_shared<StatementArguments>();
    CLI::App* command = app.add_subcommand("statement", "Print the owners' profit-and-loss statement for a period");
    command->add_option("--from", args->from, "First day of the period, as YYYY-MM-DD")->required()->type_name("DATE");
    command->add_option("--to", args->to, "Last day of the period, as YYYY-MM-DD")->required()->type_name("DATE");
    command->add_option("--property", args->properties, "Report these property codes (one or more)")
        ->type_name("CODE...");
    command->add_option("--owner", args->owners, "Report every property of these owner codes (one or more)")
        ->type_name("CODE...");
    command->add_flag("--all", args->all, "Report every property of the database");
    args->selectOption = command
                             ->add_option("--select", args->select,
                                          "The selection in the host's list form, passed on unchanged: \"('P1','P2')\"")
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
                         "Write to FILE; its extension says what: .pdf, .png (a file per page), .json, .txt")
            ->type_name("FILE");
    CLI::Option* print = command->add_flag("--print", args->print, "Send the statement to the printer");
    command->add_option("--printer", args->printer, "The print queue (default: the system's default queue)")
        ->type_name("QUEUE")
        ->needs(print);
    command->add_flag("--preview", args->preview, "Show the statement in the preview (the default)");
    args->dataOption = command->add_option("--data", args->data, "Data folder holding property.mdb, for this run only")
                           ->type_name("DIR");
    args->databaseOption =
        command->add_option("--database", args->database, "The database file to read, for this run only")
            ->type_name("FILE");
    args->homeOption =
        command->add_option("--home", args->home, "The component's folder, where the layouts are")->type_name("DIR");
    command->footer(
        "Without --data or --database the database is the one the settings name (Settings/apppath, or\n"
        "Networkable and DatabaseLocation); --data and --database apply to this run alone and change no\n"
        "settings file. Without --output or --print the statement is shown in the preview (on a terminal:\n"
        "n and b turn the pages, p prints, q closes; otherwise its text goes to standard output).\n\n"
        "Examples:\n"
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --all --data brackwell-demo --output statement.pdf\n"
        "  brackwell statement --from 2025-04-01 --to 2025-06-30 --owner HARWOOD --preview\n"
        "  brackwell statement --from 2025-04-01 --to 2026-03-31 --property HW01 HW02 --print --printer office");
    command->callback([args] { run(*args); });
}

}  // namespace brackwell::cli
