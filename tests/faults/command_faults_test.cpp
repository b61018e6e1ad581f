// Faults met by the brackwell command as a user runs it: an output file that cannot be
// written whole (a file size limit, a full disk), a database locked by a writer, damaged or
// missing database files. Each run ends in exit status 1 or 2 with a message that says what
// failed, or succeeds; it never dies of a signal, never leaves a partial output or staging
// files behind, keeps what stood at the output path, and leaves the database as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>

#include <sys/stat.h>

#include "faults/fault_support.h"
#include "support/statement_harness.h"

namespace brackwell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::Command;
using testing::CommandResult;
using testing::StatementHarness;
using testing::TempDir;
using testing::readFile;
using testing::writeFile;

const std::vector<std::string> kScripts = {"statement/accounts.sql", "statement/owners.sql"};
const std::string kBinary = std::string(BRACKWELL_BINARY_DIR) + "/brackwell";
constexpr const char* kPrevious = "the statement written last week\n";

class CommandFault : public ::testing::Test {
protected:
    // The statement of five properties of two owners to `output`, on the database in `data`,
    // with the layouts in `home` (those that ship beside the command unless given). The
    // output's folder is made here.
    Command statement(const std::string& output, const std::string& data,
                      const std::string& home = BRACKWELL_BINARY_DIR) const {
        fs::create_directories(fs::path(output).parent_path());
        return Command{{kBinary, "statement", "--property", "PA1", "PA2", "PA3", "PB1", "PB2", "--data", data, "--home",
                        home, "--from", "2004-04-01", "--to", "2005-03-31", "--output", output},
                       {},
                       std::nullopt,
                       false,
                       std::nullopt};
    }

    // Checks what every faulted run must leave: a clear failure, the old output kept and
    // nothing else beside it (but `others`), the database unchanged, no settings file written.
    void expectCleanFailure(const CommandResult& result, const std::string& output, const std::string& message,
                            std::vector<std::string> others = {}) {
        EXPECT_EQ(result.signal, 0) << result.output;
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_THAT(result.output, HasSubstr(message));
        EXPECT_EQ(readFile(output), kPrevious);
        others.push_back(fs::path(output).filename().string());
        std::sort(others.begin(), others.end());
        EXPECT_THAT(testing::listFolder(fs::path(output).parent_path().string()), ElementsAreArray(others));
        EXPECT_EQ(readFile(harness_.databasePath()), database_);
        EXPECT_FALSE(fs::exists(std::getenv("BRACKWELL_USER_SETTINGS"))) << "the command wrote the user's settings";
    }

    // Runs both outputs under a file size limit (ulimit -f) below the statement's size, with
    // SIGXFSZ ignored or at its default action of ending the process.
    void expectFileSizeLimitFailsCleanly(bool signalIgnored) {
        for (const char* extension : {"pdf", "json"}) {
            SCOPED_TRACE(extension);
            const std::string output = out_.file(std::string("limited-") + extension + "/statement." + extension);
            writeFile(output, kPrevious);
            Command command = statement(output, harness_.home());
            command.fileSizeLimit = 1024;
            command.ignoreFileSizeSignal = signalIgnored;
            expectCleanFailure(testing::run(command), output, "File too large");
        }
    }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBinary)) << kBinary << " is missing: build the brackwell_cli target first";
        database_ = readFile(harness_.databasePath());
    }

    StatementHarness harness_{kScripts};
    std::string database_;
    TempDir out_;
};

TEST_F(CommandFault, OutputOverTheFileSizeLimitFailsCleanly) { expectFileSizeLimitFailsCleanly(true); }

// A user's shell with ulimit -f leaves SIGXFSZ at its default action; the command has to
// ignore it for the write to fail with EFBIG instead of the process being ended by it.
TEST_F(CommandFault, OutputOverTheFileSizeLimitFailsCleanlyWhateverSIGXFSZDoes) {
    expectFileSizeLimitFailsCleanly(false);
}

