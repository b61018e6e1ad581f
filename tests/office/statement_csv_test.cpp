// brackwell statement --output x.csv, read back with a CSV parser: a record per printed line
// with its block and the same five totals for every property, each with the period, the
// owner's code beside its name, texts that need quoting intact, amounts with a period
// whatever decimal separator the statement prints with; the byte-order mark and standard
// output.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/cli_process.h"
#include "support/csv_reader.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

using Record = std::vector<std::pair<std::string, std::string>>;

// The period the summary test names as --year 2005. The cases below append their own options to
// this list; std::vector has no + of its own, so the joining relies on one that the included
// headers bring in.
const std::vector<std::string> kStatement = {"statement", "--from", "2004-04-01", "--to", "2005-03-31"};

// A record as "kind|block|account code|description|amount".
std::string line(const Record& record) {
    // An empty field leaves nothing between its bars: the depreciation line has no description and
    // reads "line|Depreciation|Depreciation||1183.33", a total has no account code and reads
    // "total|Income||Total income|2620.50".
    return field(record, "kind") + "|" + field(record, "block") + "|" + field(record, "account code") + "|" +
           field(record, "description") + "|" + field(record, "amount");
}

// Keeps the order of the records, so comparing the result with a list checks the sequence of lines
// and totals as well as their contents. A property that isn't in the file gives an empty list.
std::vector<std::string> linesOf(const std::vector<Record>& records, const std::string& property) {
    std::vector<std::string> lines;
    for (const Record& record : records) {
        if (field(record, "property code") == property) lines.push_back(line(record));
    }
    return lines;
}

