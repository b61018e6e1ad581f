/*
 * Builds the sample database in a staging folder, moves it into the demo folder and runs one
 * statement request twice, first to a PDF file and then to the preview. The order matters: the
 * database has to be in place before the run scope points at its folder, and the property codes
 * read from it fill the request. An unusable folder ends as a usage error, a failed write as a run
 * failure. Progress goes to standard error, which leaves standard output to the statement's text.
 */
#include "cli/demo_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <string>

#include "cli/command_error.h"
#include "cli/date_arguments.h"
#include "cli/demo_data.h"
#include "cli/run_scope.h"
#include "core/error.h"
#include "data/query_helpers.h"
#include "office/host_database.h"
#include "office/statement_host.h"
#include "pagewright/interrupt.h"

namespace brackwell::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultFolder = "brackwell-demo";

// Binary mode keeps the bytes as stored, so the comparison is exact. A file that cannot be opened
// reads as an empty string.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the sample database to `database`. A database already there is the host's own
// unless it holds the sample's very bytes (an earlier demo), so anything else is refused.
void writeSampleDatabase(const fs::path& folder, const std::string& dir) {
    const fs::path database = folder / "property.mdb";
    std::error_code ec;
    // symlink_status does not follow a link, so even a link that leads nowhere counts as present
    // and is refused below.
    const bool present = fs::exists(fs::symlink_status(database, ec));
    // Written beside the target, so that the comparison and the move stay on one file system.
    std::string staging = (folder / ".brackwell-demo-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on staging holds the real folder name. A
    // folder that cannot be written to shows up here, before any data is built.
    if (::mkdtemp(staging.data()) == nullptr)
        throw UsageError("cannot write in the folder " + dir + " (" + std::strerror(errno) + "); give another DIR");
    const pagewright::RemovedOnInterrupt removal(staging);
    const fs::path sample = fs::path(staging) / "property.mdb";
    try {
        demo::writeDatabase(sample.string());
        // The file type is tested first, so a link or a directory is refused without being read.
        if (present && (!fs::is_regular_file(fs::symlink_status(database, ec)) || contentOf(database) != contentOf(sample))) {
            throw UsageError(dir + " already holds a database (property.mdb) that is not the sample; "
                             "choose an empty folder for the demo");
        }
        fs::rename(sample, database, ec);
        if (ec) throw RunFailure("cannot write the sample database " + database.string() + ": " + ec.message());
    } catch (const Error& error) {
        // With ec a failed clean-up is not thrown, so it cannot take the place of the error being
        // reported.
        fs::remove_all(staging, ec);
        throw RunFailure("cannot write the sample database: " + error.description());
    } catch (...) {
        fs::remove_all(staging, ec);
        // Rethrown unchanged, because the error's kind decides the exit status.
        throw;
    }
    fs::remove_all(staging, ec);
    std::cerr << "brackwell: wrote the sample database " << database.string() << "\n";
}

void run(const std::string& dir) {
    // Ctrl-C cancels the statements as it does for "brackwell statement".
    const pagewright::InterruptWatch interrupts;
    std::error_code ec;
    fs::path folder = fs::absolute(dir, ec).lexically_normal();
    // A folder that already exists is no error here, which lets the demo run again in the same
    // place.
    if (!ec) fs::create_directories(folder, ec);
    if (ec) throw UsageError("cannot create the folder " + dir + " (" + ec.message() + "); give another DIR");
    writeSampleDatabase(folder, dir);

    // Held until the function ends, since the codes and both statements are read under it.
    std::unique_ptr<RunScope> scope = RunScope::forDataFolder(folder.string());
    demo::Period year = demo::latestFullYear();
    office::StatementRequest request;
    request.dateFrom = year.from;
    request.dateTo = year.to;
    request.fromText = longDate(year.from);
    request.toText = longDate(year.to);
    std::vector<std::string> codes =
        office::HostDatabase::open("The sample database was just written; run the demo again").propertyCodes();
    request.selection = SqlList(codes);
    request.propertyCount = codes.size();

    request.presentation = office::Presentation::File;
    request.outputPath = (folder / "statement.pdf").string();
    for (const std::string& file : office::runStatement(request)) std::cerr << "brackwell: wrote " << file << "\n";

    std::cerr << "brackwell: the statement from " << request.fromText << " to " << request.toText << " for all "
              << codes.size() << " properties follows\n";
    // The period and selection stay as they were; the path is cleared so that the PDF's name does
    // not carry over.
    request.presentation = office::Presentation::Preview;
    request.outputPath.clear();
    office::runStatement(request);
}

}  // namespace

// The folder name is shared with the callback because parsing and the callback come after this
// function has returned.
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
