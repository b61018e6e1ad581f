// The brackwell command interrupted in the middle of a run, as a user or a service manager
// does it: Ctrl-C (SIGINT), SIGTERM or SIGHUP. A first signal cancels: the command says how
// far it got, writes nothing, keeps what stood at the output path and exits 130. A second
// ends it at once by that signal, and still leaves no staging folder and no run-scoped
// settings copy behind. The database answers slowly so that the signals land mid-run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "faults/fault_support.h"
#include "support/statement_harness.h"

namespace brackwell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing::Command;
using testing::CommandResult;
using testing::RunningCommand;
using testing::StatementHarness;
using testing::TempDir;
using testing::readFile;
using testing::writeFile;

const std::string kBinary = std::string(BRACKWELL_BINARY_DIR) + "/brackwell";
constexpr const char* kPrevious = "the statement written last week\n";

struct Interruption {
    const char* name;
    const char* output;                     // the output's file name; empty for the preview's text
    std::vector<std::string> earlierFiles;  // what stood in the output's folder before
    std::vector<int> signals;               // sent one after the other
};

class InterruptedRun : public ::testing::TestWithParam<Interruption> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBinary)) << kBinary << " is missing: build the brackwell_cli target first";
    }

    // The statement of five properties of two owners, to `output` or, without one, as the
    // preview's text on standard output (a file here, as "> FILE" makes it).
    Command statement(const std::string& output) const {
        Command command{{kBinary, "statement", "--property", "PA1", "PA2", "PA3", "PB1", "PB2", "--data",
                         harness_.home(), "--home", BRACKWELL_BINARY_DIR, "--from", "2004-04-01", "--to", "2005-03-31"},
                        {{"TMPDIR", temporary_.path().string()}},
                        std::nullopt,
                        false,
                        std::nullopt};
        if (output.empty()) {
            command.standardOutput = out_.file("preview.txt");
        } else {
            command.arguments.insert(command.arguments.end(), {"--output", output});
        }
        return command;
    }

    // Waits until `folder` holds an entry whose name starts with `prefix`: the run has got
    // that far.
    static void waitFor(const fs::path& folder, const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : testing::listFolder(folder.string()))
                if (name.starts_with(prefix)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "nothing named " << prefix << "* appeared in " << folder;
    }

    StatementHarness harness_{{"statement/accounts.sql", "statement/owners.sql", "faults/slow_queries.sql"}};
    TempDir out_;
    TempDir temporary_;  // the command's TMPDIR, where its run-scoped settings copy lives
};

TEST_P(InterruptedRun, WritesNothingAndLeavesNothingBehind) {
    const Interruption& c = GetParam();
    const bool toFile = *c.output != '\0';
    for (const std::string& name : c.earlierFiles) writeFile(out_.file(name), kPrevious);

    RunningCommand command(statement(toFile ? out_.file(c.output) : ""));
    // A file's staging folder appears once the run is under way; the preview's text has
    // none, and the settings copy comes before the properties are looked up.
    if (toFile) {
        waitFor(out_.path(), ".brackwell-output-");
    } else {
        waitFor(temporary_.path(), "brackwell-run-");
    }
    for (int signal : c.signals) command.signal(signal);
    const CommandResult result = command.wait();

    if (c.signals.size() == 1) {
        EXPECT_EQ(result.signal, 0) << result.output;
        EXPECT_EQ(result.exitCode, 130) << result.output;
        EXPECT_THAT(result.output,
                    MatchesRegex("(.*\n)?brackwell statement: cancelled after [0-4] of 5 properties; nothing was "
                                 "written\n"));
    } else {
        // The second signal ends the command at once, by that signal, as it ends any program.
        EXPECT_EQ(result.signal, c.signals.back()) << result.output;
    }
    std::vector<std::string> expected = c.earlierFiles;
    if (!toFile) expected.push_back("preview.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_THAT(testing::listFolder(out_.path().string()), ElementsAreArray(expected));
    for (const std::string& name : c.earlierFiles) EXPECT_EQ(readFile(out_.file(name)), kPrevious) << name;
    if (!toFile) {
        EXPECT_EQ(readFile(out_.file("preview.txt")), "");
    }
    EXPECT_THAT(testing::listFolder(temporary_.path().string()), IsEmpty()) << "a settings copy was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRun,
    ::testing::Values(
        Interruption{"CtrlCOnAPdf", "statement.pdf", {"statement.pdf"}, {SIGINT}},
        Interruption{"TermOnJson", "statement.json", {"statement.json"}, {SIGTERM}},
        Interruption{"HangUpOnPngPages", "statement.png", {"statement-0001.png", "statement-0002.png"}, {SIGHUP}},
        Interruption{"CtrlCOnThePreviewText", "", {}, {SIGINT}},
        Interruption{"SecondCtrlC", "statement.pdf", {"statement.pdf"}, {SIGINT, SIGINT}},
        Interruption{"CtrlCAfterTerm", "statement.png", {"statement.png"}, {SIGTERM, SIGINT}},
        Interruption{"SecondCtrlCOnThePreviewText", "", {}, {SIGINT, SIGINT}}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

// A settings store of a million keys is read in one pass, so a run over it gets under way
// and a SIGTERM cancels it as any other run; it had been read in a time that grew with the
// square of its keys (minutes for each read) and held the signal until the read was done.
class InterruptedRunOverALargeStore : public InterruptedRun {};

TEST_F(InterruptedRunOverALargeStore, TermCancelsTheRun) {
    std::string store = "[Other]\n";
    for (int key = 0; key < 1'000'000; ++key) store += "key" + std::to_string(key) + "=value\n";
    harness_.writeUserSettings(store);
    writeFile(out_.file("statement.pdf"), kPrevious);
    RunningCommand command(statement(out_.file("statement.pdf")));
    waitFor(out_.path(), ".brackwell-output-");
    command.signal(SIGTERM);
    const CommandResult result = command.wait();
    EXPECT_EQ(result.signal, 0) << result.output;
    EXPECT_EQ(result.exitCode, 130) << result.output;
    EXPECT_EQ(readFile(out_.file("statement.pdf")), kPrevious);
    EXPECT_THAT(testing::listFolder(temporary_.path().string()), IsEmpty()) << "a settings copy was left behind";
}

}  // namespace
}  // namespace brackwell
