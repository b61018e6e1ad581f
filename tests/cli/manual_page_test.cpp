// The manual page brackwell(1) as a reader sees it, rendered by groff: every section once,
// in order, a section for every sub-command, the description once, every environment
// variable the README names, and nothing of how the page is made.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

const std::string kPage = BRACKWELL_BINARY_DIR "/../man/brackwell.1";

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t found = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++found;
    return found;
}

class ManualPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(readFile(kPage).empty()) << "the manual page was not written (is help2man installed?)";
        // Long lines and no hyphenation, so that each phrase stays on one line.
        CommandResult render = runProgram({"groff", "-man", "-Tutf8", "-rLL=200n", "-rHY=0", "-P-cbou", kPage});
        ASSERT_EQ(render.exitStatus, 0) << describe(render);
        ASSERT_EQ(render.err, "") << "groff found fault with the page";
        text_ = render.out;
    }

    // The text of a section: from its heading line to the next heading.
    std::string section(const std::string& heading) const {
        const auto start = text_.find("\n" + heading + "\n");
        if (start == std::string::npos) return {};
        const auto end = std::regex_search(text_.begin() + static_cast<long>(start) + 1, text_.end(), match_, heading_)
                             ? static_cast<std::size_t>(match_.position(0)) + start + 1
                             : text_.size();
        return text_.substr(start, end - start);
    }

    std::string text_;
    mutable std::smatch match_;
    const std::regex heading_{"\n[A-Z][A-Z ]+\n"};
};

TEST_F(ManualPage, HasEachSectionOnceInOrder) {
    std::size_t previous = 0;
    for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS", "ENVIRONMENT",
                                "FILES", "EXAMPLES"}) {
        const std::string line = std::string("\n") + heading + "\n";
        EXPECT_EQ(count(text_, line), 1u) << heading;
        const std::size_t at = text_.find(line);
        EXPECT_GT(at, previous) << heading << " is out of order";
        previous = at;
    }
}

TEST_F(ManualPage, HasASectionForEverySubCommand) {
    const std::string commands = section("COMMANDS");
    for (const char* command : {"statement", "summary", "list", "year-start", "depreciation", "settings", "demo"})
        EXPECT_NE(commands.find(std::string("\n   brackwell ") + command + "\n"), std::string::npos) << command;
    EXPECT_NE(commands.find("--per-owner DIR"), std::string::npos);
    EXPECT_NE(commands.find("--system"), std::string::npos);
}

TEST_F(ManualPage, DescribesTheProgramOnceAndSaysNothingOfTheBuild) {
    EXPECT_EQ(count(section("DESCRIPTION"), "statements from a property-management database"), 1u)
        << section("DESCRIPTION");
    for (const char* build : {"help2man", "cmake", "BrackwellManPage", "fixed sections", ".h2m"})
        EXPECT_EQ(text_.find(build), std::string::npos) << build << " is on the page";
}

// Every variable the README gives the command (its Windows part is about the tests under
// Wine) is in ENVIRONMENT, and every file the command reads or writes by itself in FILES.
TEST_F(ManualPage, ListsTheEnvironmentAndTheFiles) {
    std::string readme = readFile(BRACKWELL_SOURCE_DIR "/README.md");
    readme = readme.substr(0, readme.find("\n## Windows"));
    std::set<std::string> variables = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"};
    const std::regex name("BRACKWELL_[A-Z_]+");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), name); it != std::sregex_iterator(); ++it)
        variables.insert(it->str());
    EXPECT_GE(variables.size(), 7u);
    const std::string environment = section("ENVIRONMENT");
    for (const std::string& variable : variables)
        EXPECT_NE(environment.find("\n       " + variable + "\n"), std::string::npos) << variable;

    const std::string files = section("FILES");
    for (const char* file : {"~/.config/tollhaven/settings.ini", "/etc/xdg/tollhaven/settings.ini",
                             "/etc/tollhaven/machine.reg", "/usr/share/brackwell/", "~/.local/share/brackwell/",
                             "errMMMYY.log"})
        EXPECT_NE(files.find(file), std::string::npos) << file;
}

}  // namespace
}  // namespace brackwell::testing
