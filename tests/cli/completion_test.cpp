// The bash completion script as bash runs it: sub-commands, each command's options from its
// own help, layout names, formats, and owner and property codes from the database named on
// the line (apostrophes quoted).

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

struct CompletionCase {
    std::string name;
    std::string line;  // the words before the cursor, then the word being completed
    std::string completions;
    friend void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }
};

class Completion : public ::testing::TestWithParam<CompletionCase> {
protected:
    // COMPREPLY for the line, one completion a line; {data} and {sample} name databases.
    std::string complete(std::string line) {
        // The paths are filled in here because the data folder exists only once the fixture is
        // built, after the cases are listed.
        for (const auto& [placeholder, value] : std::vector<std::pair<std::string, std::string>>{
                 {"{data}", data_}, {"{sample}", std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/host_sample.mdb"}}) {
            // Every search starts again at the front, so a value must not contain its own
            // placeholder, or the loop would not end.
            for (auto at = line.find(placeholder); at != std::string::npos; at = line.find(placeholder))
                line.replace(at, placeholder.size(), value);
        }
        // The line goes into the array unquoted, so bash splits it and strips its quotes as at a
        // prompt. A final '' becomes an empty last word, which stands for a cursor after a space.
        // COMP_CWORD is the index of the last word: "statement --per" makes three words with the
        // command, so it is 2.
        const std::string script = "source " BRACKWELL_SOURCE_DIR "/share/completion/brackwell.bash; COMP_WORDS=(" BRACKWELL_BINARY_DIR
                                   "/brackwell " + line + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                   "_brackwell; printf '%s\\n' \"${COMPREPLY[@]}\"";
        CommandResult result = runProgram({"bash", "-c", script}, environment_);
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        return result.out;
    }

    CliSandbox sandbox_;
    // Declared after sandbox_, which must exist first, as this initializer and the next one use
    // it.
    std::string data_ = sandbox_.writeDatabase();
    // bash is started through runProgram, which does not see the sandbox's own environment, so the
    // settings stores are named again here. The machine store lies below the plain file that the
    // sandbox's constructor writes, so it cannot be created.
    std::map<std::string, std::string> environment_ = {{"BRACKWELL_MACHINE_REGISTRY", sandbox_.file("plain/machine.reg")},
                                                       {"BRACKWELL_USER_SETTINGS", sandbox_.userStore()},
                                                       {"BRACKWELL_HOME", ""}};
};

TEST_P(Completion, OffersWhatFitsTheWord) {
    // Only the cases that name the shared database depend on it; the others run without it.
    if (GetParam().line.find("{sample}") != std::string::npos &&
        !std::filesystem::exists(BRACKWELL_SHARED_FIXTURES "/mdb/host_sample.mdb"))
        GTEST_SKIP() << "the shared fixture host_sample.mdb is missing";
    // The comparison is exact, so the order of the completions counts too. With no completions
    // printf still prints one line end, which is why an empty offer is expected as "\n".
    EXPECT_EQ(complete(GetParam().line), GetParam().completions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Completion,
    ::testing::Values(CompletionCase{"SubCommands", "s", "statement\nsummary\nsettings\n"},
                      CompletionCase{"OptionsFromTheHelp", "statement --per", "--per-owner\n"},
                      CompletionCase{"OptionsOfTheCommandGiven", "summary --by", "--by-property\n"},
                      CompletionCase{"Layouts", "statement --layout ''", "owner\nowner_summary\nsummary\n"},
                      CompletionCase{"Formats", "statement --format p", "pdf\npng\n"},
                      CompletionCase{"Owners", "statement --data {data} --owner ''", "ADAMS\nBAKER\n"},
                      CompletionCase{"MoreOwners", "statement --owner ADAMS --data {data} --owner B", "BAKER\n"},
                      CompletionCase{"PropertiesQuoted", "statement --data {data} --property ''", "A1\nA2\nO\\'NEIL\n"},
                      CompletionCase{"OwnersOfAnMdb", "statement --database {sample} --owner O", "O\\'Brien\n"},
                      CompletionCase{"ListWhat", "list p", "properties\n"},
                      CompletionCase{"NothingAfterAFlag", "statement --all ''", "\n"}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
