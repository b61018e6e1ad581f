// Faults met by brackwell statement --per-owner: a file size limit or a full disk while
// the owners' files are written, a folder that cannot be written, and, while worker
// processes build the files, a cancel, a second Ctrl-C, a killed worker and a killed run.
// Each leaves the folder as it was (whether it existed before or not), leaves no private
// folder behind (but where the run itself was killed) and no worker running, and ends
// non-zero with a message that says what failed and how far the run got.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <regex>
#include <thread>

#include "data/sqlite_script.h"
#include "faults/fault_support.h"
#include "support/statement_harness.h"

namespace brackwell {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::Command;
using testing::CommandResult;
using testing::StatementHarness;
using testing::TempDir;
using testing::listFolder;
using testing::readFile;
using testing::writeFile;

const std::string kBinary = std::string(BRACKWELL_BINARY_DIR) + "/brackwell";

// A read-only tmpfs at `path` for the life of the object, where this process may mount.
class ReadOnlyDisk {
public:
    explicit ReadOnlyDisk(const std::string& path) : path_(path) {
        fs::create_directories(path);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
        error_ = errno;
    }
    ~ReadOnlyDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ReadOnlyDisk(const ReadOnlyDisk&) = delete;
    ReadOnlyDisk& operator=(const ReadOnlyDisk&) = delete;

    // Why it could not be mounted, or empty when it was.
    std::string missing() const {
        return mounted_ ? std::string() : std::string("cannot mount a tmpfs here (") + std::strerror(error_) + "); needs root";
    }

private:
    std::string path_;
    bool mounted_ = false;
    int error_ = 0;
};

class PerOwnerFault : public ::testing::Test {
protected:
    // The statements of owners A (three properties) and B (two) into `folder`, one worker, on
    // the database in `data` (the harness's unless given).
    Command perOwner(const std::string& folder, const std::vector<std::string>& more = {},
                     const std::string& data = {}) const {
        Command command;
        command.arguments = {kBinary, "statement", "--property", "PA1", "PA2", "PA3", "PB1", "PB2", "--data",
                             data.empty() ? harness_.home() : data, "--home", BRACKWELL_BINARY_DIR, "--from", "2004-04-01", "--to",
                             "2005-03-31", "--per-owner", folder, "--jobs", "1"};
        command.ignoreFileSizeSignal = true;
        command.arguments.insert(command.arguments.end(), more.begin(), more.end());
        return command;
    }

    // What every faulted run must leave: a clear failure, the folder and its parent as they
    // were, no private folder anywhere.
    void expectFolderAsItWas(const CommandResult& result, int exitCode, const std::string& folder,
                             const std::vector<std::string>& before, const std::vector<std::string>& parentBefore,
                             const std::vector<std::string>& messages) {
        EXPECT_EQ(result.signal, 0) << result.output;
        EXPECT_EQ(result.exitCode, exitCode) << result.output;
        for (const std::string& message : messages) EXPECT_THAT(result.output, HasSubstr(message));
        EXPECT_EQ(fs::exists(folder) ? listFolder(folder) : std::vector<std::string>{}, before);
        EXPECT_EQ(listFolder(fs::path(folder).parent_path().string()), parentBefore);
    }

