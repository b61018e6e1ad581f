// brackwell summary on both sample databases: every owner's and every property's line
// holds what the statements print for the same period, the total adds them up, and the
// CSV says the same as the laid-out summary.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "cli/cli_process.h"
#include "cli/printed_statement.h"
#include "support/csv_reader.h"
#include "support/cups_server.h"

namespace brackwell::testing {
namespace {

// A path without its extension; the test parameter, ".db" or ".mdb", completes it.
const std::string kSample = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/host_sample";
const std::vector<std::string> kYear = {"--from", "2004-06-01", "--to", "2005-05-31"};

// The figures of a summary line, as cents, in the summary's column order.
using Figures = std::vector<long long>;

// Figures are compared by position, so the names here must stay in the same order as the members
// in the overload below and the CSV columns further down. Whole cents make the sums and
// comparisons exact.
Figures figuresOf(const nlohmann::json& controls) {
    Figures figures;
    for (const char* name : {"income", "expenses", "net", "depreciation", "after"}) figures.push_back(cents(controls[name]));
    return figures;
}

Figures figuresOf(const PrintedProperty& p) { return {p.income, p.expenses, p.net, p.depreciation, p.after}; }

// An empty sum means nothing has been added yet and takes its length from the first figures: {}
// plus {100, 40} gives {100, 40}. After that, more must not be longer than sum.
void add(Figures& sum, const Figures& more) {
    if (sum.empty()) sum.assign(more.size(), 0);
    for (std::size_t i = 0; i < more.size(); ++i) sum[i] += more[i];
}

class SummarySample : public ::testing::TestWithParam<std::string> {
protected:
    // A skip in SetUp also keeps the test's body from running, so a checkout without the fixture
    // reports skipped tests, not failures.
    void SetUp() override {
        if (!std::filesystem::exists(kSample + GetParam()))
            GTEST_SKIP() << "the shared fixture " << kSample + GetParam() << " is missing";
    }
    // Runs a command over the sample with the year's period; its output file's text.
    std::string output(const std::string& command, const std::vector<std::string>& arguments, const std::string& file) {
        // No --format is passed; the tests choose JSON or CSV by the extension of the file they
        // name.
        CommandResult result =
            sandbox_.run(std::vector<std::string>{command} + kYear + arguments +
                         std::vector<std::string>{"--all", "--database", kSample + GetParam(), "--output", sandbox_.file(file)});
        // Not an ASSERT, which returns without a value and so won't compile in a function that
        // returns a string.
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        return readFile(sandbox_.file(file));
    }

