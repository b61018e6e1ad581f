// brackwell statement --per-owner, run as a user runs it: a file per owner whatever the
// number of workers, on SQLite and .mdb files alike, the index's figures against the
// statements', page numbers within each file, file names from hostile owner codes, and a
// folder that is not empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "cli/cli_process.h"
#include "cli/printed_statement.h"
#include "support/csv_reader.h"
#include "support/file_modes.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/host_sample";
// host_sample's year ends in May.
const std::vector<std::string> kSampleYear = {"--from", "2004-06-01", "--to", "2005-05-31"};
const std::vector<std::string> kFixtureYear = {"--from", "2004-04-01", "--to", "2005-03-31"};

// Every file of a folder by name, with its content. A PDF's creation date is the moment
// its run began, which differs from one run of the command to the next, and is left out.
std::map<std::string, std::string> folderContent(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path() << " is not a file";
        std::string content = readFile(entry.path().string());
        if (const auto at = content.find("/CreationDate ("); at != std::string::npos)
            content.erase(at, content.find(')', at) - at);
        files[entry.path().filename().string()] = content;
    }
    return files;
}

std::vector<std::string> names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(file.first);
    return result;
}

// An owner's statement (a JSON export) added up over its properties.
struct Printed {
    int pages = 0;
    std::size_t properties = 0;
    long long income = 0, expenses = 0, net = 0, depreciation = 0, after = 0;
};

Printed printed(const std::string& json) {
    Printed total;
    total.pages = static_cast<int>(nlohmann::json::parse(json)["pages"].size());
    for (const PrintedProperty& property : printedProperties(json)) {
        ++total.properties;
        total.income += property.income;
        total.expenses += property.expenses;
        total.net += property.net;
        total.depreciation += property.depreciation;
        total.after += property.after;
    }
    return total;
}

class PerOwner : public ::testing::Test {
protected:
    CommandResult perOwner(const std::vector<std::string>& arguments) {
        return sandbox_.run(std::vector<std::string>{"statement"} + arguments);
    }
    // The statements of every owner of host_sample (the .db or the .mdb) into a new folder.
    std::string sampleRun(const std::string& extension, const std::string& format, const std::string& jobs) {
        const std::string dir = sandbox_.file(extension + "-" + format + "-" + jobs);
        CommandResult result = perOwner(kSampleYear + std::vector<std::string>{"--all", "--database",
                                                                              kSample + extension, "--per-owner", dir,
                                                                              "--format", format, "--jobs", jobs});
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        return dir;
    }
    void SetUp() override {
        if (!fs::exists(kSample + ".db") || !fs::exists(kSample + ".mdb"))
            GTEST_SKIP() << "the shared fixtures " << kSample << ".db and .mdb are missing";
    }

    CliSandbox sandbox_;
};

class PerOwnerFormat : public PerOwner, public ::testing::WithParamInterface<std::string> {};

// The same files byte for byte whether one worker builds them or four, and whether they
// come from the SQLite file or the .mdb holding the same values.
TEST_P(PerOwnerFormat, FilesAreTheSameWhateverTheJobsAndTheDatabaseFile) {
    const std::map<std::string, std::string> one = folderContent(sampleRun(".db", GetParam(), "1"));
    const std::string extension = "." + GetParam();
    // CHEN and chen are one owner; HARTLEY has no owner row, O'Brien's apostrophe goes.
    std::vector<std::string> expected = {"CHEN", "DUBOIS", "HARTLEY", "NGATA", "O_Brien", "PATEL", "WALKER"};
    std::vector<std::string> statements;
    for (const std::string& name : names(one)) {
        if (name != "index.csv") statements.push_back(name.substr(0, name.find_first_of(".-")));
    }
    statements.erase(std::unique(statements.begin(), statements.end()), statements.end());
    EXPECT_EQ(statements, expected);
    EXPECT_EQ(folderContent(sampleRun(".db", GetParam(), "4")), one);
    EXPECT_EQ(folderContent(sampleRun(".mdb", GetParam(), "4")), one);
}