    StatementHarness harness_{{"statement/accounts.sql", "statement/owners.sql"}};
    TempDir out_;
};

// Past the file size limit the first owner's file cannot be written: nothing is, and the
// files already in the folder stay.
TEST_F(PerOwnerFault, AFileSizeLimitLeavesTheFolderAsItWas) {
    const std::string folder = out_.file("statements");
    writeFile(folder + "/A.pdf", "last month's\n");
    Command command = perOwner(folder, {"--force"});
    command.fileSizeLimit = 1024;
    expectFolderAsItWas(testing::run(command), 1, folder, {"A.pdf"}, {"statements"},
                        {"File too large", "(owner A, 1 of 2); nothing was written, " + folder + " is as it was",
                         "cannot write \"" + folder + "/A.pdf\""});
    EXPECT_EQ(readFile(folder + "/A.pdf"), "last month's\n");
}

// A disk with room for the first owner's statement and not the second's: the first is not
// left on it either, and the message names the owner the run stopped at.
TEST_F(PerOwnerFault, AFullDiskLeavesTheFolderAsItWas) {
    fs::create_directories(out_.file("disk"));
    testing::SmallDisk small(out_.file("disk"), 40 * 1024);
    if (small.path().empty()) GTEST_SKIP() << small.whyNot();
    const std::string folder = small.path() + "/statements";
    // Each owner's PDF takes 28 kB of the disk.
    expectFolderAsItWas(testing::run(perOwner(folder)), 1, folder, {}, {},
                        {"No space left on device", "(owner B, 2 of 2); nothing was written"});
}

TEST_F(PerOwnerFault, AFolderThatCannotBeWrittenIsLeftAsItWas) {
    const std::string disk = out_.file("readonly");
    ReadOnlyDisk readOnly(disk);
    if (!readOnly.missing().empty()) GTEST_SKIP() << readOnly.missing();
    expectFolderAsItWas(testing::run(perOwner(disk)), 2, disk, {}, {"readonly"},
                        {"--per-owner " + disk + ": cannot write in " + disk + " (Read-only file system); nothing "
                         "was written"});
}

// Runs of 3,000 owners' statements into a new folder by two worker processes, over a
// database that answers slowly (each worker's batch of owners would take minutes), and what
// an interrupt, or the end of the run or of one of its workers, leaves.
class WorkerFault : public PerOwnerFault {
protected:
    void SetUp() override { makeData(data_, 3000); }

    // A data folder of `owners` owners of a property each, answering slowly.
    static void makeData(const std::string& folder, int owners) {
        std::string script = testing::fixture("statement/accounts.sql");
        script +=
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(owners) +
            ") INSERT INTO owner (code, name) SELECT 'O' || i, 'Owner ' || i FROM n;"
            "INSERT INTO property (Code, ownercode, address1, [sale value]) SELECT 'P' || code, code, 'Road', 1 "
            "FROM owner;"
            "INSERT INTO revenues ([Property Code], [revenue group], [date], Amount) SELECT Code, 'R1', 38117, 100 "
            "FROM property;";
        script += testing::fixture("faults/slow_queries.sql");
        fs::create_directories(folder);
        dao::createDatabase(folder + "/property.mdb", dao::hostSchema() + script);
    }

    Command command(const std::string& data, const std::vector<std::string>& more = {}) const {
        Command command;
        command.arguments = {kBinary, "statement", "--all", "--data", data, "--home", BRACKWELL_BINARY_DIR, "--from",
                             "2004-04-01", "--to", "2005-03-31", "--per-owner", folder_, "--jobs", "2"};
        command.arguments.insert(command.arguments.end(), more.begin(), more.end());
        return command;
    }

    // The run's workers, once both have begun an owner's statement: each batch of owners has
    // its own folder in the private folder inside the statements' folder, which may not have
    // its work folder yet when it is first seen.
    std::vector<int> workersAtWork(const testing::RunningCommand& running) const {
        auto begun = [&] {
            std::error_code notYet;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder_, notYet)) {
                fs::directory_iterator work(entry.path() / "work", notYet);
                if (entry.path().filename().string().starts_with(".brackwell-staging") && !notYet &&
                    std::distance(work, {}) >= 2)
                    return true;
            }
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!begun() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return testing::childProcesses(running.pid());
    }

    // Every one of `workers` ends within a few seconds; any left is killed, so that the
    // test does not wait on it.
    static void expectEnded(const std::vector<int>& workers) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int worker : workers) {
            while (!testing::processEnded(worker) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(testing::processEnded(worker)) << "worker " << worker << " outlived its run";
            if (!testing::processEnded(worker)) ::kill(worker, SIGKILL);
        }
    }

    const std::string data_ = out_.file("many");
    const std::string folder_ = out_.file("statements");
};

