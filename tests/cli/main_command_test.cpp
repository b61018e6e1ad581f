// The brackwell command itself: --version, and a first word that names no command.

#include <gtest/gtest.h>

#include <regex>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

TEST(BrackwellCommand, VersionPrintsTheProjectVersion) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"--version"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_TRUE(std::regex_match(result.out, std::regex("brackwell [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << result.out;
}

TEST(BrackwellCommand, AnUnknownCommandIsNamed) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"frob", "--all"});
    EXPECT_EQ(result.exitStatus, 2) << describe(result);
    EXPECT_EQ(result.err, "brackwell: unknown command frob; run 'brackwell --help'\n");
}

}  // namespace
}  // namespace brackwell::testing