// Whichever way the output is made (a CSV, a file built by workers, the summary), a write
// that fails names the file the user asked for, never the private folder it is made in.
TEST_F(CommandFault, AFailedWriteNamesTheOutputNotItsPrivateFolder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"lines.csv", {}}, {"workers.json", {"--jobs", "2"}}, {"summary.pdf", {}}};
    for (const auto& [name, more] : cases) {
        SCOPED_TRACE(name);
        const std::string output = out_.file("limited/" + name);
        writeFile(output, kPrevious);
        Command command = statement(output, harness_.home());
        if (name.starts_with("summary")) command.arguments[1] = "summary";
        command.arguments.insert(command.arguments.end(), more.begin(), more.end());
        command.fileSizeLimit = 1024;
        command.ignoreFileSizeSignal = true;
        const CommandResult result = testing::run(command);
        EXPECT_THAT(result.output, HasSubstr("cannot write \"" + output + "\": File too large"));
        EXPECT_THAT(result.output, ::testing::Not(HasSubstr(".brackwell-output")));
        expectCleanFailure(result, output, "no output was written");
        fs::remove(output);
    }
}

// A disk that fills up under the output: each export, the pages of a PNG export among them,
// fails with ENOSPC and leaves what stood there; the preview's text sent to a file there
// ("> FILE") fails too, and what it got of the text is taken back.
TEST_F(CommandFault, OutputOnAFullDiskFailsCleanly) {
    const std::string folder = out_.file("disk");
    fs::create_directories(folder);
    const testing::SmallDisk disk(folder, 16 * 1024);
    if (disk.path().empty()) GTEST_SKIP() << "no small disk can be made here: " << disk.whyNot();
    // Half of it taken: what is left holds less than any of the statement's outputs.
    writeFile(disk.path() + "/taken", std::string(8 * 1024, 'x'));
    for (const char* name : {"statement.pdf", "statement.png", "statement.txt"}) {
        SCOPED_TRACE(name);
        const std::string output = disk.path() + "/" + name;
        writeFile(output, kPrevious);
        expectCleanFailure(testing::run(statement(output, harness_.home())), output, "No space left on device",
                           {"taken"});
        fs::remove(output);
    }
    Command preview = statement(disk.path() + "/unused.pdf", harness_.home());
    preview.arguments.resize(preview.arguments.size() - 2);  // no --output: the preview
    preview.standardOutput = disk.path() + "/preview.txt";
    const CommandResult result = testing::run(preview);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_THAT(result.output, HasSubstr("cannot write \"standard output\": No space left on device"));
    EXPECT_EQ(readFile(disk.path() + "/preview.txt"), "");
}

// Standard output that takes no text (/dev/full): every command that writes there fails
// with a message saying so, rather than ending as though all was written.
TEST_F(CommandFault, StandardOutputThatTakesNothingFailsTheCommand) {
    const std::vector<std::vector<std::string>> commands = {
        {kBinary, "statement", "--property", "PA1", "--data", harness_.home(), "--home", BRACKWELL_BINARY_DIR,
         "--from", "2004-04-01", "--to", "2005-03-31"},
        {kBinary, "year-start", "2005-06-15", "--year-end-month", "3"},
        {kBinary, "depreciation", "--purchase", "2004-06-15", "--cost", "10000", "--rate", "10", "--method", "DV",
         "--schedule", "--year-end-month", "3"},
        {kBinary, "statement", "--help"},
    };
    for (const std::vector<std::string>& arguments : commands) {
        SCOPED_TRACE(arguments[1] + " " + arguments[2]);
        const CommandResult result = testing::run(Command{arguments, {}, std::nullopt, false, "/dev/full"});
        EXPECT_EQ(result.signal, 0) << result.output;
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_THAT(result.output, HasSubstr("standard output"));
        EXPECT_THAT(result.output, HasSubstr("No space left on device"));
    }
}