// Ctrl-C (to the run alone, as a service manager sends it) in the middle of the run.
TEST_F(WorkerFault, ACancelInTheMiddleLeavesNothingBehind) {
    testing::RunningCommand running(command(data_));
    const std::vector<int> workers = workersAtWork(running);
    EXPECT_EQ(workers.size(), 2u);
    running.signal(SIGINT);
    const CommandResult result = running.wait();
    expectEnded(workers);
    // Counted as the progress line counts: properties, then owners.
    expectFolderAsItWas(result, 130, folder_, {}, {"many"},
                        {"cancelled after ", " properties (", " of 3000 owners); nothing was written"});
}

// A second Ctrl-C ends the run at once, its workers with it, and leaves no private folder.
TEST_F(WorkerFault, ASecondCtrlCEndsTheWorkersAndLeavesNothingBehind) {
    testing::RunningCommand running(command(data_));
    const std::vector<int> workers = workersAtWork(running);
    running.signal(SIGINT);
    running.signal(SIGINT);
    expectEnded(workers);
    const CommandResult result = running.wait();
    EXPECT_EQ(result.signal, SIGINT) << result.output;
    EXPECT_EQ(listFolder(out_.path().string()), std::vector<std::string>{"many"});
}

// A worker killed (as the out-of-memory killer does) fails the run, naming the owner it was
// building; nothing is written and the other worker ends too.
TEST_F(WorkerFault, AKilledWorkerFailsTheRunNamingItsOwner) {
    testing::RunningCommand running(command(data_));
    const std::vector<int> workers = workersAtWork(running);
    ASSERT_FALSE(workers.empty());
    ::kill(workers.front(), SIGKILL);
    const CommandResult result = running.wait();
    expectEnded(workers);
    expectFolderAsItWas(result, 1, folder_, {}, {"many"}, {"; nothing was written, " + folder_ + " is as it was"});
    EXPECT_THAT(result.output, ::testing::MatchesRegex("(.*\n)?brackwell statement: the statement failed: the worker "
                                                       "process building the statement of owner O[0-9]+ ended: killed "
                                                       "by signal 9 \\(Killed\\) \\(owner O[0-9]+, [0-9]+ of 3000\\).*"));
}

// With --keep-going a killed worker fails the owner it was building alone: the other worker
// builds the rest, and every other owner's statement is written.
TEST_F(WorkerFault, WithKeepGoingAKilledWorkerFailsItsOwnerAlone) {
    const std::string data = out_.file("few");
    makeData(data, 12);
    testing::RunningCommand running(command(data, {"--keep-going"}));
    // Killed once the first owner's file is in the private folder, both workers at work.
    const auto under = [&] {
        std::error_code notYet;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_, notYet)) {
            fs::directory_iterator first(entry.path() / "work" / "0", notYet);
            if (!notYet && std::distance(first, {}) >= 1) return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!under() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::vector<int> workers = testing::childProcesses(running.pid());
    ASSERT_EQ(workers.size(), 2u);
    ::kill(workers.back(), SIGKILL);
    const CommandResult result = running.wait();
    expectEnded(workers);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // The failed owner is the one the worker was building.
    EXPECT_TRUE(std::regex_search(result.output,
                                  std::regex("brackwell: owner (O[0-9]+), [0-9]+ of 12: the statement failed: the worker "
                                             "process building the statement of owner \\1 ended: killed by signal 9 "
                                             "\\(Killed\\)\n")))
        << result.output;
    EXPECT_THAT(result.output, HasSubstr("wrote 11 statements and index.csv in " + folder_ +
                                         "; 1 of 12 owners' statements failed (listed above) and were not written"));
    EXPECT_EQ(listFolder(folder_).size(), 12u);
}

