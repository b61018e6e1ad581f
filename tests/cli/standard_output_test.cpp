// --output - writes the statement or the summary to standard output, as CSV, JSON or text
// (the default), the same as --output writes to a file of that kind; PDF and PNG go to
// files only.

#include <gtest/gtest.h>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

struct PipeCase {
    std::string name;
    std::vector<std::string> command;  // the command and what it reports, before the output
    std::string format;                // --format, or empty for the default
    std::string file;                  // the file --output writes the same into
    friend void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }
};

class StandardOutput : public ::testing::TestWithParam<PipeCase> {};

TEST_P(StandardOutput, HoldsWhatTheFileWouldHold) {
    CliSandbox sandbox;
    const std::vector<std::string> run =
        GetParam().command + std::vector<std::string>{"--from", "2004-04-01", "--to", "2005-03-31", "--all", "--data",
                                                      sandbox.writeDatabase()};
    CommandResult file = sandbox.run(run + std::vector<std::string>{"--output", sandbox.file(GetParam().file)});
    ASSERT_EQ(file.exitStatus, 0) << describe(file);
    std::vector<std::string> piped = run + std::vector<std::string>{"--output", "-"};
    if (!GetParam().format.empty()) piped = piped + std::vector<std::string>{"--format", GetParam().format};
    CommandResult result = sandbox.run(piped);
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.out, readFile(sandbox.file(GetParam().file)));
    EXPECT_EQ(result.err.find("wrote"), std::string::npos) << describe(result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardOutput,
    ::testing::Values(PipeCase{"StatementText", {"statement"}, "", "s.txt"},
                      PipeCase{"StatementJson", {"statement"}, "json", "s.json"},
                      PipeCase{"StatementCsv", {"statement"}, "csv", "s.csv"},
                      PipeCase{"StatementWithOwnerSummaries", {"statement", "--owner-summary"}, "txt", "s.txt"},
                      PipeCase{"SummaryText", {"summary", "--by-property"}, "txt", "s.txt"},
                      PipeCase{"SummaryJson", {"summary"}, "json", "s.json"},
                      PipeCase{"SummaryCsv", {"summary", "--by-property"}, "csv", "s.csv"}),
    [](const ::testing::TestParamInfo<PipeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
