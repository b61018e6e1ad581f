// brackwell statement --output x.csv, read back with a CSV parser: a line per printed line
// with its block, the owner's code beside its name, texts that need quoting intact, and
// amounts with a period whatever decimal separator the statement prints with.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/cli_process.h"
#include "support/csv_reader.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

using Record = std::vector<std::pair<std::string, std::string>>;

const std::vector<std::string> kStatement = {"statement", "--from", "2004-04-01", "--to", "2005-03-31"};

// A record as "block|account code|description|amount".
std::string line(const Record& record) {
    return field(record, "block") + "|" + field(record, "account code") + "|" + field(record, "description") + "|" +
           field(record, "amount");
}

std::vector<std::string> linesOf(const std::vector<Record>& records, const std::string& property) {
    std::vector<std::string> lines;
    for (const Record& record : records) {
        if (field(record, "property code") == property) lines.push_back(line(record));
    }
    return lines;
}

TEST(StatementCsv, HasALinePerPrintedLineWithItsBlockAndOwner) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase();
    CommandResult result =
        sandbox.run(kStatement + std::vector<std::string>{"--all", "--data", data, "--output", sandbox.file("s.csv")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_NE(result.err.find("wrote " + sandbox.file("s.csv")), std::string::npos) << describe(result);

    const std::string text = readFile(sandbox.file("s.csv"));
    EXPECT_EQ(parseCsv(text).front(), (std::vector<std::string>{"owner code", "owner name", "property code", "block",
                                                                 "account code", "description", "amount"}));
    const std::vector<Record> records = csvRecords(text);
    EXPECT_EQ(linesOf(records, "A1"),
              (std::vector<std::string>{"Income|R1|Rent|2500.50", "Income|R4|Reimbursements|120.00",
                                        "Total||Income|2620.50", "Expenses|E1|Repairs|250.25",
                                        "Expenses|E2|Rates|400.00", "Management fees|Fees|Management Fees|132.17",
                                        "Total||Expenses|782.42", "Net profit|||1838.08",
                                        "Depreciation|Depreciation||1183.33", "Net after depreciation|||654.75"}));
    // A property without depreciation ends with its net profit.
    EXPECT_EQ(linesOf(records, "O'NEIL").back(), "Net profit|||2100.00");
    for (const Record& record : records) {
        const bool baker = field(record, "property code") == "O'NEIL";
        EXPECT_EQ(field(record, "owner code"), baker ? "BAKER" : "ADAMS");
        EXPECT_EQ(field(record, "owner name"), baker ? "Bruce Baker" : "Alice Adams");
    }
}

TEST(StatementCsv, TextsThatNeedQuotingComeBackWhole) {
    CliSandbox sandbox;
    const std::string name = "Mary \xF0\x9D\x84\x9E O'Brien, \"Jr\"";
    const std::string description = "Rent, \"back\" pay\nfor June";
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
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(field(records.front(), "owner name"), name);
    EXPECT_EQ(field(records.front(), "description"), description);
}

// Under a locale whose decimal separator is a comma the statement prints "1183,33"; the
// CSV still holds "1183.33", and statements built by several workers print as one does.
TEST(StatementCsv, AmountsHaveAPeriodWhateverTheLocale) {
    CliSandbox sandbox;
    const std::string locales = sandbox.file("locales");
    fs::create_directories(locales);
    if (runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"}).exitStatus != 0)
        GTEST_SKIP() << "localedef or the locale sources (package locales) are missing";
    sandbox.setEnv("LOCPATH", locales);
    sandbox.setEnv("LC_ALL", "de_DE.UTF-8");
    const std::string data = sandbox.writeDatabase();
    const std::vector<std::string> run = kStatement + std::vector<std::string>{"--all", "--data", data};

    CommandResult csv = sandbox.run(run + std::vector<std::string>{"--output", sandbox.file("s.csv")});
    ASSERT_EQ(csv.exitStatus, 0) << describe(csv);
    EXPECT_EQ(linesOf(csvRecords(readFile(sandbox.file("s.csv"))), "A1")[8], "Depreciation|Depreciation||1183.33");

    for (const char* jobs : {"1", "3"}) {
        CommandResult perOwner = sandbox.run(run + std::vector<std::string>{"--per-owner", sandbox.file(jobs),
                                                                            "--format", "json", "--jobs", jobs});
        ASSERT_EQ(perOwner.exitStatus, 0) << describe(perOwner);
    }
    const std::string adams = readFile(sandbox.file("1/ADAMS.json"));
    EXPECT_NE(adams.find("\"value\":\"1183,33\""), std::string::npos) << adams;
    EXPECT_EQ(readFile(sandbox.file("3/ADAMS.json")), adams);
    EXPECT_EQ(readFile(sandbox.file("3/index.csv")), readFile(sandbox.file("1/index.csv")));
}

}  // namespace
}  // namespace brackwell::testing