// The run killed outright: its workers end with it rather than write on, and the folder
// holds nothing but the private folder, which the next run into it removes.
TEST_F(WorkerFault, AKillOfTheRunEndsItsWorkers) {
    testing::RunningCommand running(command(data_));
    const std::vector<int> workers = workersAtWork(running);
    EXPECT_EQ(workers.size(), 2u);
    running.signal(SIGKILL);
    expectEnded(workers);
    EXPECT_EQ(running.wait().signal, SIGKILL);
    for (const std::string& name : listFolder(folder_)) EXPECT_TRUE(name.starts_with(".brackwell-staging-")) << name;
}

// A second run into a folder that a run is writing is refused at once, with or without
// --force, and changes nothing there; the first goes on and writes its files.
TEST_F(PerOwnerFault, ASecondRunIntoTheFolderIsRefusedWhileTheFirstWrites) {
    const std::string data = out_.file("slow");
    fs::create_directories(data);
    dao::createDatabase(data + "/property.mdb", dao::hostSchema() + testing::fixture("statement/accounts.sql") +
                                                    testing::fixture("statement/owners.sql") +
                                                    testing::fixture("faults/slow_queries.sql"));
    struct Case {
        const char* name;
        bool folderHasFiles;  // notes.txt, so that the first run needs --force
        std::vector<std::string> secondOptions;
    };
    const std::vector<Case> cases = {
        {"into a new folder", false, {}},
        {"into a new folder, the second forced", false, {"--force"}},
        {"into a folder with files, both forced", true, {"--force"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = out_.file(std::string("statements-") + std::to_string(&c - cases.data()));
        if (c.folderHasFiles) writeFile(folder + "/notes.txt", "the owners' notes\n");
        testing::RunningCommand running(
            perOwner(folder, c.folderHasFiles ? std::vector<std::string>{"--force"} : std::vector<std::string>{}, data));
        const auto staging = [&] {
            std::error_code none;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, none))
                if (entry.path().filename().string().starts_with(".brackwell-staging-")) return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!staging() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<std::string> during = listFolder(folder);

        const CommandResult second = testing::run(perOwner(folder, c.secondOptions));
        EXPECT_EQ(second.exitCode, 1) << second.output;
        EXPECT_THAT(second.output, HasSubstr(folder + " is being written by another run (process " +
                                             std::to_string(running.pid()) + "); nothing was written"));
        EXPECT_EQ(listFolder(folder), during);

        const CommandResult result = running.wait();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        std::vector<std::string> written = {"A.pdf", "B.pdf", "index.csv"};
        if (c.folderHasFiles) written.push_back("notes.txt");
        EXPECT_EQ(listFolder(folder), written);
    }
}

// A run with --force over last month's statements of 2,000 owners, as text: the moves of
// its files into the folder take long enough to be caught in the middle.
class PerOwnerExchange : public PerOwnerFault {
protected:
    void SetUp() override {
        std::string script = testing::fixture("statement/accounts.sql");
        script +=
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO owner (code, name) SELECT 'O' || i, 'Owner ' || i FROM n;"
            "INSERT INTO property (Code, ownercode, address1, [sale value]) SELECT 'P' || code, code, 'Road', 1 "
            "FROM owner;"
            "INSERT INTO revenues ([Property Code], [revenue group], [date], Amount) SELECT Code, 'R1', 38117, 100 "
            "FROM property;";
        fs::create_directories(data_);
        dao::createDatabase(data_ + "/property.mdb", dao::hostSchema() + script);
        fs::create_directories(temporary_);
        for (int i = 1; i <= kOwners; ++i) writeFile(folder_ + "/O" + std::to_string(i) + ".txt", kLastMonth);
        writeFile(folder_ + "/index.csv", kLastMonth);
    }

    Command run(bool force) const {
        Command command;
        command.arguments = {kBinary, "statement", "--all", "--data", data_, "--home", BRACKWELL_BINARY_DIR, "--from",
                             "2004-04-01", "--to", "2005-03-31", "--per-owner", folder_, "--format", "txt",
                             "--jobs", "2"};
        if (force) command.arguments.push_back("--force");
        command.environment = {{"TMPDIR", temporary_}};
        return command;
    }

    // Every file is this run's, and nothing else is in the folder: no journal, no private
    // folder, none of the files replaced.
    void expectEveryFileNew() const {
        std::vector<std::string> names = listFolder(folder_);
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kOwners) + 1);
        int old = 0;
        for (const std::string& name : names) {
            EXPECT_NE(name.front(), '.') << name << " was left";
            if (readFile(folder_ + "/" + name) == kLastMonth) ++old;
        }
        EXPECT_EQ(old, 0) << "files of last month left among the new ones";
        EXPECT_TRUE(readFile(folder_ + "/index.csv").starts_with("owner code,"));
        EXPECT_NE(readFile(folder_ + "/O1999.txt").find("O1999"), std::string::npos);
    }

    static constexpr int kOwners = 2000;
    static constexpr const char* kLastMonth = "last month's statement\n";
    std::string data_ = out_.file("many");
    std::string folder_ = out_.file("statements");
    std::string temporary_ = out_.file("tmp");
};