// A layout picture that is a FIFO nobody writes to is left out at once with the reason,
// rather than holding the run (and its first Ctrl-C) until a writer comes.
TEST_F(CommandFault, APictureThatIsAFifoIsLeftOutWithoutWaiting) {
    const std::string home = out_.file("home");
    const std::string fifo = out_.file("logo.png");
    fs::create_directories(home);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::string layout = readFile(std::string(BRACKWELL_BINARY_DIR) + "/owner.rdn");
    const std::string logo = "<picture name=\"reportlogo\"";
    ASSERT_NE(layout.find(logo), std::string::npos);
    layout.insert(layout.find(logo), "<picture x=\"90\" y=\"0\" width=\"30\" height=\"25\">" + fifo + "</picture>\n");
    writeFile(home + "/owner.rdn", layout);
    fs::copy_file(std::string(BRACKWELL_BINARY_DIR) + "/reportlogo.bmp", home + "/reportlogo.bmp");
    const std::string output = out_.file("statement.pdf");
    const CommandResult result = testing::run(statement(output, harness_.home(), home));
    EXPECT_EQ(result.signal, 0) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr("picture \"" + fifo + "\" cannot be read (it is not a regular file)"));
    EXPECT_TRUE(fs::exists(output));
}

// A writer's lock that ends within the engine's wait of five seconds only delays the run; one
// that lasts longer ends it with a message saying the database is locked.
TEST_F(CommandFault, DatabaseLockedByAWriterWaitsOrFailsClearly) {
    const std::string reference = out_.file("reference/statement.json");
    ASSERT_EQ(testing::run(statement(reference, harness_.home())).exitCode, 0);

    const std::string delayed = out_.file("delayed/statement.json");
    {
        testing::WriterLock writer(harness_.databasePath(), 1.5);
        const CommandResult result = testing::run(statement(delayed, harness_.home()));
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    EXPECT_EQ(readFile(delayed), readFile(reference));

    const std::string blocked = out_.file("blocked/statement.json");
    writeFile(blocked, kPrevious);
    testing::WriterLock writer(harness_.databasePath(), 6.5);
    expectCleanFailure(testing::run(statement(blocked, harness_.home())), blocked, "database is locked");
}

// Database files that are no database the engine can read: a clear message naming the file,
// exit status 1, and no output.
TEST_F(CommandFault, DamagedDatabaseFilesFailClearly) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& original)> damage;  // the new file's bytes
        const char* message;
    };
    const std::string mdb = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/V2000_test.mdb";
    const std::vector<Case> cases = {
        {"cut to half", [](const std::string& s) { return s.substr(0, s.size() / 2); }, "Unrecognized database format"},
        {"empty", [](const std::string&) { return std::string(); }, "Unrecognized database format"},
        {"not a database", [](const std::string& s) { return std::string(s.size(), '\x5a'); },
         "Unrecognized database format"},
        {"SQLite header over garbage",
         [](const std::string& s) { return s.substr(0, 100) + std::string(s.size() - 100, '\xa5'); },
         "database"},
        {"Jet file cut short", [&](const std::string&) { return readFile(mdb).substr(0, 6000); }, "database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name).starts_with("Jet") && !fs::exists(mdb)) {
            std::cerr << "skipping the Jet case: " << mdb << " is absent\n";
            continue;
        }
        TempDir data;
        const std::string damaged = c.damage(database_);
        writeFile(data.file("property.mdb"), damaged);
        const std::string output = out_.file(std::string("damaged-") + c.name + "/statement.json");
        writeFile(output, kPrevious);
        const CommandResult result = testing::run(statement(output, data.path().string()));
        EXPECT_EQ(result.signal, 0) << result.output;
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_THAT(result.output, HasSubstr(c.message));
        EXPECT_THAT(result.output, HasSubstr(data.file("property.mdb")));
        EXPECT_EQ(readFile(output), kPrevious);
        EXPECT_EQ(readFile(data.file("property.mdb")), damaged);
    }
}

TEST_F(CommandFault, MissingDatabaseIsABadArgument) {
    TempDir data;
    const std::string output = out_.file("missing/statement.json");
    const CommandResult result = testing::run(statement(output, data.path().string()));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_THAT(result.output, HasSubstr("property.mdb"));
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace brackwell
