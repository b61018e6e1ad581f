// brackwell list, on both sample databases (the SQLite file and the .mdb with the same
// values): owners with their property counts, properties by owner, the layouts, in each
// of the output forms, and what it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/cli_process.h"
#include "support/csv_reader.h"

namespace brackwell::testing {
namespace {

// Runs the list command inside a sandbox and compares its exit status, standard output and
// standard error with fixed texts. The ListSample tests run once for each sample database: the
// test parameter is a file extension that completes the path begun here. Tests that need special
// rows, files or settings build them in a sandbox of their own, and the refusals come from a table
// of cases. Expected rows and counts depend on the contents of the sample databases, so a change
// to those means a change here.
const std::string kSample = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/host_sample";

class ListSample : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a checkout without the fixture
        // reports skipped tests, not failed ones.
        if (!std::filesystem::exists(kSample + GetParam()))
            GTEST_SKIP() << "the shared fixture " << kSample + GetParam() << " is missing";
    }
    std::string list(const std::vector<std::string>& arguments) {
        CommandResult result = sandbox_.run(std::vector<std::string>{"list"} + arguments +
                                            std::vector<std::string>{"--database", kSample + GetParam()});
        // An ASSERT macro needs a function returning void, so a failed run is only recorded here
        // and the caller still gets the output.
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        return result.out;
    }

    CliSandbox sandbox_;
};

TEST_P(ListSample, OwnersWithTheirPropertiesAndThoseWithoutARow) {
    // Widths count characters, not bytes: the longest name has 24, so the next column starts 26
    // on, and the 12 characters of the accented name get 14 spaces although they take 13 bytes.
    // Its literal is split because the following e would be read as part of the hex escape.
    // WALKER's blank name is kept apart from HARTLEY's missing row.
    EXPECT_EQ(list({"owners"}),
              "code     name                      properties\n"
              "CHEN     Li Chen                   2\n"
              "DUBOIS   Ren\xC3\xA9" "e Dubois              2\n"
              "HARTLEY  (not in the owner table)  1\n"
              "NGATA    Hemi Ngata                2\n"
              "O'Brien  Mary O'Brien              2\n"
              "PATEL    Anita & Raj Patel         2\n"
              "WALKER                             1\n");
    const nlohmann::json json = nlohmann::json::parse(list({"owners", "--json"}));
    ASSERT_EQ(json["owners"].size(), 7u);
    // JSON gives null for the missing owner row, where the table prints a phrase.
    EXPECT_EQ(json["owners"][2], (nlohmann::json{{"code", "HARTLEY"}, {"name", nullptr}, {"properties", 1}}));
    const auto csv = csvRecords(list({"owners", "--csv"}));
    ASSERT_EQ(csv.size(), 7u);
    EXPECT_EQ(field(csv[5], "name"), "Anita & Raj Patel");
    // The codes are asked for in lower case and come back as the database spells them.
    EXPECT_EQ(list({"owners", "--codes", "--owner", "o'brien", "walker"}), "O'Brien\nWALKER\n");
}

TEST_P(ListSample, PropertiesOfTheOwnersAsked) {
    // chen's property counts as CHEN's: the database compares codes without regard to case.
    EXPECT_EQ(list({"properties", "--owner", "CHEN", "--codes"}), "ELM12\nQUAY4\n");
    const auto csv = csvRecords(list({"properties", "--csv"}));
    // Twelve is the sum of the owners' counts above: 2+2+1+2+2+2+1.
    ASSERT_EQ(csv.size(), 12u);
    // The first record belongs to WALKER, the last of the owners, so the listing does not follow
    // the order of owners.
    EXPECT_EQ(field(csv[0], "code"), "BAY5");
    EXPECT_EQ(field(csv[0], "owner"), "WALKER");
    const nlohmann::json json = nlohmann::json::parse(list({"properties", "--json", "--owner", "PATEL"}));
    ASSERT_EQ(json["properties"].size(), 2u);
    EXPECT_EQ(json["properties"][0]["address"].size(), 3u);
}

TEST_P(ListSample, AnOwnerNotThereIsSaid) {
    // The sandbox is called directly because list() returns standard output alone, and the warning
    // is on standard error.
    CommandResult result =
        sandbox_.run({"list", "properties", "--owner", "NOBODY", "--database", kSample + GetParam()});
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.out, "code  owner  address\n");
    EXPECT_NE(result.err.find("warning: there is no owner NOBODY in the database"), std::string::npos);
}

