// The brackwell command itself: --version, the statement's help, a first word that names no
// command, and an option that the command it is given to does not know.

#include <gtest/gtest.h>

#include <regex>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

// Starts the command with a few words and checks the exit status and the text it prints, with no
// database set up, so these answers must come without one. The version is matched by pattern,
// three dotted numbers and a newline, so a new release needs no change here. Refusals are compared
// with the whole of standard error, so an extra line or a changed word fails the test. The table
// of unknown options feeds one parameterized test that runs each row in a new sandbox.
TEST(BrackwellCommand, VersionPrintsTheProjectVersion) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"--version"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_TRUE(std::regex_match(result.out, std::regex("brackwell [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << result.out;
}

// The statement's help names every key of the preview, as its status line does.
TEST(BrackwellCommand, StatementHelpNamesThePreviewsKeys) {
    CliSandbox sandbox;
    CommandResult help = sandbox.run({"statement", "--help"});
    ASSERT_EQ(help.exitStatus, 0) << describe(help);
    // The newline before "q closes" is where the help wraps its text, so wrapping it at another
    // width fails this test even if the words stay the same.
    EXPECT_NE(help.out.find("space or n and b turn the pages, j and k scroll down and up, h and l scroll sideways, "
                            "p prints,\nq closes"),
              std::string::npos)
        << help.out;
}

TEST(BrackwellCommand, AnUnknownCommandIsNamed) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run({"frob", "--all"});
    EXPECT_EQ(result.exitStatus, 2) << describe(result);
    // Only the command word is named, not the --all after it: without a known command there is no
    // set of options to judge it by.
    EXPECT_EQ(result.err, "brackwell: unknown command frob; run 'brackwell --help'\n");
}

struct UnknownOptionCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string err;
    // GoogleTest finds this through the argument's type and prints the case's name in its
    // messages; without it the struct would appear as raw bytes.
    friend void PrintTo(const UnknownOptionCase& c, std::ostream* os) { *os << c.name; }
};

class UnknownOptions : public ::testing::TestWithParam<UnknownOptionCase> {};

// Named as unknown, with the nearest known option, before any fault it causes (here the
// required --from that then seems missing).
TEST_P(UnknownOptions, AreNamedWithTheNearestKnownOne) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run(GetParam().arguments);
    EXPECT_EQ(result.exitStatus, 2) << describe(result);
    EXPECT_EQ(result.err, GetParam().err);
}

// The rows cover where an unknown option can stand and what is suggested for it. In WithItsValue
// the text from the equals sign on is left out of the name, so --tox=2026-03-31 is reported as
// --tox. In AfterANegativeValue the -5 belongs to --cost despite its dash, and --mehtod is the one
// reported. Where no known option is near, as with --colour, the message points to the help
// instead. An option that a command does know, given before that command, gets advice on where to
// put it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownOptions,
    ::testing::Values(
        UnknownOptionCase{"Swapped",
                          {"statement", "--form", "2025-04-01", "--to", "2026-03-31", "--all"},
                          "brackwell statement: unknown option --form; did you mean --from?\n"},
        UnknownOptionCase{"WithItsValue",
                          {"statement", "--from=2025-04-01", "--tox=2026-03-31", "--all"},
                          "brackwell statement: unknown option --tox; did you mean --to?\n"},
        UnknownOptionCase{"Missing",
                          {"settings", "get", "Settings", "apppath", "--usr"},
                          "brackwell settings: unknown option --usr; did you mean --user?\n"},
        UnknownOptionCase{"AfterANegativeValue",
                          {"depreciation", "--cost", "-5", "--mehtod", "SL"},
                          "brackwell depreciation: unknown option --mehtod; did you mean --method?\n"},
        UnknownOptionCase{"NothingNear",
                          {"statement", "--from", "2025-04-01", "--to", "2026-03-31", "--all", "--colour"},
                          "brackwell statement: unknown option --colour; run 'brackwell statement --help' for its "
                          "options\n"},
        UnknownOptionCase{"BeforeTheCommand",
                          {"--foo", "statement", "--all"},
                          "brackwell: unknown option --foo; run 'brackwell --help' for its options\n"},
        UnknownOptionCase{"AloneBeforeTheCommand", {"--verison"},
                          "brackwell: unknown option --verison; did you mean --version?\n"},
        UnknownOptionCase{"ACommandsOptionBeforeTheCommand",
                          {"--all", "statement"},
                          "brackwell: --all is an option of 'brackwell statement'; give it after the command's name: "
                          "brackwell statement --all\n"}),
    [](const ::testing::TestParamInfo<UnknownOptionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