TEST(StatementCsv, HasARecordPerPrintedLineAndTheSameTotalsForEveryProperty) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase();
    CommandResult result =
        sandbox.run(kStatement + std::vector<std::string>{"--all", "--data", data, "--output", sandbox.file("s.csv")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_NE(result.err.find("wrote " + sandbox.file("s.csv")), std::string::npos) << describe(result);

    const std::string text = readFile(sandbox.file("s.csv"));
    // The column names are compared in order, since the other checks look fields up by these names
    // and would not notice a moved column.
    EXPECT_EQ(parseCsv(text).front(),
              (std::vector<std::string>{"from", "to", "owner code", "owner name", "property code", "kind", "block",
                                        "account code", "description", "amount"}));
    const std::vector<Record> records = csvRecords(text);
    // The totals follow from the lines: income 2500.50 + 120.00 = 2620.50; expenses 250.25 +
    // 400.00 + 132.17 = 782.42, so the management fees count as expenses and get no total of their
    // own; net profit 2620.50 - 782.42 = 1838.08; after depreciation 1838.08 - 1183.33 = 654.75.
    EXPECT_EQ(linesOf(records, "A1"),
              (std::vector<std::string>{
                  "line|Income|R1|Rent|2500.50", "line|Income|R4|Reimbursements|120.00",
                  "line|Expenses|E1|Repairs|250.25", "line|Expenses|E2|Rates|400.00",
                  "line|Management fees|Fees|Management Fees|132.17", "line|Depreciation|Depreciation||1183.33",
                  "total|Income||Total income|2620.50", "total|Expenses||Total expenses|782.42",
                  "total|Net profit||Net profit|1838.08", "total|Depreciation||Total depreciation|1183.33",
                  "total|Net after depreciation||Net after depreciation|654.75"}));
    // A property without depreciation has the same totals, 0.00 of depreciation among them.
    const std::vector<std::string> oneil = linesOf(records, "O'NEIL");
    // The last three lines are the closing totals, so this holds however many lines come before
    // them: 2100.00 - 0.00 = 2100.00.
    EXPECT_EQ(std::vector<std::string>(oneil.end() - 3, oneil.end()),
              (std::vector<std::string>{"total|Net profit||Net profit|2100.00",
                                        "total|Depreciation||Total depreciation|0.00",
                                        "total|Net after depreciation||Net after depreciation|2100.00"}));
    // Owner and period are repeated on lines and totals alike, so a record can be read without its
    // neighbours. O'NEIL belongs to BAKER, the other properties in the file to ADAMS.
    for (const Record& record : records) {
        const bool baker = field(record, "property code") == "O'NEIL";
        EXPECT_EQ(field(record, "owner code"), baker ? "BAKER" : "ADAMS");
        EXPECT_EQ(field(record, "owner name"), baker ? "Bruce Baker" : "Alice Adams");
        EXPECT_EQ(field(record, "from") + " " + field(record, "to"), "2004-04-01 2005-03-31");
    }
    // Without --owner-summary no owner's totals.
    EXPECT_EQ(text.find("owner total"), std::string::npos);
}

TEST(StatementCsv, TextsThatNeedQuotingComeBackWhole) {
    CliSandbox sandbox;
    // A four-byte UTF-8 character, an apostrophe, a comma and double quotes in one name. The space
    // after \x9E also ends that escape, which would otherwise take in hex digits that follow it.
    const std::string name = "Mary \xF0\x9D\x84\x9E O'Brien, \"Jr\"";
    // The line break is part of the value, so this record runs over two lines of the file and a
    // reader that splits at line ends would cut it in half.
    const std::string description = "Rent, \"back\" pay\nfor June";
    // Makes an SQL literal by doubling apostrophes: O'Brien becomes 'O''Brien'. The search goes on
    // at + 2, past both the inserted apostrophe and the one it was put before; at + 1 would find
    // the old one again and never end.
    auto quoted = [](std::string text) {
        for (auto at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2)) text.insert(at, "'");
        return "'" + text + "'";
    };
    const std::string data =
        sandbox.writeDatabase("data", "UPDATE owner SET name = " + quoted(name) + " WHERE code = 'BAKER';" +
                                          "UPDATE glcodes SET description = " + quoted(description) +
                                          " WHERE gl_code = 'R1';");
    CommandResult result = sandbox.run(
        kStatement + std::vector<std::string>{"--owner", "BAKER", "--data", data, "--output", sandbox.file("s.csv")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    const std::vector<Record> records = csvRecords(readFile(sandbox.file("s.csv")));
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(field(records.front(), "owner name"), name);
    // Relies on the first record being a line of account R1, whose description was changed above.
    EXPECT_EQ(field(records.front(), "description"), description);
}

// Under a locale whose decimal separator is a comma the statement prints "1183,33"; the
// CSV still holds "1183.33", and statements built by several workers print as one does.
TEST(StatementCsv, AmountsHaveAPeriodWhateverTheLocale) {
    CliSandbox sandbox;
    const std::string locales = sandbox.file("locales");
    fs::create_directories(locales);
    // The locale is compiled into the sandbox, so the test doesn't depend on which locales the
    // machine has installed. The slash in the output name makes localedef write a directory there
    // instead of adding to the system's archive.
    if (runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"}).exitStatus != 0)
        GTEST_SKIP() << "localedef or the locale sources (package locales) are missing";
    // LOCPATH tells glibc where to look for the compiled locale, and LC_ALL overrides LANG and the
    // other LC_ variables. Both have to be set before the runs below.
    sandbox.setEnv("LOCPATH", locales);
    sandbox.setEnv("LC_ALL", "de_DE.UTF-8");
    const std::string data = sandbox.writeDatabase();
    const std::vector<std::string> run = kStatement + std::vector<std::string>{"--all", "--data", data};

    CommandResult csv = sandbox.run(run + std::vector<std::string>{"--output", sandbox.file("s.csv")});
    ASSERT_EQ(csv.exitStatus, 0) << describe(csv);
    // Index 5 is A1's depreciation line, after four account lines and the management fees.
    EXPECT_EQ(linesOf(csvRecords(readFile(sandbox.file("s.csv"))), "A1")[5], "line|Depreciation|Depreciation||1183.33");

    // The number of jobs also names the output directory, so the two runs lie side by side as "1"
    // and "3".
    for (const char* jobs : {"1", "3"}) {
        CommandResult perOwner = sandbox.run(run + std::vector<std::string>{"--per-owner", sandbox.file(jobs),
                                                                            "--format", "json", "--jobs", jobs});
        ASSERT_EQ(perOwner.exitStatus, 0) << describe(perOwner);
    }
    const std::string adams = readFile(sandbox.file("1/ADAMS.json"));
    // Shows that the locale really took effect; without this the period in the CSV would prove
    // nothing.
    EXPECT_NE(adams.find("\"value\":\"1183,33\""), std::string::npos) << adams;
    // Compared byte for byte, so neither a statement nor the order of the index may depend on
    // which worker finishes first.
    EXPECT_EQ(readFile(sandbox.file("3/ADAMS.json")), adams);
    EXPECT_EQ(readFile(sandbox.file("3/index.csv")), readFile(sandbox.file("1/index.csv")));
}

struct MarkCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    std::string name;
    // Holds the command and its period too; the test itself adds --all, --data and --bom. An
    // argument that begins with "out" is turned into a path in the sandbox.
    std::vector<std::string> arguments;  // after the command and the period
    std::vector<std::string> marked;     // the files that begin with the mark
    // GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
    // in place of raw bytes.
    friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
};

class CsvByteOrderMark : public ::testing::TestWithParam<MarkCase> {};

// --bom begins every CSV file the run writes with a UTF-8 byte-order mark, after which the
// file reads as before; without it, none has one.
TEST_P(CsvByteOrderMark, BeginsEveryCsvTheRunWrites) {
    const std::string mark = "\xEF\xBB\xBF";
    for (const bool asked : {true, false}) {
        // A new sandbox for each round, so a file left by the run with --bom can't be taken for
        // one written without it.
        CliSandbox sandbox;
        const std::string data = sandbox.writeDatabase();
        std::vector<std::string> arguments = GetParam().arguments + std::vector<std::string>{"--all", "--data", data};
        for (std::string& argument : arguments) {
            // rfind with position 0 tests for a prefix: "out.csv" and "out" match, while the
            // option "--output" begins with dashes and stays as it is.
            if (argument.rfind("out", 0) == 0) argument = sandbox.file(argument);
        }
        if (asked) arguments.push_back("--bom");
        CommandResult result = sandbox.run(arguments);
        ASSERT_EQ(result.exitStatus, 0) << describe(result);
        for (const std::string& file : GetParam().marked) {
            const std::string text = readFile(sandbox.file(file));
            // One comparison serves both rounds: the mark must be there when it was asked for and
            // absent when it was not.
            EXPECT_EQ(text.rfind(mark, 0) == 0, asked) << file;
            // The three bytes of the mark are cut off first, as they would otherwise stick to the
            // first column's name.
            EXPECT_FALSE(parseCsv(asked ? text.substr(mark.size()) : text).empty()) << file;
        }
    }
}

// The third case gives no --format and expects the mark in the index alone. A new command that
// writes CSV files needs a case here, with its files listed relative to the sandbox.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvByteOrderMark,
    ::testing::Values(
        MarkCase{"StatementFile", kStatement + std::vector<std::string>{"--output", "out.csv"}, {"out.csv"}},
        MarkCase{"PerOwnerFilesAndIndex",
                 kStatement + std::vector<std::string>{"--per-owner", "out", "--format", "csv"},
                 {"out/ADAMS.csv", "out/BAKER.csv", "out/index.csv"}},
        MarkCase{"PerOwnerIndexBesidePdfs", kStatement + std::vector<std::string>{"--per-owner", "out"},
                 {"out/index.csv"}},
        MarkCase{"Summary",
                 std::vector<std::string>{"summary", "--from", "2004-04-01", "--to", "2005-03-31", "--output",
                                          "out.csv"},
                 {"out.csv"}}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