// Test names may hold only letters, digits and underscores, so the dot is cut off: \".mdb\"
// becomes \"mdb\".
INSTANTIATE_TEST_SUITE_P(Databases, ListSample, ::testing::Values(".db", ".mdb"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param.substr(1); });

TEST(List, LayoutsOfTheComponentsFolder) {
    CliSandbox sandbox;
    writeFile(sandbox.file("home/owner.rdn"), "");
    writeFile(sandbox.file("home/summary.rdn"), "");
    writeFile(sandbox.file("home/notes.txt"), "");
    // The files are empty, so a layout is known by its .rdn extension alone; notes.txt must stay
    // out.
    CommandResult result = sandbox.run({"list", "layouts", "--home", sandbox.file("home"), "--codes"});
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.out, "owner\nsummary\n");
}

// Texts from the database reach a terminal with their control characters written out, so
// that a name cannot retitle the window or split a line, and --codes gives one code a
// line that a script can tell back; one very long name does not pad every other line.
TEST(List, TextFromTheDatabaseReachesTheTerminalEscaped) {
    CliSandbox sandbox;
    // SQL's char() puts the control characters into the rows: 27 is escape, 7 the bell, 155 a
    // control character above ASCII.
    const std::string data = sandbox.writeDatabase(
        "data",
        "INSERT INTO owner (code, name) VALUES ('TITLE', char(27) || ']0;pwned' || char(7)),"
        " ('CR' || char(13, 10) || 'LF', 'Two' || char(13) || 'Lines'), ('A\\B', 'Back\\slash'),"
        " ('LONG', printf('%.20000c', 'x')), ('C1', 'Eight-bit ' || char(155) || '2J');"
        "INSERT INTO property (Code, ownercode, address1) VALUES ('T1', 'TITLE', 'Road' || char(27) || '[2J');");
    CommandResult owners = sandbox.run({"list", "owners", "--data", data});
    ASSERT_EQ(owners.exitStatus, 0) << describe(owners);
    for (const std::string& line : {std::string("\\x1b]0;pwned\\x07  "), std::string("\nCR\\x0d\\x0aLF  Two\\x0dLines"),
                                    std::string("Eight-bit \\u009b2J")})
        EXPECT_NE(owners.out.find(line), std::string::npos) << line << " in\n" << owners.out.substr(0, 2000);
    // Where char is signed, bytes from 0x80 up would be negative and fail the comparison, hence
    // unsigned char.
    for (unsigned char c : owners.out) EXPECT_TRUE(c >= 0x20 || c == '\n') << "a control character reached the output";
    // The long name takes 20,000 bytes by itself; padding even one other line to match would pass
    // 40,000.
    EXPECT_LT(owners.out.size(), 21'000u) << "lines padded to the longest name";

    // The filter takes the raw code, while the output doubles its backslash, so that a code
    // holding the text \\x0d differs from one holding a carriage return.
    CommandResult codes = sandbox.run({"list", "owners", "--codes", "--owner", "A\\B", "CR\r\nLF", "--data", data});
    EXPECT_EQ(codes.out, "A\\\\B\nCR\\x0d\\x0aLF\n") << describe(codes);

    CommandResult properties = sandbox.run({"list", "properties", "--owner", "TITLE", "--data", data});
    EXPECT_EQ(properties.out, "code  owner  address\nT1    TITLE  Road\\x1b[2J\n") << describe(properties);
}

class ListErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ListErrors, SayWhatIsWrong) {
    CliSandbox sandbox;
    // Without --data the command looks in the configured folder: one of the sandbox's own.
    sandbox.writeUserSettings("[Settings]\napppath=" + sandbox.file("empty") + "\n");
    const std::string data = sandbox.writeDatabase();
    std::vector<std::string> arguments;
    // The cases are built before any sandbox exists, so {data} stands in for the path until now.
    for (std::string argument : GetParam().arguments) arguments.push_back(argument == "{data}" ? data : argument);
    CommandResult result = sandbox.run(std::vector<std::string>{"list"} + arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << describe(result);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << describe(result);
    EXPECT_EQ(result.out, "");
}

// Status 2 marks a command line that is refused, 1 a valid one whose database cannot be opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListErrors,
    ::testing::Values(ErrorCase{"UnknownList", {"tenants", "--data", "{data}"}, 2, "tenants"},
                      ErrorCase{"TwoForms", {"owners", "--json", "--csv", "--data", "{data}"}, 2,
                                "--json, --csv and --codes cannot be combined"},
                      ErrorCase{"NoDatabase", {"owners"}, 1, "cannot open the database"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
