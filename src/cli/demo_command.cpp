#include "cli/demo_command.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/command_error.h"
#include "cli/date_arguments.h"
#include "cli/demo_data.h"
#include "cli/host_database.h"
#include "cli/run_scope.h"
#include "cli/statement_host.h"
#include "core/error.h"

namespace brackwell::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultFolder = "brackwell-demo";

void run(const std::string& dir) {
    std::error_code ec;
    fs::path folder = fs::absolute(dir, ec).lexically_normal();
    if (!ec) fs::create_directories(folder, ec);
    if (ec) throw UsageError("demo: cannot create the folder " + dir + " (" + ec.message() + "); give another DIR");
    const std::string database = (folder / "property.mdb").string();
    try {
        demo::writeDatabase(database);
    } catch (const Error& error) {
        throw RunFailure("demo: cannot write the sample database: " + error.description());
    }
    std::cerr << "brackwell: wrote the sample database " << database << "\n";

    std::unique_ptr<RunScope> scope = RunScope::forDataFolder(folder.string());
    demo::Period year = demo::latestFullYear();
    StatementRequest request;
    request.dateFrom = year.from;
    request.dateTo = year.to;
    request.fromText = longDate(year.from);
    request.toText = longDate(year.to);
    std::vector<std::string> codes =
        HostDatabase::open("The sample database was just written; run the demo again").propertyCodes();
    request.selection = sqlList(codes);
    request.propertyCount = codes.size();

    request.presentation = Presentation::File;
    request.outputPath = (folder / "statement.pdf").string();
    for (const std::string& file : runStatement(request)) std::cerr << "brackwell: wrote " << file << "\n";

    std::cerr << "brackwell: the statement from " << request.fromText << " to " << request.toText << " for all "
              << codes.size() << " properties follows\n";
    request.presentation = Presentation::Preview;
    request.outputPath.clear();
    runStatement(request);
}

}  // namespace

void addDemoCommand(CLI::App& app) {
    auto dir = std::make_shared<std::string>(kDefaultFolder);
    CLI::App* command =
        app.add_subcommand("demo", "Write a sample database and show its statement for the latest financial year");
    command->add_option("DIR", *dir, "Folder for the sample database and statement.pdf (created if missing)")
        ->capture_default_str();
    command->footer(
        "The sample: five owners, thirteen properties, two financial years (April 2024 to March 2026,\n"
        "the year ending in March) of rent, expenses, disbursements with management fees, and chattels.\n"
        "The demo writes DIR/property.mdb, prints the statement for 1 April 2025 to 31 March 2026 to\n"
        "DIR/statement.pdf, and shows it in the preview (its text goes to standard output when that is\n"
        "not a terminal). Run it again to start afresh; your own settings files are not touched.\n\n"
        "Examples:\n"
        "  brackwell demo\n"
        "  brackwell statement --from 2025-04-01 --to 2025-06-30 --owner TAMAKI --data brackwell-demo "
        "--output q1.json");
    command->callback([dir] { run(*dir); });
}

}  // namespace brackwell::cli