// Killed once the journal of its moves is written: the folder is left in the middle of the
// change, the journal says so, and the next run into it finishes the moves before anything
// else, removes what the killed run left (its private folder with the files it replaced,
// its settings copy), and says so.
TEST_F(PerOwnerExchange, AKillDuringTheMovesIsFinishedByTheNextRun) {
    testing::FolderWatch watch(folder_);
    testing::RunningCommand killed(run(true));
    ASSERT_TRUE(watch.waitFor(".brackwell-journal", 120)) << "the run never began its moves";
    ::kill(killed.pid(), SIGKILL);
    EXPECT_EQ(killed.wait().signal, SIGKILL);
    ASSERT_TRUE(fs::exists(folder_ + "/.brackwell-journal")) << "the moves were done before the kill landed";
    EXPECT_FALSE(listFolder(temporary_).empty()) << "the killed run's settings copy";
    // A run of an earlier version takes no lock on its folder, so it cannot be told from a
    // killed one: its folder stays.
    const std::string earlier = temporary_ + "/brackwell-run-EARLIER";
    fs::create_directories(earlier);
    writeFile(earlier + "/settings.ini", "[Settings]\n");

    // The next run, without --force, finishes the change and is then refused the full folder.
    const CommandResult next = testing::run(run(false));
    EXPECT_THAT(next.output, HasSubstr("brackwell: finished the files an interrupted run left in " + folder_ + "\n"));
    EXPECT_EQ(next.exitCode, 2) << next.output;
    EXPECT_THAT(next.output, HasSubstr(folder_ + " is not empty"));
    expectEveryFileNew();
    EXPECT_THAT(listFolder(temporary_), ::testing::ElementsAre("brackwell-run-EARLIER"));
    EXPECT_TRUE(fs::exists(earlier + "/settings.ini"));
}

// Ctrl-C twice once the journal is written: the files are written, and the run says so and
// exits 0, as a script must read it.
TEST_F(PerOwnerExchange, InterruptsDuringTheMovesStillWriteTheFiles) {
    testing::FolderWatch watch(folder_);
    testing::RunningCommand interrupted(run(true));
    ASSERT_TRUE(watch.waitFor(".brackwell-journal", 120)) << "the run never began its moves";
    interrupted.signal(SIGINT);
    interrupted.signal(SIGINT);
    const CommandResult result = interrupted.wait();
    EXPECT_EQ(result.signal, 0) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr("brackwell: wrote 2000 statements and index.csv in " + folder_));
    expectEveryFileNew();
}

}  // namespace
}  // namespace brackwell
