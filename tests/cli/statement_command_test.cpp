// brackwell statement, run as a user runs it, on the fixture database
// tests/fixtures/cli/statement.sql: exports read back (JSON exactly, PDF with pdftotext), the
// selections, the options, a real print queue, and every way the command refuses or fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/cli_process.h"
#include "data/sqlite_script.h"
#include "support/cups_server.h"
#include "support/file_modes.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

// Drives the built program as a separate process inside a throwaway sandbox and judges it by its
// exit status, its standard error and the files it leaves. Tests on the StatementCommand fixture
// go through statement(), which adds this period and the data folder, and often through json() and
// controlTexts(), which turn an export into a list of texts to compare. Tests that need a special
// database or settings files build their own CliSandbox and start from kGoodPeriod() or kGood.
// Databases, settings and environment must be prepared before the run they are meant for. Exit
// status 2 stands for a command refused as given, 1 for one that failed on what it found.
const std::vector<std::string> kPeriod = {"--from", "2004-04-01", "--to", "2005-03-31"};

// The logo path depends on where the build is; the expected file has a placeholder.
std::string withLogoPlaceholder(std::string json) {
    // The path is matched as plain text, so it has to be spelled as the export spells it;
    // canonical() resolves symbolic links and throws when the build folder does not exist.
    const std::string logo = fs::canonical(BRACKWELL_BINARY_DIR).string() + "/reportlogo.bmp";
    // The search resumes where the placeholder was just put in. That ends because the placeholder
    // does not itself contain the absolute path being looked for.
    for (std::size_t at = json.find(logo); at != std::string::npos; at = json.find(logo, at))
        json.replace(at, logo.size(), "{component folder}/reportlogo.bmp");
    return json;
}

// The texts of one control in every emitted section of that name, page after page.
std::vector<std::string> controlTexts(const std::string& json, const std::string& section, const std::string& control) {
    // The result has one entry for each matching section that carries the control, so a section
    // without it shortens the list instead of adding an empty text.
    std::vector<std::string> texts;
    const nlohmann::json document = nlohmann::json::parse(json);
    for (const auto& page : document["pages"]) {
        for (const auto& s : page["sections"]) {
            // contains() has to come before the lookup: the document is const, and operator[] on a
            // const object must not be given a key that is not there. A control that is not a
            // string makes the conversion throw, which fails the test.
            if (s["name"] == section && s["controls"].contains(control)) texts.push_back(s["controls"][control]);
        }
    }
    return texts;
}

