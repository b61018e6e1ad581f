// Faults met by brackwell statement --per-owner: a file size limit or a full disk while
// the owners' files are written, a folder that cannot be written, and a cancel in the
// middle of the run. Each leaves the folder as it was (whether it existed before or not),
// leaves no private folder behind, and ends non-zero with a message that says what failed
// and how far the run got.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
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
    // The statements of owners A (three properties) and B (two) into `folder`, one worker.
    Command perOwner(const std::string& folder, const std::vector<std::string>& more = {}) const {
        Command command;
        command.arguments = {kBinary, "statement", "--property", "PA1", "PA2", "PA3", "PB1", "PB2", "--data",
                             harness_.home(), "--home", BRACKWELL_BINARY_DIR, "--from", "2004-04-01", "--to",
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

// Ctrl-C while the statements of 3,000 owners are built by two workers.
TEST_F(PerOwnerFault, ACancelInTheMiddleLeavesNothingBehind) {
    std::string script = testing::fixture("statement/accounts.sql");
    script +=
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO owner (code, name) SELECT 'O' || i, 'Owner ' || i FROM n;"
        "INSERT INTO property (Code, ownercode, address1, [sale value]) SELECT 'P' || code, code, 'Road', 1 FROM owner;"
        "INSERT INTO revenues ([Property Code], [revenue group], [date], Amount) SELECT Code, 'R1', 38117, 100 "
        "FROM property;";
    const std::string data = out_.file("many");
    fs::create_directories(data);
    dao::createDatabase(data + "/property.mdb", dao::hostSchema() + script);
    const std::string folder = out_.file("statements");

    Command command;
    command.arguments = {kBinary, "statement", "--all", "--data", data, "--home", BRACKWELL_BINARY_DIR, "--from",
                         "2004-04-01", "--to", "2005-03-31", "--per-owner", folder, "--jobs", "2"};
    testing::RunningCommand running(command);
    // Interrupted once the workers have begun a few folders of owners' files (a folder per
    // 64 owners) in the private folder, which may not have its work folder yet when it is
    // first seen.
    auto written = [&] {
        for (const std::string& name : listFolder(out_.path().string())) {
            std::error_code notYet;
            fs::directory_iterator work(out_.file(name + "/work"), notYet);
            if (name.rfind(".brackwell-staging", 0) == 0 && !notYet && std::distance(work, {}) > 3) return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running.signal(SIGINT);
    const CommandResult result = running.wait();
    expectFolderAsItWas(result, 130, folder, {}, {"many"}, {"cancelled after ", " of 3000 owners (", "nothing was written"});
}

}  // namespace
}  // namespace brackwell