    // Shared by the runs within one test, which therefore give their output files different names.
    CliSandbox sandbox_;
};

TEST_P(SummarySample, EveryLineIsWhatTheStatementsPrint) {
    const std::vector<PrintedProperty> statement = printedProperties(output("statement", {}, "statement.json"));
    // A fixed count, so that an empty or shortened statement can't pass by leaving little to
    // compare.
    ASSERT_EQ(statement.size(), 12u);
    std::map<std::string, Figures> printed;
    for (const PrintedProperty& property : statement) printed[property.code] = figuresOf(property);

    const nlohmann::json summary = nlohmann::json::parse(output("summary", {"--by-property"}, "summary.json"));
    std::size_t properties = 0;
    std::vector<std::string> owners;
    // ownerSum is what the summary prints for the current owner, propertySum adds up that owner's
    // properties as the statements print them, and total adds up the owners' lines.
    Figures ownerSum, propertySum, total;
    // An owner's properties follow the owner's line and may run on to the next page, so the sums
    // can be compared only when the next owner or the total begins. On the first call there is no
    // owner yet and nothing is compared. An owner without a property line would fail, as an empty
    // sum differs from five figures.
    auto closeOwner = [&] {
        if (!owners.empty()) {
            EXPECT_EQ(ownerSum, propertySum) << "owner " << owners.back();
        }
        ownerSum.clear();
        propertySum.clear();
    };
    for (const auto& page : summary["pages"]) {
        for (const auto& section : page["sections"]) {
            const auto& controls = section["controls"];
            if (section["name"] == "Owner") {
                // Must come before the new code is added, because the message names owners.back()
                // as the owner being closed.
                closeOwner();
                owners.push_back(controls["code"]);
                ownerSum = figuresOf(controls);
                add(total, ownerSum);
            } else if (section["name"] == "Property") {
                ++properties;
                const std::string code = controls["code"];
                // Checked first because printed[code] would insert empty figures for an unknown
                // code.
                ASSERT_TRUE(printed.count(code)) << code;
                EXPECT_EQ(figuresOf(controls), printed[code]) << "property " << code;
                add(propertySum, printed[code]);
            } else if (section["name"] == "Total") {
                // No further owner follows the last one, so the total line closes it.
                closeOwner();
                EXPECT_EQ(figuresOf(controls), total);
                EXPECT_EQ(controls["properties"], std::to_string(statement.size()));
                EXPECT_EQ(controls["label"], "Total, 7 owners");
            }
        }
    }
    // The loop checks the properties it meets; this count catches one that the summary leaves out.
    EXPECT_EQ(properties, statement.size());
    EXPECT_EQ(owners, (std::vector<std::string>{"CHEN", "DUBOIS", "HARTLEY", "NGATA", "O'Brien", "PATEL", "WALKER"}));
}

TEST_P(SummarySample, CsvSaysWhatTheLaidOutSummarySays) {
    const nlohmann::json summary = nlohmann::json::parse(output("summary", {}, "summary.json"));
    const auto csv = csvRecords(output("summary", {}, "summary.csv"));
    std::vector<Figures> laidOut;
    for (const auto& page : summary["pages"]) {
        for (const auto& section : page["sections"]) {
            // Without --by-property the sections besides the header are the owners' lines and the
            // total, in the order of the CSV's records.
            if (section["name"] != "Header") laidOut.push_back(figuresOf(section["controls"]));
        }
    }
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(csv.size(), laidOut.size());
    for (std::size_t i = 0; i < csv.size(); ++i) {
        Figures figures;
        // The CSV's column names, in the order of Figures: "total income" stands against the
        // control "income", "net after depreciation" against "after".
        for (const char* name : {"total income", "total expenses", "net profit", "depreciation", "net after depreciation"})
            figures.push_back(cents(field(csv[i], name)));
        EXPECT_EQ(figures, laidOut[i]) << "line " << i;
    }
    EXPECT_EQ(field(csv.front(), "line"), "owner");
    EXPECT_EQ(field(csv.back(), "line"), "total");
    EXPECT_EQ(field(csv.back(), "properties"), "12");
}

// Test names can't contain a dot, so substr(1) turns ".db" into "db" and ".mdb" into "mdb".
INSTANTIATE_TEST_SUITE_P(Databases, SummarySample, ::testing::Values(".db", ".mdb"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param.substr(1); });

TEST(Summary, TextShowsTheOwnersAndTheirTotal) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase();
    CommandResult result = sandbox.run(
        {"summary", "--year", "2005", "--all", "--data", data, "--output", sandbox.file("s.txt")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    const std::string text = readFile(sandbox.file("s.txt"));
    // --year is the year in which the period ends: 2005 gives 1 April 2004 to 31 March 2005.
    for (const char* expected : {"Owners' Summary", "1 April 2004 to 31 March 2005", "ADAMS", "Alice Adams", "BAKER",
                                 "Total, 2 owners", "Page 1 of 1"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " is missing from\n" << text;
    }
}

TEST(Summary, WithoutItsLayoutSaysWhichLayoutsThereAre) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase();
    std::filesystem::create_directories(sandbox.file("home"));
    // This home holds the owner layout alone, so the summary's own layout can't be found there and
    // the message has exactly one name to list.
    std::filesystem::copy_file(BRACKWELL_BINARY_DIR "/owner.rdn", sandbox.file("home/owner.rdn"));
    CommandResult result = sandbox.run({"summary", "--year", "2005", "--all", "--data", data, "--home",
                                        sandbox.file("home"), "--output", sandbox.file("s.pdf")});
    EXPECT_EQ(result.exitStatus, 2) << describe(result);
    EXPECT_NE(result.err.find("there is no layout 'summary' in " + sandbox.file("home") + "; the layouts there are: owner"),
              std::string::npos)
        << describe(result);
    // A failed run must not leave an empty or partial PDF behind.
    EXPECT_FALSE(std::filesystem::exists(sandbox.file("s.pdf")));
}

TEST(Summary, PrintsToTheQueueGivenAndSaysWhichJob) {
    // Gives the reason why a server can't be started here, or an empty string when it can.
    const std::string missing = CupsServer::missingPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << "no private CUPS server here: " << missing;
    CupsServer server("brackwell-summary");
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase();
    CommandResult result =
        sandbox.run({"summary", "--year", "2005", "--all", "--data", data, "--printer", server.queue()});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    // The pattern wants a job number from 1 up without leading zeros: "job 42" matches, "job 0"
    // does not.
    EXPECT_TRUE(std::regex_search(result.err, std::regex("brackwell: the printer queue " + server.queue() +
                                                         " took the summary as job [1-9][0-9]*\n")))
        << describe(result);
    // Printing goes on after the command has returned, so the test waits for the PDF under the
    // job's title; an empty result means that none arrived, and the server's log is shown.
    const std::string delivered = server.waitForPdf("Owners' summary, 1 April 2004 to 31 March 2005");
    ASSERT_FALSE(delivered.empty()) << server.log();
    EXPECT_NE(pdfText(delivered).find("Total, 2 owners"), std::string::npos);
}

}  // namespace
}  // namespace brackwell::testing