// A case's text with "{data}" (the good data folder) and "{dir}" (the sandbox) filled in.
std::string withPaths(std::string text, const std::string& data, const std::string& dir) {
    // Works on its own copy of the text, one placeholder after the other. With the sandbox at
    // /tmp/x, "{dir}/none.mdb" becomes "/tmp/x/none.mdb"; text without a placeholder comes back
    // unchanged.
    for (const auto& [placeholder, value] :
         std::vector<std::pair<std::string, std::string>>{{"{data}", data}, {"{dir}", dir}}) {
        // Each search starts again from the beginning, so a value must not contain its own
        // placeholder, or the loop would not end.
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// Holds neither a selection nor --data. Callers add what they need, and those that leave --data
// out make the run find its database through the settings files.
std::vector<std::string> kGoodPeriod() { return std::vector<std::string>{"statement"} + kPeriod; }

// GoogleTest constructs a new fixture object for each test, so every test on it starts with an
// untouched sandbox and a freshly written database.
class StatementCommand : public ::testing::Test {
protected:
    // The caller's arguments stand between the period and --data. An option that takes several
    // codes, such as --owner BAKER ADAMS, is therefore closed by the next option and does not
    // swallow anything after it.
    CommandResult statement(const std::vector<std::string>& arguments) {
        return sandbox_.run(std::vector<std::string>{"statement"} + kPeriod + arguments +
                            std::vector<std::string>{"--data", data_});
    }
    // A JSON export of the statement with these arguments; fails the test when the run fails.
    std::string json(const std::vector<std::string>& arguments) {
        // Each call writes to the same statement.json, but the content is returned as a string, so
        // a test can call this twice and compare the two results.
        CommandResult result = statement(arguments + std::vector<std::string>{"--output", out("statement.json")});
        // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions work only in
        // functions that return void. After a failed run the function still goes on to read the
        // file.
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        return readFile(out("statement.json"));
    }
    std::string out(const std::string& name) const { return sandbox_.file(name); }

    // Must stay declared before data_: members are initialised in the order of declaration, and
    // data_ calls writeDatabase() on this sandbox.
    CliSandbox sandbox_;
    std::string data_ = sandbox_.writeDatabase();
};

TEST_F(StatementCommand, JsonExportIsTheReviewedStatement) {
    CommandResult result = statement({"--all", "--output", out("statement.json")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The note about the written file is looked for on standard error; standard output is where
    // --output - puts the statement itself.
    EXPECT_NE(result.err.find("wrote " + out("statement.json")), std::string::npos) << describe(result);
    // Compared as JSON: the same pages, sections in the same order, the same control texts.
    nlohmann::json actual = nlohmann::json::parse(withLogoPlaceholder(readFile(out("statement.json"))));
    nlohmann::json expected = nlohmann::json::parse(readFile(BRACKWELL_TEST_FIXTURES "/cli/statement.json"));
    // Parsing both sides makes indentation and the order of keys within an object irrelevant,
    // while the order within arrays still counts. On a mismatch the whole actual document is
    // printed, indented by two, with the logo placeholder already in place.
    EXPECT_EQ(actual, expected) << actual.dump(2);
}

TEST_F(StatementCommand, PdfExportReadsBackAsTheStatement) {
    CommandResult result = statement({"--all", "--output", out("statement.pdf")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    std::string text = pdfText(out("statement.pdf"));
    // These texts may stand anywhere in the extracted text, so the check shows that the content
    // reached the PDF and not where it was placed. O'NEIL also shows that an apostrophe comes
    // through.
    for (const char* expected : {"Transactions From 1 April 2004 to 31 March 2005", "Alice Adams", "Bruce Baker",
                                 "PO Box 7", "Management Fees", "2620.50", "1838.08", "1183.33", "654.75", "O'NEIL"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " is missing from\n" << text;
    }
    // Titled after the statement and its period, and made by this program.
    const std::string info = runProgram({"pdfinfo", out("statement.pdf")}).out;
    // pdfinfo pads its labels with spaces to line up the values, hence " +" after the colon. The
    // line break at the end of the pattern makes sure that nothing follows the closing date.
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Owner statement, 1 April 2004 to 31 March 2005\n")))
        << info;
    // The version is matched by its form, three numbers with dots between them, so a new release
    // does not break the test.
    EXPECT_TRUE(std::regex_search(info, std::regex("Creator: +Brackwell [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << info;
}

// The properties are the codes expected in the export, in that order. An empty warning means that
// standard error is not looked at, not that it has to be silent.
struct SelectionCase {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> properties;
    std::string warning;
    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

// Takes WithParamInterface and not TestWithParam, because StatementCommand is already a Test and
// TestWithParam would bring in a second Test base.
class StatementSelection : public StatementCommand, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(StatementSelection, ReportsTheSelectedPropertiesInOwnerOrder) {
    CommandResult result = statement(GetParam().arguments + std::vector<std::string>{"--output", out("s.json")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The whole list is compared, so a missing, surplus, repeated or misplaced property fails. In
    // the case Owners the command names BAKER before ADAMS, yet A1 and A2 are expected ahead of
    // O'NEIL: the order follows the owners and not the command line.
    EXPECT_EQ(controlTexts(readFile(out("s.json")), "Header", "PA1"), GetParam().properties);
    if (!GetParam().warning.empty()) {
        EXPECT_NE(result.err.find(GetParam().warning), std::string::npos) << describe(result);
    }
}

// An unknown code beside a good one is a warning and the run succeeds; a selection with only
// unknown codes is refused, which StatementErrors covers. In SelectInListForm, double and single
// quotes are mixed, spaces surround the comma, and the doubled quote in 'O''NEIL' stands for one,
// so the codes read are a2 and O'NEIL, and a2 finds A2 whatever its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementSelection,
    ::testing::Values(
        SelectionCase{"All", {"--all"}, {"A1", "A2", "O'NEIL"}, ""},
        SelectionCase{"Owner", {"--owner", "BAKER"}, {"O'NEIL"}, ""},
        SelectionCase{"Owners", {"--owner", "BAKER", "ADAMS"}, {"A1", "A2", "O'NEIL"}, ""},
        SelectionCase{"PropertiesAnyCaseWithApostrophe", {"--property", "o'neil", "a1"}, {"A1", "O'NEIL"}, ""},
        SelectionCase{"UnknownPropertyLeftOut", {"--property", "A2", "ZZ9"}, {"A2"}, "there is no property ZZ9"},
        SelectionCase{"UnknownOwnerLeftOut",
                      {"--owner", "ADAMS", "NOBODY"},
                      {"A1", "A2"},
                      "there is no owner NOBODY in the database; left out"},
        SelectionCase{"SelectInListForm", {"--select", "( \"a2\" , 'O''NEIL' )"}, {"A2", "O'NEIL"}, ""},
        SelectionCase{"SelectUnknownCodeLeftOut", {"--select", "('A1','ZZ9')"}, {"A1"}, "there is no property ZZ9"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST_F(StatementCommand, AllGroupsListsTheNonTaxableGroupsToo) {
    std::vector<std::string> taxable = controlTexts(json({"--property", "A1"}), "detail", "code");
    EXPECT_EQ(taxable, (std::vector<std::string>{"R1", "R4", "E1", "E2", "Fees", "Depreciation"}));
    // The option may only add lines: R2 appears between R1 and R4, and E3 after E2, while the six
    // codes of the default list keep their order. Eight codes are expected in all.
    std::vector<std::string> all = controlTexts(json({"--property", "A1", "--all-groups"}), "detail", "code");
    EXPECT_EQ(all, (std::vector<std::string>{"R1", "R2", "R4", "E1", "E2", "E3", "Fees", "Depreciation"}));
}

TEST_F(StatementCommand, PeriodTextsDefaultToLongDatesOrAreGiven) {
    // An empty --to-text is a text that was given, so it must not be replaced by the long date.
    // The expected line therefore ends in "to " with its trailing space.
    EXPECT_EQ(
        controlTexts(json({"--property", "A2", "--from-text", "April 2004", "--to-text", ""}), "Header", "DateRange"),
        std::vector<std::string>{"Transactions From April 2004 to "});
}

TEST_F(StatementCommand, PreviewWithoutATerminalWritesTheTextPagesToStandardOutput) {
    // Neither an output file nor a printer is named, which leaves the preview. The run's standard
    // output is captured and so is no terminal, and the pages are expected there as plain text.
    CommandResult result = statement({"--owner", "BAKER"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_NE(result.out.find("Bruce Baker"), std::string::npos) << describe(result);
    EXPECT_NE(result.out.find("2100.00"), std::string::npos) << describe(result);
}

TEST_F(StatementCommand, DataAndDatabaseApplyToTheRunAloneAndLeaveTheSettingsFilesAlone) {
    // Settings that name another database, networked location and all.
    const std::string elsewhere =
        sandbox_.writeDatabase("elsewhere", "UPDATE property SET code = 'ELSEWHERE' WHERE code = 'O''NEIL';");
    // Networkable=1 with a DatabaseLocation would send the run to the other database if the
    // options did not override it. There O'NEIL has been renamed to ELSEWHERE, so reading the
    // wrong database shows up in the property codes. The comment line at the end would be lost if
    // the file were parsed and written out again.
    const std::string settings = "[Settings]\napppath=" + elsewhere + "\nNetworkable=1\nDatabaseLocation=" + elsewhere +
                                 "/property.mdb\n; the user's own file\n";
    sandbox_.writeUserSettings(settings);
    // Gives the run a temporary folder of its own, which starts out empty. Whatever the runs leave
    // behind there can then be found at the end of the test.
    sandbox_.setEnv("TMPDIR", sandbox_.file("tmp"));
    fs::create_directories(sandbox_.file("tmp"));

    // Calls the sandbox directly, since statement() would add --data and this run is to name the
    // database file by --database alone.
    CommandResult database = sandbox_.run(
        std::vector<std::string>{"statement"} + kPeriod +
        std::vector<std::string>{"--owner", "BAKER", "--database", data_ + "/property.mdb", "--output", out("d.json")});
    ASSERT_EQ(database.exitStatus, 0) << describe(database);
    EXPECT_EQ(controlTexts(readFile(out("d.json")), "Header", "PA1"), std::vector<std::string>{"O'NEIL"});
    // The two ways of naming the same database have to give the same export, character for
    // character.
    EXPECT_EQ(json({"--owner", "BAKER"}), readFile(out("d.json")));

    // Checked after both runs, so neither option may have changed the settings file, not even its
    // comment line.
    EXPECT_EQ(readFile(sandbox_.userStore()), settings);
    EXPECT_TRUE(fs::is_empty(sandbox_.file("tmp"))) << "the run-scoped copies of the stores were left behind";
}

TEST_F(StatementCommand, DataOverridesAWritableMachineWideStoreWithoutWritingIt) {
    sandbox_.useWritableMachineStore();
    // A registry export in the usual text form, with CR LF line ends. The folder it names is not
    // created in this test, so a run that followed the store instead of --data could not find a
    // database there.
    const std::string store =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\r\n"
        "\"apppath\"=\"" +
        sandbox_.file("elsewhere") + "\"\r\n";
    writeFile(sandbox_.machineStore(), store);
    EXPECT_EQ(controlTexts(json({"--owner", "BAKER"}), "Header", "PA1"), std::vector<std::string>{"O'NEIL"});
    // Not even the component's registry test value reached the user's own store.
    EXPECT_EQ(readFile(sandbox_.machineStore()), store);
}

// A networked location that is not there is no failure: the user is told once, and the
// data folder's database is used.
TEST_F(StatementCommand, ANetworkedLocationThatIsNotThereFallsBackToTheDataFolder) {
    // The folder "gone" is not created, so the location cannot be reached. apppath is set to the
    // good data folder and serves as the fallback.
    const std::string gone = out("gone/property.mdb");
    sandbox_.writeUserSettings("[Settings]\napppath=" + data_ + "\nNetworkable=1\nDatabaseLocation=" + gone + "\n");
    // Goes without --data, because that option would override the very settings under test.
    CommandResult result =
        sandbox_.run(kGoodPeriod() + std::vector<std::string>{"--owner", "BAKER", "--output", out("s.json")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // All of standard error is compared and not just searched, so a second telling of the same
    // message, or any other line, fails the test.
    EXPECT_EQ(result.err, "Brackwell: Unable to access " + gone + "; Reverting back to " + data_ +
                              "/property.mdb\nbrackwell: wrote " + out("s.json") + "\n");
    EXPECT_EQ(controlTexts(readFile(out("s.json")), "Header", "PA1"), std::vector<std::string>{"O'NEIL"});
}

// One case describes a full round: settings that fail, the account and the advice the message must
// give, and the repair that following the advice brings. An empty account means the message must
// not contain the phrase "what was tried" at all.
struct OpenFailureCase {
    std::string name;
    bool machineWide;  // the settings are in a writable machine-wide store (which then answers), else per user
    std::vector<std::pair<std::string, std::string>> settings;  // section "Settings"; {dir} is the sandbox
    std::string tried;                                          // the account the message gives, if any
    std::string advice;                                         // the command the message advises
    std::string placeholder;                                    // the word of the advice the user replaces...
    std::string value;                                          // ...with this ({data}: the good data folder)
    friend void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }
};

// Does not build on StatementCommand, since its statement() passes --data and the database has to
// be found through the settings here.
class DatabaseOpenFailures : public ::testing::TestWithParam<OpenFailureCase> {};

// When the database the settings name cannot be opened, the message says what the
// component tried and which setting to change; done as printed, the next run works.
TEST_P(DatabaseOpenFailures, SayWhatWasTriedAndAdviseWhatWorks) {
    const OpenFailureCase& c = GetParam();
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase();
    // Exists but cannot be opened, which differs from a location that is missing: for a missing
    // one the component falls back to the data folder, for this one the advice is to change
    // DatabaseLocation.
    writeFile(sandbox.file("junk.mdb"), "this is not a database\n");
    auto expand = [&](const std::string& text) { return withPaths(text, data, sandbox.dir().path().string()); };
    std::string machine =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\r\n";
    std::string user = "[Settings]\n";
    // Both forms of the settings are put together from the same pairs, and only the one the case
    // asks for is written below. The pair apppath and {data} becomes a quoted registry value with
    // CR LF in one and a plain apppath=... line in the other.
    for (const auto& [key, value] : c.settings) {
        machine += "\"" + key + "\"=\"" + expand(value) + "\"\r\n";
        user += key + "=" + expand(value) + "\n";
    }
    if (c.machineWide) {
        sandbox.useWritableMachineStore();
        writeFile(sandbox.machineStore(), machine);
    } else {
        sandbox.writeUserSettings(user);
    }
    const std::vector<std::string> statement =
        kGoodPeriod() + std::vector<std::string>{"--all", "--output", sandbox.file("s.json")};

    // Status 1 and not 2: there is nothing wrong with the command line, the run fails on the
    // database the settings lead to.
    CommandResult failed = sandbox.run(statement);
    ASSERT_EQ(failed.exitStatus, 1) << describe(failed);
    EXPECT_NE(failed.err.find("cannot open the database: "), std::string::npos) << describe(failed);
    if (c.tried.empty()) {
        EXPECT_EQ(failed.err.find("what was tried"), std::string::npos) << describe(failed);
    } else {
        // The surrounding words and the closing full stop are part of the search, so the account
        // has to be complete, with nothing before or after it.
        EXPECT_NE(failed.err.find("; what was tried: " + expand(c.tried) + ". "), std::string::npos)
            << describe(failed);
    }
    // The advice is looked for as printed, in its quotes and with the word DIR or FILE still in
    // it; the replacement comes afterwards.
    const std::size_t advised = failed.err.find("'" + c.advice + "'");
    ASSERT_NE(advised, std::string::npos) << describe(failed);

    std::vector<std::string> advice;
    std::istringstream words(c.advice);
    // Splits the advice into arguments and swaps the placeholder word. For "brackwell settings set
    // Settings apppath DIR" this gives six words, the last one being the data folder as a single
    // argument, even if its path has spaces. An empty placeholder matches nothing, since >> does
    // not yield empty words, so such advice is run as it stands.
    for (std::string word; words >> word;) advice.push_back(word == c.placeholder ? expand(c.value) : word);
    // Drops the leading "brackwell", because the sandbox's run() takes only what follows the
    // program's name.
    CommandResult followed = sandbox.run(std::vector<std::string>(advice.begin() + 1, advice.end()));
    ASSERT_EQ(followed.exitStatus, 0) << describe(followed);
    // The very same command as the one that failed, so only the setting changed by the advice can
    // make the difference.
    CommandResult again = sandbox.run(statement);
    EXPECT_EQ(again.exitStatus, 0) << describe(again);
}

// In NetworkedLocationAndDataFolderMissing the advice repairs just apppath. The second run still
// does not find gone.mdb and succeeds through the fallback to the data folder, which is why that
// one step is enough. NetworkableIsNoNumber is the case whose advice has nothing to fill in.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseOpenFailures,
    ::testing::Values(
        OpenFailureCase{"DataFolderWithoutDatabase", false, {{"apppath", "{dir}/nowhere"}},
                        "No networking enabled, using {dir}/nowhere/property.mdb",
                        "brackwell settings set Settings apppath DIR", "DIR", "{data}"},
        OpenFailureCase{"DataFolderWithoutDatabaseInTheMachineWideStore", true, {{"apppath", "{dir}/nowhere"}},
                        "No networking enabled, using {dir}/nowhere/property.mdb",
                        "brackwell settings set Settings apppath DIR", "DIR", "{data}"},
        OpenFailureCase{"NetworkedLocationAndDataFolderMissing",
                        false,
                        {{"apppath", "{dir}/nowhere"}, {"Networkable", "1"}, {"DatabaseLocation", "{dir}/gone.mdb"}},
                        "Networking enabled.  Attempting to use {dir}/gone.mdb; Unable to access {dir}/gone.mdb; "
                        "Reverting back to {dir}/nowhere/property.mdb",
                        "brackwell settings set Settings apppath DIR", "DIR", "{data}"},
        OpenFailureCase{"NetworkedLocationIsNoDatabase",
                        true,
                        {{"apppath", "{data}"}, {"Networkable", "1"}, {"DatabaseLocation", "{dir}/junk.mdb"}},
                        "", "brackwell settings set Settings DatabaseLocation FILE", "FILE", "{data}/property.mdb"},
        OpenFailureCase{"NetworkableIsNoNumber", false, {{"apppath", "{data}"}, {"Networkable", "yes"}}, "",
                        "brackwell settings set Settings Networkable 0", "", ""}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) { return info.param.name; });

// The component reports each failure in a box of its own; a box that comes again is
// counted rather than shown again.
TEST(StatementFailures, RepeatedBoxesAreShownOnceAndCounted) {
    CliSandbox sandbox;
    // Without a row in the options table the component reports the missing record again and again
    // during one run, which gives the repeated box this test needs.
    const std::string data = sandbox.writeDatabase("data", "DELETE FROM options;");
    CommandResult result = sandbox.run(kGoodPeriod() + std::vector<std::string>{"--all", "--data", data, "--output",
                                                                                 sandbox.file("s.pdf")});
    EXPECT_EQ(result.exitStatus, 1) << describe(result);
    const std::string box = "General - YearDepn: 3021 - No current record.\n";
    EXPECT_NE(result.err.find(box), std::string::npos) << describe(result);
    // Searches again from just behind the first hit, so a second copy fails. If the box were
    // missing altogether, npos + 1 would wrap to 0 and this check would pass; the one before it
    // catches that.
    EXPECT_EQ(result.err.find(box, result.err.find(box) + 1), std::string::npos) << describe(result);
    // Stops short of the number, so the test does not depend on how often the component asks for
    // the record.
    EXPECT_NE(result.err.find("General - YearDepn: (the same message "), std::string::npos) << describe(result);
}

// Many like messages (the same failed query for each property, a code that names no
// property) are one line each, with the count and the first few values.
TEST(StatementFailures, LikeMessagesForManyPropertiesAreOneLineEach) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase(
        "data",
        "ALTER TABLE revenues RENAME COLUMN Amount TO amt;"
        "INSERT INTO property (Code, ownercode) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 40) SELECT printf('P%02d', i), 'ADAMS' FROM n;");
    // A1 and A2 come from the fixture and P01 to P40 from the script above, so 42 codes are known;
    // Z01 to Z40 are not in the database.
    std::vector<std::string> codes = {"A1", "A2"};
    for (int i = 1; i <= 40; ++i) {
        // Pads to two digits so the codes match those made by printf in the script: 7 gives P07
        // and 12 gives P12.
        codes.push_back((i < 10 ? "P0" : "P") + std::to_string(i));
        codes.push_back((i < 10 ? "Z0" : "Z") + std::to_string(i));
    }
    CommandResult result = sandbox.run(kGoodPeriod() + std::vector<std::string>{"--data", data, "--output",
                                                                                 sandbox.file("s.json"), "--property"} +
                                       codes);
    EXPECT_EQ(result.exitStatus, 1) << describe(result);
    // The counts follow from the codes. Of 40 unknown ones five are named, leaving 35. The failed
    // query is shown in full for A1 and 41 times more for the others: A2, P01 and P02 by name and
    // 38 in the count. These 42 and one problem of another kind make 43, of 2 different kinds.
    for (const char* line :
         {"brackwell: warning: there are no properties Z01, Z02, Z03, Z04, Z05 and 35 more (40 in all) in the "
          "database; left out\n",
          "Data Create Set: (the same message 41 more times, with A2, P01, P02 and 38 other values in place of A1)\n",
          "the component reported 43 problems (2 different), shown above"}) {
        EXPECT_NE(result.err.find(line), std::string::npos) << line << describe(result);
    }
    // The limit on the whole output: five lines, though 82 codes were given. It also catches
    // messages that the searches above do not look for.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 5) << describe(result);
}

TEST(StatementFailures, PropertiesOfAnOwnerWithoutARowArePrintedWithAWarning) {
    CliSandbox sandbox;
    // A2 now names an owner code for which the owner table has no row. Its property must not drop
    // out of the statement, so the run succeeds with a warning and A2 moves from second place to
    // last.
    const std::string data = sandbox.writeDatabase("data", "UPDATE property SET ownercode = 'GONE' WHERE code = 'A2';");
    CommandResult result = sandbox.run(kGoodPeriod() + std::vector<std::string>{"--all", "--data", data, "--output",
                                                                                 sandbox.file("s.json")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_NE(result.err.find("warning: the owner table has no row for the owner code GONE; "), std::string::npos)
        << describe(result);
    // In owner order; the owner without a row comes last, by its code.
    EXPECT_EQ(controlTexts(readFile(sandbox.file("s.json")), "Header", "PA1"),
              (std::vector<std::string>{"A1", "O'NEIL", "A2"}));
}

// One picture per page, numbered with four digits; the pages an earlier export to the name
// left go, and the user's own files named like pages stay.
TEST_F(StatementCommand, PngExportWritesOnePicturePerPage) {
    // A single page goes to the plain name without a number. This first export leaves the file
    // that the export of several pages below has to clear away.
    ASSERT_EQ(statement({"--property", "A1", "--output", out("statement.png")}).exitStatus, 0);
    ASSERT_TRUE(fs::exists(out("statement.png")));
    // statement-0004.png and statement-2024.png have exactly the form of a numbered page, so a
    // cleanup that went by the name alone would delete them. The other two come close to the form
    // without having it.
    for (const char* users : {"statement-2.png", "statement-0004.png", "statement-2024.png", "statement-notes.png"})
        writeFile(out(users), "the user's own");
    CommandResult result = statement({"--all", "--output", out("statement.png")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    for (const char* page : {"statement-0001.png", "statement-0002.png", "statement-0003.png"}) {
        // A PNG file begins with one byte that is not text, followed by the letters PNG, hence the
        // three characters from position 1.
        EXPECT_EQ(readFile(out(page)).substr(1, 3), "PNG") << page;
    }
    // The picture of the earlier single page must go, or it would stand beside the new pages as if
    // it belonged to them.
    EXPECT_FALSE(fs::exists(out("statement.png")));
    for (const char* users : {"statement-2.png", "statement-0004.png", "statement-2024.png", "statement-notes.png"})
        EXPECT_EQ(readFile(out(users)), "the user's own") << users;
    // The way back from three pages to one: now the numbered files are the leftovers and have to
    // disappear.
    ASSERT_EQ(statement({"--property", "A1", "--output", out("statement.png")}).exitStatus, 0);
    for (const char* page : {"statement-0001.png", "statement-0002.png", "statement-0003.png"})
        EXPECT_FALSE(fs::exists(out(page))) << page;
}

// A statement written over a private file stays private, whatever the format; the
// command's own staging must not leave it world-readable.
TEST_F(StatementCommand, OutputOverAFileKeepsItsPermissionsAndGroup) {
    // Keeping the group can be told from creating a new file only if the group differs from the
    // one new files get. Where the user has no second group, the current one is used and the test
    // shows the permissions alone.
    const std::optional<gid_t> group = anotherGroup();
    // Mode 0640 lets the owner write, the group read and others do nothing, so any wider access
    // after the export shows up in the comparison.
    const FileAttributes before{0640, group ? static_cast<unsigned>(*group) : static_cast<unsigned>(::getegid())};
    for (const char* name : {"private.pdf", "private.json", "private.txt", "private.png", "private.csv"}) {
        SCOPED_TRACE(name);
        writeFile(out(name), "earlier");
        setAttributes(out(name), before);
        CommandResult result = statement({"--property", "A1", "--output", out(name)});
        ASSERT_EQ(result.exitStatus, 0) << describe(result);
        // Makes sure the export really replaced the content; a file that was not written at all
        // would keep its attributes too.
        EXPECT_NE(readFile(out(name)), "earlier");
        EXPECT_EQ(attributesOf(out(name)), before);
    }
}

// A malformed line in a settings file is told once, against the user's own file, though the
// run reads its private copy of the stores for every property.
TEST(StatementSettings, AMalformedSettingsLineIsToldOnceAgainstTheUsersFile) {
    // Goes through both kinds of store, each with a new sandbox, so that the settings of one round
    // cannot affect the other.
    for (const bool machine : {false, true}) {
        SCOPED_TRACE(machine ? "machine-wide store" : "per-user store");
        CliSandbox sandbox;
        const std::string data = sandbox.writeDatabase();
        std::string store = sandbox.userStore();
        if (machine) {
            sandbox.useWritableMachineStore();
            store = sandbox.machineStore();
            writeFile(store, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\"
                             "Configure]\r\nstray line\r\n");
        } else {
            sandbox.writeUserSettings("[Configure]\nstray line\n");
        }
        // The database comes from --data, so the stray line is all the settings contribute.
        // Selecting all properties gives the run several occasions to repeat the message.
        CommandResult result = sandbox.run(kGoodPeriod() + std::vector<std::string>{"--all", "--data", data, "--output",
                                                                                     sandbox.file("s.json")});
        ASSERT_EQ(result.exitStatus, 0) << describe(result);
        // The line number counts from 1 in the user's file. In the registry form the header, the
        // empty line and the section come first, so the stray line is the fourth; in the per-user
        // form only the section precedes it, so it is the second.
        const std::string told = store + (machine ? ":4: expected" : ":2: expected");
        const std::size_t first = result.err.find(told);
        EXPECT_NE(first, std::string::npos) << describe(result);
        EXPECT_EQ(result.err.find(told, first + 1), std::string::npos) << describe(result);
        // A path with this name would point at the run's temporary copy, which the user cannot
        // edit to any effect.
        EXPECT_EQ(result.err.find("brackwell-run-"), std::string::npos) << describe(result);
    }
}

// On a terminal the progress line is redrawn at most ten times a second, whatever the
// number of properties, and shows the last count; a run of 2,000 properties had redrawn it
// 2,000 times.
TEST(StatementProgress, TheLineIsRedrawnAtMostTenTimesASecond) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase(
        "data",
        "INSERT INTO property (Code, ownercode) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 2000) SELECT printf('Q%04d', i), 'ADAMS' FROM n;");
    // One string and not a list, because script takes the whole command line after -c and hands it
    // to a shell; the paths are not quoted and so must not contain spaces. The option e passes on
    // the command's exit status, without which the check of it would say nothing about the
    // statement. /dev/null takes the transcript that script would otherwise save.
    std::string command = BRACKWELL_BINARY_DIR "/brackwell statement --from 2004-04-01 --to 2005-03-31 --all --data " +
                          data + " --output " + sandbox.file("all.json");
    // The measured time covers the start of both programs as well as the statement, so it is never
    // shorter than the time in which the line was redrawn.
    const auto start = std::chrono::steady_clock::now();
    // script(1) runs the command with a terminal as its standard error.
    const CommandResult result =
        runProgram({"script", "-qfec", command, "/dev/null"},
                   {{"BRACKWELL_USER_SETTINGS", sandbox.userStore()},
                    {"BRACKWELL_MACHINE_REGISTRY", sandbox.file("unwritable/machine.reg")}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    std::size_t redraws = 0;
    // Each redraw returns to the start of the line, so a carriage return directly before the
    // program's name marks one. Other lines of the program, which begin after a line break, are
    // not counted.
    for (std::size_t at = result.out.find("\rbrackwell: "); at != std::string::npos;
         at = result.out.find("\rbrackwell: ", at + 1))
        ++redraws;
    // Needed beside the upper limit, which a run that showed no progress at all would also meet.
    EXPECT_GE(redraws, 1u) << result.out.substr(0, 500);
    // The limit grows with the measured time, so a slow machine does not fail it: a run of 3
    // seconds may redraw 32 times, ten per second and two to spare for the first and the last.
    EXPECT_LE(static_cast<double>(redraws), seconds * 10 + 2) << redraws << " redraws in " << seconds << " s";
    // The 2,000 added properties and the three of the fixture. The final count must be shown even
    // when it comes less than a tenth of a second after the previous redraw.
    EXPECT_NE(result.out.find("2003 of 2003 properties"), std::string::npos) << result.out.substr(0, 500);
}

// A case that leaves out the last field gets "Bruce Baker", the owner whose statement every case
// prints.
struct PrintCase {
    std::string name;
    bool defaultQueue;                // the server's queue is its default one
    std::vector<std::string> options;  // {queue} is the server's queue, {home} a folder with the layout "copy"
    std::string shows = "Bruce Baker";  // a text of the printed pages
    friend void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }
};

class StatementPrinting : public StatementCommand, public ::testing::WithParamInterface<PrintCase> {};

// The job, titled after the statement and its period, reaches the queue; the command says
// which queue took it, and as which job.
TEST_P(StatementPrinting, SendsTheTitledJobAndSaysWhichQueueTookIt) {
    // Printing needs a CUPS server that can be started on this machine. Where something for it is
    // missing, the test is skipped with the reason and does not count as a failure.
    const std::string missing = CupsServer::missingPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << "no private CUPS server here: " << missing;
    CupsServer server("brackwell-cli", GetParam().defaultQueue);
    // CUPS programs take the default destination from LPDEST and PRINTER. Blanking both keeps a
    // printer chosen in the developer's own shell out of the run.
    sandbox_.setEnv("LPDEST", "");
    sandbox_.setEnv("PRINTER", "");
    fs::create_directories(sandbox_.file("home"));
    // The same layout under another name, placed in a folder of its own, so that --layout copy
    // depends on --home being honoured.
    fs::copy_file(BRACKWELL_BINARY_DIR "/owner.rdn", sandbox_.file("home/copy.rdn"));
    std::vector<std::string> options = {"--owner", "BAKER"};
    // Only an option that is the whole placeholder is replaced, unlike withPaths(), which fills it
    // in anywhere in the text. The options are built here because the queue is known only once the
    // server is running.
    for (const std::string& option : GetParam().options)
        options.push_back(option == "{queue}" ? server.queue() : option == "{home}" ? sandbox_.file("home") : option);

    CommandResult result = statement(options);
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The number is left open but must be a positive one: the pattern does not accept 0 as a job.
    // The queue's name goes into the pattern as it is.
    EXPECT_TRUE(std::regex_search(result.err, std::regex("brackwell: the printer queue " + server.queue() +
                                                         " took the statement as job [1-9][0-9]*\n")))
        << describe(result);
    // The server's printer names its PDF after the job's title.
    const std::string delivered = server.waitForPdf("Owner statement, 1 April 2004 to 31 March 2005");
    ASSERT_FALSE(delivered.empty()) << server.log();
    EXPECT_NE(pdfText(delivered).find(GetParam().shows), std::string::npos);
}

// --printer alone is enough to print, without --print. --print alone needs a default queue, so
// that case is the one that starts the server with its queue as the default. WithTheOwnerSummary
// looks for a text of the summary in the one delivered file, which shows that it did not become a
// job of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementPrinting,
    ::testing::Values(PrintCase{"PrinterAloneNamesTheQueueAndPrints", false, {"--printer", "{queue}"}},
                      PrintCase{"PrintGoesToTheDefaultQueue", true, {"--print"}},
                      PrintCase{"LayoutFromHome",
                                false,
                                {"--print", "--printer", "{queue}", "--home", "{home}", "--layout", "copy"}},
                      // Joined after the owner's pages, in the one job.
                      PrintCase{
                          "WithTheOwnerSummary", false, {"--printer", "{queue}", "--owner-summary"}, "Owner Summary"}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

// Each case gets the complete set of good and spoiled databases prepared in the test and picks
// from it through its arguments, so a new case often needs no setup of its own.
class StatementErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each refusal says on one line what is wrong, and leaves no output file behind; a file
// that was at the output path before keeps its content.
TEST_P(StatementErrors, SayWhatIsWrongAndLeaveNoOutput) {
    CliSandbox sandbox;
    std::string data = sandbox.writeDatabase();
    sandbox.writeDatabase("other");
    // Leaves a data folder that exists but holds no database, which is a different refusal from a
    // folder or file that is missing.
    fs::remove(sandbox.file("other/property.mdb"));
    writeFile(sandbox.file("junk/property.mdb"), "this is not a database\n");
    // A sound SQLite database with none of the expected tables, so opening it succeeds and the run
    // has to fail on its contents.
    dao::createDatabase(sandbox.file("other.sqlite"), "CREATE TABLE Table1 (x INTEGER);");
    // Renaming the column makes a query on Amount fail while the report is being made, after the
    // database has been opened without trouble.
    sandbox.writeDatabase("broken", "ALTER TABLE revenues RENAME COLUMN Amount TO amt;");
    sandbox.writeDatabase("nooptions", "DELETE FROM options;");
    sandbox.writeDatabase("idle", "INSERT INTO owner (code, name) VALUES ('IDLE', 'Ida Idle');");
    // A file that begins as a Jet database does and holds nothing more.
    std::string jet(8192, '\0');
    // The text has 15 characters and replaces 15 zero bytes from offset 4 on, so the file keeps
    // its 8192 bytes. It is recognised as a Jet database and fails as a damaged one, not as an
    // unknown format.
    jet.replace(4, 15, "Standard Jet DB");
    writeFile(sandbox.file("damaged.mdb"), jet);
    writeFile(sandbox.file("old.json"), "the previous statement\n");
    // Keeps the content from before the run. The comparison afterwards matters most for the cases
    // that name the database itself as the output file.
    const std::string database = readFile(data + "/property.mdb");
    // The user's settings lead to the folder without a database. A case that gives neither --data
    // nor --database therefore fails on the configured one, as ConfiguredDatabaseMissing expects.
    sandbox.writeUserSettings("[Settings]\napppath=" + sandbox.file("other") + "\n");

    auto expand = [&](const std::string& text) { return withPaths(text, data, sandbox.dir().path().string()); };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) arguments.push_back(expand(argument));
    CommandResult result = sandbox.run(arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << describe(result);
    // The message may contain the same placeholders as the arguments, so it is filled in the same
    // way. It is a part of the output that has to appear, not the whole of it; a case that ends in
    // a line break also fixes where its line ends.
    EXPECT_NE(result.err.find(expand(GetParam().message)), std::string::npos) << describe(result);
    EXPECT_EQ(readFile(sandbox.file("old.json")), "the previous statement\n");
    EXPECT_EQ(readFile(data + "/property.mdb"), database);
    EXPECT_FALSE(fs::exists(sandbox.file("new.pdf")));
    // rfind with position 0 can match only at the start of the name, so this is a test for the
    // prefix. It looks at the top level of the sandbox, where the output files of most cases are
    // to go.
    for (const auto& entry : fs::directory_iterator(sandbox.dir().path()))
        EXPECT_NE(entry.path().filename().string().rfind(".brackwell-output", 0), 0u) << "staging folder left behind";
}

// A valid command but for the selection and the database, which the cases add. The cases about
// dates write out the whole command instead, since the period is what they get wrong.
const std::vector<std::string> kGood = {"statement", "--from", "2004-04-01", "--to", "2005-03-31"};

// Status 2 goes with a command that can be refused as given, such as options that clash or a code
// that does not exist, and status 1 with one that fails on the database or the report. Near cases
// are kept apart on purpose: 2004-04-31 has the right form but is no day, while 1/4/2004 has the
// wrong form. OutputIsTheDataFoldersDatabase reaches the database by way of ".." and ".", so
// comparing the two paths as text would not be enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementErrors,
    ::testing::Values(
        ErrorCase{"UnknownLayout",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--layout", "nosuch", "--output",
                                                   "{dir}/new.pdf"},
                  2, "there is no layout 'nosuch' in "},
        ErrorCase{"LayoutListsTheOnesThereAre",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--layout", "owners"}, 2,
                  "the layouts there are: owner"},
        ErrorCase{"LayoutWithAFolder",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--layout", "../owner"}, 2,
                  "--layout ../owner: a layout is named by its plain name, without '/'"},
        ErrorCase{"DataFolderWithoutDatabase",
                  kGood + std::vector<std::string>{"--all", "--data", "{dir}/other", "--output", "{dir}/new.pdf"}, 2,
                  "there is no property.mdb in that folder"},
        ErrorCase{"MissingDatabaseFile", kGood + std::vector<std::string>{"--all", "--database", "{dir}/none.mdb"}, 2,
                  "--database {dir}/none.mdb: no such file"},
        ErrorCase{"ConfiguredDatabaseMissing", kGood + std::vector<std::string>{"--all", "--output", "{dir}/new.pdf"},
                  1, "cannot open the database: Could not find file"},
        ErrorCase{"NotADatabase",
                  kGood + std::vector<std::string>{"--all", "--data", "{dir}/junk", "--output", "{dir}/new.pdf"}, 1,
                  "cannot open the database: Unrecognized database format"},
        // What is wrong with a file that was found is told without how it was found.
        ErrorCase{"NamedFileIsNotADatabase",
                  kGood + std::vector<std::string>{"--all", "--database", "{dir}/junk/property.mdb"}, 1,
                  "cannot open the database: Unrecognized database format '{dir}/junk/property.mdb' (error 3343). "
                  "Check that {dir}/junk/property.mdb is the host's database\n"},
        ErrorCase{"NamedFileIsADamagedJetDatabase",
                  kGood + std::vector<std::string>{"--all", "--database", "{dir}/damaged.mdb"}, 1,
                  "(error 3049). Check that {dir}/damaged.mdb is the host's database\n"},
        ErrorCase{"DatabaseIsAFolder", kGood + std::vector<std::string>{"--all", "--database", "{data}"}, 2,
                  "--database {data} is a folder; give the database file itself, or --data DIR"},
        ErrorCase{"NotAHostDatabase",
                  kGood + std::vector<std::string>{"--all", "--database", "{dir}/other.sqlite", "--output",
                                                   "{dir}/new.pdf"},
                  1,
                  "{dir}/other.sqlite is not a Tollhaven database: it has no tables options, owner, property, "
                  "glcodes, revenues, expenses, disbursement, chattel (its tables: Table1)"},
        ErrorCase{"OutputIsTheDatabase",
                  kGood + std::vector<std::string>{"--all", "--database", "{data}/property.mdb", "--output",
                                                   "{data}/property.mdb"},
                  2, "--output {data}/property.mdb is the database the statement reads"},
        ErrorCase{"OutputIsTheDataFoldersDatabase",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output",
                                                   "{data}/../data/./property.mdb"},
                  2, "is the database the statement reads"},
        ErrorCase{"BadDate",
                  {"statement", "--from", "2004-04-31", "--to", "2005-03-31", "--all", "--data", "{data}"},
                  2,
                  "--from 2004-04-31 is not a date: there is no such day"},
        ErrorCase{"DateNotInTheForm",
                  {"statement", "--from", "1/4/2004", "--to", "2005-03-31", "--all", "--data", "{data}"},
                  2,
                  "--from '1/4/2004' is not a date: write it as YYYY-MM-DD"},
        ErrorCase{"DateTooEarly",
                  {"statement", "--from", "0100-01-01", "--to", "2005-03-31", "--all", "--data", "{data}"},
                  2,
                  "--from 0100-01-01 is too early: give a date from 0101-01-01 on"},
        ErrorCase{"PeriodEndsBeforeItStarts",
                  {"statement", "--from", "2005-04-01", "--to", "2005-03-31", "--all", "--data", "{data}"},
                  2,
                  "--to 2005-03-31 is before --from 2005-04-01"},
        ErrorCase{"UnknownOption", kGood + std::vector<std::string>{"--all", "--colour"}, 2, "--colour"},
        ErrorCase{"NoSelection", kGood + std::vector<std::string>{"--data", "{data}"}, 2,
                  "say which properties to report"},
        ErrorCase{"TwoSelections", kGood + std::vector<std::string>{"--all", "--owner", "ADAMS", "--data", "{data}"}, 2,
                  "--owner, --all cannot be combined"},
        ErrorCase{"OptionTakenForACode",
                  kGood + std::vector<std::string>{"--data", "{data}", "--property", "--output", "{dir}/new.pdf"}, 2,
                  "--property: '--output' is an option, not a code"},
        ErrorCase{"SelectEmpty", kGood + std::vector<std::string>{"--data", "{data}", "--select", ""}, 2,
                  "--select \"\" is not a list of property codes; write it as ('P1','P2')"},
        ErrorCase{"SelectBareCode", kGood + std::vector<std::string>{"--data", "{data}", "--select", "A1"}, 2,
                  "--select \"A1\" is not a list of property codes"},
        ErrorCase{"SelectWithMoreSql",
                  kGood + std::vector<std::string>{"--data", "{data}", "--select", "('A1') or 1=1"}, 2,
                  "--select \"('A1') or 1=1\" is not a list of property codes"},
        ErrorCase{"SelectUnknownCodes",
                  kGood + std::vector<std::string>{"--data", "{data}", "--select", "('ZZ1')"}, 2,
                  "none of the property codes ZZ1 is in the database"},
        ErrorCase{"UnknownPropertyCodes",
                  kGood + std::vector<std::string>{"--property", "ZZ1", "ZZ2", "--data", "{data}", "--output",
                                                   "{dir}/new.pdf"},
                  2, "none of the property codes ZZ1, ZZ2 is in the database"},
        ErrorCase{"OutputFolderMissing",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output", "{dir}/no/such/new.pdf"}, 2,
                  "does not exist"},
        ErrorCase{"OutputBelowAPlainFile",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output", "{dir}/plain/new.pdf"}, 2,
                  "--output {dir}/plain/new.pdf: {dir}/plain is not a folder"},
        ErrorCase{"OutputTypeUnknown",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output", "{dir}/new.docx"}, 2,
                  "--output {dir}/new.docx: the file's extension must say what to write: .pdf, .png (one file per "
                  "page), .json, .txt or .csv (for spreadsheets)"},
        ErrorCase{"UnknownOwner", kGood + std::vector<std::string>{"--owner", "NOSUCH", "--data", "{data}"}, 2,
                  "there is no owner NOSUCH in the database; nothing to report (run 'brackwell list owners' for the "
                  "owners and their codes)"},
        ErrorCase{"OwnerCodesJoinedByAComma",
                  kGood + std::vector<std::string>{"--owner", "ADAMS,BAKER", "--data", "{data}"}, 2,
                  "there is no owner ADAMS,BAKER in the database (separate owner codes with spaces: --owner A B, not "
                  "--owner A,B)"},
        ErrorCase{"OwnerWithoutProperties", kGood + std::vector<std::string>{"--owner", "idle", "--data", "{dir}/idle"},
                  2, "owner idle has no properties; nothing to report"},
        ErrorCase{"FormatWithAnOutputFile",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output", "{dir}/new.pdf", "--format",
                                                   "pdf"},
                  2, "--format says what --per-owner DIR or --output - writes"},
        ErrorCase{"PdfToStandardOutput",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output", "-", "--format", "pdf"}, 2,
                  "--output - writes csv, json or txt to standard output (--format); a PDF must go to a file: give "
                  "--output statement.pdf"},
        ErrorCase{"ByteOrderMarkWithoutCsv",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output", "{dir}/new.pdf", "--bom"},
                  2, "--bom marks CSV for spreadsheet programs"},
        ErrorCase{"NoOwnerSummaryWithoutPerOwner",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--output", "{dir}/new.pdf",
                                                   "--no-owner-summary"},
                  2, "--no-owner-summary leaves the owner summary out of --per-owner files"},
        ErrorCase{"PrinterAndOutput",
                  kGood + std::vector<std::string>{"--all", "--data", "{data}", "--printer", "q", "--output",
                                                   "{dir}/new.pdf"},
                  2, "--output, --printer cannot be combined; give only one presentation"},
        ErrorCase{"ComponentReportsAFailedQuery",
                  kGood + std::vector<std::string>{"--property", "A1", "--data", "{dir}/broken", "--output",
                                                   "{dir}/old.json"},
                  1,
                  "the component reported 2 problems, shown above; no output was written; the details are in the "
                  "error log {dir}/broken/err"},
        ErrorCase{"OptionsTableEmpty",
                  kGood + std::vector<std::string>{"--all", "--data", "{dir}/nooptions", "--output", "{dir}/new.pdf"},
                  1, "no output was written; the database's options table has no row: set YearEndMonth"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