// One file of every owner's statements built with --jobs is the file one run writes:
// the same pages, page numbers and texts.
class CombinedFormat : public PerOwner, public ::testing::WithParamInterface<std::string> {};

TEST_P(CombinedFormat, AFileBuiltByWorkersIsTheOneOneRunWrites) {
    auto combined = [&](const std::string& name, const std::vector<std::string>& jobs) {
        const std::string file = sandbox_.file(name + "." + GetParam());
        CommandResult result = perOwner(kSampleYear + std::vector<std::string>{"--all", "--database", kSample + ".mdb",
                                                                              "--output", file} +
                                        jobs);
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        std::string content = readFile(file);
        if (const auto at = content.find("/CreationDate ("); at != std::string::npos)
            content.erase(at, content.find(')', at) - at);
        return content;
    };
    const std::string one = combined("one", {});
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(combined("three", {"--jobs", "3"}), one);
}

INSTANTIATE_TEST_SUITE_P(Formats, CombinedFormat, ::testing::Values("pdf", "json", "txt"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Formats, PerOwnerFormat, ::testing::Values("pdf", "png", "json", "txt", "csv"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every figure of index.csv is what that owner's statement prints, added up over its
// properties; its pages and properties are the statement's.
TEST_F(PerOwner, IndexHoldsEachOwnersFileAndTheFiguresItsStatementPrints) {
    const std::string dir = sampleRun(".mdb", "json", "3");
    const auto index = csvRecords(readFile(dir + "/index.csv"));
    ASSERT_EQ(index.size(), 7u);
    EXPECT_EQ(field(index[0], "owner code"), "CHEN");
    EXPECT_EQ(field(index[0], "owner name"), "Li Chen");
    EXPECT_EQ(field(index[2], "owner code"), "HARTLEY");
    EXPECT_EQ(field(index[2], "owner name"), "");
    for (const auto& record : index) {
        SCOPED_TRACE(field(record, "owner code"));
        const Printed statement = printed(readFile(dir + "/" + field(record, "file")));
        EXPECT_EQ(field(record, "pages"), std::to_string(statement.pages));
        EXPECT_EQ(field(record, "properties"), std::to_string(statement.properties));
        EXPECT_EQ(cents(field(record, "total income")), statement.income);
        EXPECT_EQ(cents(field(record, "total expenses")), statement.expenses);
        EXPECT_EQ(cents(field(record, "net profit")), statement.net);
        EXPECT_EQ(cents(field(record, "depreciation")), statement.depreciation);
        EXPECT_EQ(cents(field(record, "net after depreciation")), statement.after);
    }
}

// A problem the component reports for one property, in a run that builds several owners'
// statements at once, is told against the owner whose statement had it; nothing is written.
TEST_F(PerOwner, AProblemIsToldAgainstTheOwnerWhoseStatementHadIt) {
    const std::string database = sandbox_.file("host.db");
    fs::copy_file(kSample + ".db", database);
    // A chattel of DUBOIS's HARBOUR7 whose diminishing value overflows a double.
    CommandResult changed = runProgram({"sqlite3", database,
                                        "INSERT INTO chattel VALUES (900, 'HARBOUR7', 'Gold leaf', 1e308, 38153, 190, "
                                        "'DV', 0, NULL, 0)"});
    ASSERT_EQ(changed.exitStatus, 0) << describe(changed);
    const std::string dir = sandbox_.file("out");
    CommandResult result = perOwner(kSampleYear + std::vector<std::string>{"--all", "--database", database,
                                                                          "--per-owner", dir, "--jobs", "1"});
    EXPECT_EQ(result.exitStatus, 1) << describe(result);
    EXPECT_NE(result.err.find("General - YearDepn: "), std::string::npos) << describe(result);
    EXPECT_NE(result.err.find("(owner DUBOIS, 2 of 7); nothing was written, " + dir + " is as it was"),
              std::string::npos)
        << describe(result);
    EXPECT_FALSE(fs::exists(dir));
}

// What the drawing of several workers says goes through the run itself: a warning (a
// picture that cannot be read) once for the run, and on a terminal one progress line that
// counts every worker's properties, rising to all of them.
TEST_F(PerOwner, WorkersSpeakThroughTheRun) {
    const std::string home = sandbox_.file("home");
    fs::create_directories(home);
    fs::copy_file(std::string(BRACKWELL_BINARY_DIR) + "/owner.rdn", home + "/owner.rdn");
    const std::string dir = sandbox_.file("out");
    const CommandResult result = sandbox_.runOnTerminal(
        std::vector<std::string>{"statement"} + kSampleYear + std::vector<std::string>{"--all", "--database", kSample + ".db", "--per-owner", dir,
                                               "--jobs", "4", "--home", home, "--no-owner-summary"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    const std::string warning = "reportlogo.bmp\" cannot be read";
    const std::size_t first = result.err.find(warning);
    EXPECT_NE(first, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(warning, first + 1), std::string::npos) << "said more than once:\n" << result.err;

    std::vector<int> counts;
    const std::string line = "brackwell: ";
    for (std::size_t at = result.err.find(line); at != std::string::npos; at = result.err.find(line, at + 1)) {
        int done = 0, total = 0;
        if (std::sscanf(result.err.c_str() + at, "brackwell: %d of %d properties", &done, &total) == 2) {
            EXPECT_EQ(total, 12);
            counts.push_back(done);
        }
    }
    ASSERT_FALSE(counts.empty()) << result.err;
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << result.err;
    EXPECT_LE(counts.back(), 12);
    // A per-owner run counts its owners too.
    EXPECT_TRUE(
        std::regex_search(result.err, std::regex("brackwell: [0-9]+ of 12 properties \\([0-9] of 7 owners\\)")))
        << result.err;
}

TEST_F(PerOwner, EachFileIsNumberedOnItsOwn) {
    const std::string data = sandbox_.writeDatabase();
    const std::string dir = sandbox_.file("out");
    CommandResult result =
        perOwner(kFixtureYear + std::vector<std::string>{"--all", "--data", data, "--per-owner", dir, "--format", "txt"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_NE(result.err.find("wrote 2 statements and index.csv in " + dir), std::string::npos) << describe(result);
    // ADAMS's two properties and the owner's summary.
    const std::string adams = readFile(dir + "/ADAMS.txt");
    for (const char* page : {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"})
        EXPECT_NE(adams.find(page), std::string::npos) << adams;
    EXPECT_NE(readFile(dir + "/BAKER.txt").find("Page 1 of 1"), std::string::npos);
}

// The run says for how many of the owners it wrote statements and names, on one line, the
// owners it wrote none for because they have no properties.
TEST_F(PerOwner, SaysForHowManyOwnersItWroteAndWhichHaveNoProperties) {
    std::string idle;
    for (int i = 1; i <= 7; ++i) idle += "INSERT INTO owner (code, name) VALUES ('I" + std::to_string(i) + "', 'Idle');";
    const std::string data = sandbox_.writeDatabase("data", idle);
    const std::string dir = sandbox_.file("out");
    CommandResult all = perOwner(kFixtureYear + std::vector<std::string>{"--all", "--data", data, "--per-owner", dir});
    ASSERT_EQ(all.exitStatus, 0) << describe(all);
    EXPECT_NE(all.err.find("brackwell: wrote 2 statements for 2 of 9 owners and index.csv in " + dir +
                           "; 7 owners have no properties: I1, I2, I3, I4, I5 and 2 more (7 in all)\n"),
              std::string::npos)
        << describe(all);
    CommandResult named = perOwner(kFixtureYear + std::vector<std::string>{"--owner", "ADAMS", "I3", "--data", data,
                                                                          "--per-owner", dir, "--force"});
    ASSERT_EQ(named.exitStatus, 0) << describe(named);
    EXPECT_NE(named.err.find("brackwell: wrote 1 statement for 1 of 2 owners and index.csv in " + dir +
                             "; 1 owner has no properties: I3\n"),
              std::string::npos)
        << describe(named);
}

// Codes that would climb out of the folder, name a device or a hidden file, begin like an
// option, are empty, too long, or come out the same once made safe each get a name of their
// own in DIR.
TEST_F(PerOwner, HostileOwnerCodesGetSafeDistinctNames) {
    const std::string a100(100, 'A');
    std::string change;
    int n = 0;
    for (const std::string& code : {std::string("../x"), std::string("CON"), std::string(""), std::string(".hidden"),
                                    std::string(300, 'A') + "1", std::string(300, 'A') + "2", std::string("a/b"),
                                    std::string("a:b"), std::string("a_b"), std::string("index"),
                                    std::string("NUL.txt"), std::string("-X"), std::string("evil\u202efdp.exe"),
                                    std::string("\u2066\u200fRTL\u202a")}) {
        const std::string property = "H" + std::to_string(++n);
        change += "INSERT INTO owner (code, name) VALUES ('" + code + "', 'Owner " + property + "');";
        change += "INSERT INTO property VALUES ('" + property + "', '" + code + "', '', '', '', 36000, 0, 0, 'SL', 0);";
    }
    const std::string data = sandbox_.writeDatabase("data", change);
    const std::string dir = sandbox_.file("out");
    CommandResult result =
        perOwner(kFixtureYear + std::vector<std::string>{"--all", "--data", data, "--per-owner", dir, "--format", "csv"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);

    const std::vector<std::string> expected = {a100 + "-2.csv", a100 + ".csv", "ADAMS.csv", "BAKER.csv", "CON_.csv",
                                               "NUL_.txt.csv", "RTL.csv", "_._x.csv", "_.csv", "_X.csv", "_hidden.csv",
                                               "a_b-2.csv", "a_b-3.csv", "a_b.csv", "evilfdp.exe.csv", "index-2.csv",
                                               "index.csv"};
    EXPECT_EQ(names(folderContent(dir)), expected);
    EXPECT_FALSE(fs::exists(sandbox_.file("x.csv")));
    // The index names each owner's own file, and that file holds that owner's lines.
    std::map<std::string, std::string> fileOf;
    for (const auto& record : csvRecords(readFile(dir + "/index.csv"))) fileOf[field(record, "owner code")] = field(record, "file");
    EXPECT_EQ(fileOf["a/b"], "a_b.csv");
    EXPECT_EQ(fileOf["a:b"], "a_b-2.csv");
    EXPECT_EQ(fileOf["a_b"], "a_b-3.csv");
    EXPECT_EQ(fileOf["index"], "index-2.csv");
    // The index marks a code that a spreadsheet would take for a formula; the file it
    // names is the one written.
    EXPECT_EQ(fileOf["'-X"], "_X.csv");
    EXPECT_EQ(fileOf[std::string(300, 'A') + "2"], a100 + "-2.csv");
    for (const auto& [code, file] : fileOf) {
        const auto lines = csvRecords(readFile(dir + "/" + file));
        ASSERT_FALSE(lines.empty()) << file;
        EXPECT_EQ(field(lines.front(), "owner code"), code) << file;
    }
}

TEST_F(PerOwner, AFolderThatIsNotEmptyIsRefusedUnlessForcedAndThenKeepsTheOtherFiles) {
    const std::string data = sandbox_.writeDatabase();
    const std::string dir = sandbox_.file("out");
    writeFile(dir + "/notes.txt", "the owners' notes\n");
    writeFile(dir + "/ADAMS.json", "last month's statement\n");
    const std::vector<std::string> run =
        kFixtureYear + std::vector<std::string>{"--all", "--data", data, "--per-owner", dir, "--format", "json"};

    CommandResult refused = perOwner(run);
    EXPECT_EQ(refused.exitStatus, 2) << describe(refused);
    EXPECT_NE(refused.err.find(dir + " is not empty; give a new or empty folder, or --force"), std::string::npos)
        << describe(refused);
    EXPECT_EQ(names(folderContent(dir)), (std::vector<std::string>{"ADAMS.json", "notes.txt"}));

    // A replaced statement keeps its permissions and group; a new one gets the umask's.
    const std::optional<gid_t> group = anotherGroup();
    const FileAttributes adams{0640, group ? static_cast<unsigned>(*group) : static_cast<unsigned>(::getegid())};
    setAttributes(dir + "/ADAMS.json", adams);
    CommandResult forced = perOwner(run + std::vector<std::string>{"--force"});
    ASSERT_EQ(forced.exitStatus, 0) << describe(forced);
    const auto files = folderContent(dir);
    EXPECT_EQ(names(files), (std::vector<std::string>{"ADAMS.json", "BAKER.json", "index.csv", "notes.txt"}));
    EXPECT_EQ(files.at("notes.txt"), "the owners' notes\n");
    EXPECT_NE(files.at("ADAMS.json").find("Alice Adams"), std::string::npos);
    EXPECT_EQ(attributesOf(dir + "/ADAMS.json"), adams);
    EXPECT_EQ(attributesOf(dir + "/BAKER.json").mode, newFileMode());
}

// One owner whose record breaks its statement (a NUL in its code) stops every owner's
// statement; with --keep-going the others are written, with an index of them, and the one
// that failed is listed with why. Either way the command exits 1.
TEST_F(PerOwner, KeepGoingWritesTheOwnersWhoseStatementsSucceeded) {
    const std::string data = sandbox_.writeDatabase(
        "data",
        "INSERT INTO owner (code, name) VALUES ('AN' || char(0) || 'UL', 'Broken Record');"
        "INSERT INTO property VALUES ('N1', 'AN' || char(0) || 'UL', '', '', '', 36000, 0, 0, 'SL', 0);");
    const std::string dir = sandbox_.file("out");
    const std::vector<std::string> run = kFixtureYear + std::vector<std::string>{"--all", "--data", data, "--per-owner",
                                                                                dir, "--format", "json", "--jobs", "2"};
    CommandResult stopped = perOwner(run);
    EXPECT_EQ(stopped.exitStatus, 1) << describe(stopped);
    EXPECT_NE(stopped.err.find("(owner AN\\x00UL, 2 of 3); nothing was written, " + dir + " is as it was"),
              std::string::npos)
        << describe(stopped);
    EXPECT_FALSE(fs::exists(dir));

    CommandResult kept = perOwner(run + std::vector<std::string>{"--keep-going"});
    EXPECT_EQ(kept.exitStatus, 1) << describe(kept);
    EXPECT_NE(kept.err.find("brackwell: owner AN\\x00UL, 2 of 3: the component reported "), std::string::npos)
        << describe(kept);
    EXPECT_NE(kept.err.find("wrote 2 statements and index.csv in " + dir +
                            "; 1 of 3 owners' statements failed (listed above) and were not written"),
              std::string::npos)
        << describe(kept);
    EXPECT_EQ(names(folderContent(dir)), (std::vector<std::string>{"ADAMS.json", "BAKER.json", "index.csv"}));
    std::vector<std::string> indexed;
    for (const auto& record : csvRecords(readFile(dir + "/index.csv"))) indexed.push_back(field(record, "file"));
    EXPECT_EQ(indexed, (std::vector<std::string>{"ADAMS.json", "BAKER.json"}));
}

// What a killed run left in the folder is dealt with before the run looks at the folder: its
// journal finished (moves it had made, one it was half-way through, ones it had not begun),
// its private folder and the files it replaced removed. A private folder alone leaves the
// folder empty, as it was before that run.
TEST_F(PerOwner, WhatAKilledRunLeftIsTidiedFirst) {
    const std::string data = sandbox_.writeDatabase();
    const std::string dir = sandbox_.file("out");
    const std::string staging = dir + "/.brackwell-staging-k1ll3d";
    const std::vector<std::string> run =
        kFixtureYear + std::vector<std::string>{"--all", "--data", data, "--per-owner", dir, "--format", "json"};

    writeFile(staging + "/replaced/ADAMS.json", "the statement the killed run replaced\n");
    CommandResult afterPrivateFolder = perOwner(run);
    ASSERT_EQ(afterPrivateFolder.exitStatus, 0) << describe(afterPrivateFolder);
    EXPECT_EQ(names(folderContent(dir)), (std::vector<std::string>{"ADAMS.json", "BAKER.json", "index.csv"}));

    // ADAMS.json moved in, index.csv half-way (the old one put aside), BAKER.json not begun.
    writeFile(dir + "/ADAMS.json", "new ADAMS\n");
    writeFile(dir + "/BAKER.json", "old BAKER\n");
    fs::remove(dir + "/index.csv");
    writeFile(staging + "/replaced/ADAMS.json", "old ADAMS\n");
    writeFile(staging + "/replaced/index.csv", "old index\n");
    writeFile(staging + "/work/0/1.BAKER.json", "new BAKER\n");
    writeFile(staging + "/work/index.csv", "new index\n");
    writeFile(dir + "/.brackwell-journal",
              "brackwell journal 1\n.brackwell-staging-k1ll3d/work/0/0.ADAMS.json\tADAMS.json\n"
              ".brackwell-staging-k1ll3d/work/0/1.BAKER.json\tBAKER.json\n"
              ".brackwell-staging-k1ll3d/work/index.csv\tindex.csv\nend\n");
    CommandResult afterJournal = perOwner(run);
    EXPECT_NE(afterJournal.err.find("brackwell: finished the files an interrupted run left in " + dir + "\n"),
              std::string::npos)
        << describe(afterJournal);
    EXPECT_EQ(afterJournal.exitStatus, 2) << describe(afterJournal);
    EXPECT_NE(afterJournal.err.find(dir + " is not empty"), std::string::npos) << describe(afterJournal);
    const auto files = folderContent(dir);
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {"ADAMS.json", "new ADAMS\n"}, {"BAKER.json", "new BAKER\n"}, {"index.csv", "new index\n"}}));
}

// A journal that is not one this program wrote, or moves a file out of its place, is not
// acted on: the run says what is wrong with it and leaves the folder as it is.
TEST_F(PerOwner, AJournalThatCannotBeReadIsAnError) {
    const std::string data = sandbox_.writeDatabase();
    const std::string dir = sandbox_.file("out");
    const std::vector<std::string> run = kFixtureYear + std::vector<std::string>{"--all", "--data", data, "--per-owner",
                                                                                dir, "--force"};
    struct Case {
        const char* name;
        std::string journal;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"another first line", "brackwell journal 9\nend\n", "its first line is not \"brackwell journal 1\""},
        {"cut short", "brackwell journal 1\n.brackwell-staging-k1ll3d/work/a.pdf\ta.pdf\n", "it ends before its last line"},
        {"a move out of the folder", "brackwell journal 1\n.brackwell-staging-k1ll3d/../../x\ta.pdf\nend\n",
         "its line 2 is not a move of a file of the run into it"},
        {"a move onto the journal", "brackwell journal 1\n.brackwell-staging-k1ll3d/work/a\t.brackwell-journal\nend\n",
         "its line 2 is not a move of a file of the run into it"},
        {"a move from outside a private folder", "brackwell journal 1\nnotes.txt\tADAMS.pdf\nend\n",
         "its line 2 is not a move of a file of the run into it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        writeFile(dir + "/notes.txt", "the owners' notes\n");
        writeFile(dir + "/.brackwell-journal", c.journal);
        CommandResult result = perOwner(run);
        EXPECT_EQ(result.exitStatus, 1) << describe(result);
        EXPECT_NE(result.err.find(dir + " holds .brackwell-journal, the record of a run that was ended while it moved "
                                        "its files into the folder, but " + c.message),
                  std::string::npos)
            << describe(result);
        EXPECT_EQ(names(folderContent(dir)), (std::vector<std::string>{".brackwell-journal", "notes.txt"}));
    }
}

// The run's index would replace a database named DIR/index.csv.
TEST_F(PerOwner, ADatabaseThatTheIndexWouldReplaceIsRefused) {
    const std::string dir = sandbox_.file("out");
    fs::create_directories(dir);
    fs::copy_file(sandbox_.writeDatabase() + "/property.mdb", dir + "/index.csv");
    const std::string before = readFile(dir + "/index.csv");
    CommandResult result = perOwner(kFixtureYear + std::vector<std::string>{"--all", "--database", dir + "/index.csv",
                                                                           "--per-owner", dir, "--force"});
    EXPECT_EQ(result.exitStatus, 2) << describe(result);
    EXPECT_NE(result.err.find("--per-owner " + dir + ": the database is " + dir +
                              "/index.csv, which the run's index would replace"),
              std::string::npos)
        << describe(result);
    EXPECT_EQ(readFile(dir + "/index.csv"), before);
    EXPECT_EQ(names(folderContent(dir)), (std::vector<std::string>{"index.csv"}));
}

class PerOwnerErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each refusal says what is wrong and writes nothing.
TEST_P(PerOwnerErrors, SayWhatIsWrongAndWriteNothing) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase();
    writeFile(sandbox.file("plain.txt"), "a file\n");
    fs::create_symlink(sandbox.file("nowhere"), sandbox.file("dangling"));
    auto expand = [&](std::string text) {
        const std::string dir = sandbox.dir().path().string();
        for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) text.replace(at, 5, dir);
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) arguments.push_back(expand(argument));
    CommandResult result = sandbox.run(std::vector<std::string>{"statement"} + kFixtureYear +
                                       std::vector<std::string>{"--all", "--data", data} + arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << describe(result);
    EXPECT_NE(result.err.find(expand(GetParam().message)), std::string::npos) << describe(result);
    EXPECT_FALSE(fs::exists(sandbox.file("out")));
    for (const auto& entry : fs::directory_iterator(sandbox.dir().path()))
        EXPECT_NE(entry.path().filename().string().rfind(".brackwell", 0), 0u) << "staging folder left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PerOwnerErrors,
    ::testing::Values(
        ErrorCase{"NoWorkers", {"--per-owner", "{dir}/out", "--jobs", "0"}, 2,
                  "--jobs takes the number of statements to build at once, a whole number from 1 to 1024, not '0'"},
        ErrorCase{"WorkersNotANumber", {"--per-owner", "{dir}/out", "--jobs", "four"}, 2, "not 'four'"},
        ErrorCase{"WorkersNotWhole", {"--per-owner", "{dir}/out", "--jobs", "1.5"}, 2, "not '1.5'"},
        ErrorCase{"UnknownFormat", {"--per-owner", "{dir}/out", "--format", "docx"}, 2, "--format"},
        ErrorCase{"FormatWithoutPerOwner", {"--format", "pdf", "--output", "{dir}/out.pdf"}, 2,
                  "--format says what --per-owner DIR or --output - writes; with --output FILE the file's extension "
                  "says what to write"},
        ErrorCase{"ForceWithoutPerOwner", {"--force", "--output", "{dir}/out.pdf"}, 2, "--force requires --per-owner"},
        ErrorCase{"KeepGoingWithoutPerOwner", {"--keep-going", "--output", "{dir}/out.pdf"}, 2,
                  "--keep-going requires --per-owner"},
        ErrorCase{"PerOwnerAndOutput", {"--per-owner", "{dir}/out", "--output", "{dir}/out.pdf"}, 2,
                  "--output, --per-owner cannot be combined"},
        ErrorCase{"FolderIsAFile", {"--per-owner", "{dir}/plain.txt"}, 2, "{dir}/plain.txt is a file, not a folder"},
        ErrorCase{"FolderIsABrokenLink", {"--per-owner", "{dir}/dangling"}, 2,
                  "{dir}/dangling is a broken link (to {dir}/nowhere); give a folder for the statements"},
        ErrorCase{"ParentMissing", {"--per-owner", "{dir}/no/out"}, 2, "does not exist; create it or write elsewhere"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
