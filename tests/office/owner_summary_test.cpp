// The owner summary: the page after the last property of an owner with more than one in
// per-owner files, after every owner in a combined run with --owner-summary; what it shows
// (a line per property and the owner's totals as the statements print them, and what was
// paid to the owner in the period); the owner total records a CSV gets instead; and the
// layout it needs.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/cli_process.h"
#include "cli/printed_statement.h"
#include "support/csv_reader.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPeriod = {"statement", "--from", "2004-04-01", "--to", "2005-03-31"};

// The name of the first section on each page of a JSON export.
std::vector<std::string> firstSections(const std::string& json) {
    std::vector<std::string> names;
    const nlohmann::json document = nlohmann::json::parse(json);
    for (const auto& page : document["pages"]) names.push_back(page["sections"][0]["name"]);
    return names;
}

// The sections of the JSON export's pages from `first` (counted from 0) on.
nlohmann::json sectionsFrom(const std::string& json, std::size_t first) {
    nlohmann::json sections = nlohmann::json::array();
    const nlohmann::json document = nlohmann::json::parse(json);
    const nlohmann::json& pages = document["pages"];
    for (std::size_t p = first; p < pages.size(); ++p) {
        for (const auto& section : pages[p]["sections"]) sections.push_back(section);
    }
    return sections;
}

nlohmann::json figures(const std::string& income, const std::string& expenses, const std::string& net,
                       const std::string& depreciation, const std::string& after) {
    return {{"income", income}, {"expenses", expenses}, {"net", net}, {"depreciation", depreciation}, {"after", after}};
}

// Two decimals from cents.
std::string amount(long long cents) {
    const std::string digits = std::to_string(std::llabs(cents) + 1000).substr(1);
    return (cents < 0 ? "-" : "") + std::to_string(std::llabs(cents) / 100) + "." + digits.substr(digits.size() - 2);
}

class OwnerSummary : public ::testing::Test {
protected:
    CommandResult statement(const std::vector<std::string>& arguments, const std::string& data = "") {
        return sandbox_.run(kPeriod + std::vector<std::string>{"--data", data.empty() ? data_ : data} + arguments);
    }

    CliSandbox sandbox_;
    std::string data_ = sandbox_.writeDatabase();
};

struct PagesCase {
    std::string name;
    std::vector<std::string> arguments;
    std::size_t adamsPages;  // ADAMS has two properties
    std::size_t bakerPages;  // BAKER one
    friend void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }
};

class OwnerSummaryPages : public OwnerSummary, public ::testing::WithParamInterface<PagesCase> {};

// Each owner's file, and its page count in index.csv, has the summary page or not.
TEST_P(OwnerSummaryPages, EndThePerOwnerFilesAsAskedFor) {
    const std::string dir = sandbox_.file("out");
    CommandResult result =
        statement(std::vector<std::string>{"--all", "--per-owner", dir, "--format", "json"} + GetParam().arguments);
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    const std::string adams = readFile(dir + "/ADAMS.json");
    const std::string baker = readFile(dir + "/BAKER.json");
    EXPECT_EQ(firstSections(adams).size(), GetParam().adamsPages) << adams;
    EXPECT_EQ(firstSections(baker).size(), GetParam().bakerPages) << baker;
    EXPECT_EQ(firstSections(adams).back(), GetParam().adamsPages > 2 ? "Owner" : "Header");
    EXPECT_EQ(firstSections(baker).back(), GetParam().bakerPages > 1 ? "Owner" : "Header");
    const auto index = csvRecords(readFile(dir + "/index.csv"));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(field(index[0], "pages"), std::to_string(GetParam().adamsPages));
    EXPECT_EQ(field(index[1], "pages"), std::to_string(GetParam().bakerPages));
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnerSummaryPages,
                         ::testing::Values(PagesCase{"OwnersOfSeveralProperties", {}, 3, 1},
                                           PagesCase{"LeftOut", {"--no-owner-summary"}, 2, 1},
                                           PagesCase{"EveryOwner", {"--owner-summary"}, 3, 2}),
                         [](const ::testing::TestParamInfo<PagesCase>& info) { return info.param.name; });

// ADAMS's summary: a line per property with the figures its statement printed, their
// total, and the two payments of the period (the third is dated after it) with theirs.
TEST_F(OwnerSummary, ShowsEachPropertyTheOwnersTotalsAndWhatWasPaid) {
    const std::string dir = sandbox_.file("out");
    ASSERT_EQ(statement({"--owner", "ADAMS", "--per-owner", dir, "--format", "json"}).exitStatus, 0);
    const std::string json = readFile(dir + "/ADAMS.json");
    const std::vector<PrintedProperty> printed = printedProperties(json);
    ASSERT_EQ(printed.size(), 2u);
    nlohmann::json expected = nlohmann::json::array();
    expected.push_back({{"name", "Owner"},
                        {"controls",
                         {{"DateRange", "Transactions From 1 April 2004 to 31 March 2005"},
                          {"reportlogo", BRACKWELL_BINARY_DIR "/reportlogo.bmp"},
                          {"name", "Alice Adams"},
                          {"code", "ADAMS, 2 properties"}}}});
    expected.push_back({{"name", "Properties"}, {"controls", nlohmann::json::object()}});
    PrintedProperty total;
    for (const PrintedProperty& property : printed) {
        nlohmann::json line = figures(amount(property.income), amount(property.expenses), amount(property.net),
                                      amount(property.depreciation), amount(property.after));
        line["code"] = property.code;
        line["address"] = property.code == "A1" ? "10 Elm Street" : "12 Elm Street";
        expected.push_back({{"name", "Property"}, {"controls", line}});
        total.income += property.income;
        total.expenses += property.expenses;
        total.net += property.net;
        total.depreciation += property.depreciation;
        total.after += property.after;
    }
    nlohmann::json totals = figures(amount(total.income), amount(total.expenses), amount(total.net),
                                    amount(total.depreciation), amount(total.after));
    totals["label"] = "Total, 2 properties";
    expected.push_back({{"name", "OwnerTotal"}, {"controls", totals}});
    expected.push_back({{"name", "Disbursements"}, {"controls", nlohmann::json::object()}});
    expected.push_back(
        {{"name", "Disbursement"}, {"controls", {{"date", "12 Jun 2004"}, {"amount", "900.00"}, {"fees", "150.00"}}}});
    expected.push_back(
        {{"name", "Disbursement"}, {"controls", {{"date", "9 Nov 2004"}, {"amount", "1200.00"}, {"fees", "90.00"}}}});
    expected.push_back({{"name", "DisbursementTotal"},
                        {"controls", {{"label", "Total, 2 payments"}, {"amount", "2100.00"}, {"fees", "240.00"}}}});
    EXPECT_EQ(sectionsFrom(json, 2), expected);
    EXPECT_EQ(printed.front().after, 65475);
}

// A combined run adds the summary after each owner, every page counted; an owner paid
// nothing in the period is told so.
TEST_F(OwnerSummary, FollowsEveryOwnerInACombinedRunWithOwnerSummary) {
    const std::string data = sandbox_.writeDatabase("unpaid", "DELETE FROM disbursement WHERE owner = 'BAKER';");
    ASSERT_EQ(statement({"--all", "--output", sandbox_.file("plain.json")}, data).exitStatus, 0);
    EXPECT_EQ(firstSections(readFile(sandbox_.file("plain.json"))),
              (std::vector<std::string>{"Header", "Header", "Header"}));

    CommandResult json = statement({"--all", "--owner-summary", "--output", sandbox_.file("s.json")}, data);
    ASSERT_EQ(json.exitStatus, 0) << describe(json);
    const std::string text = readFile(sandbox_.file("s.json"));
    EXPECT_EQ(firstSections(text), (std::vector<std::string>{"Header", "Header", "Owner", "Header", "Owner"}));
    EXPECT_EQ(sectionsFrom(text, 4).back(), nlohmann::json::parse(R"({"name":"NoDisbursements","controls":{}})"));

    CommandResult pages = statement({"--all", "--owner-summary", "--output", sandbox_.file("s.txt")}, data);
    ASSERT_EQ(pages.exitStatus, 0) << describe(pages);
    const std::string printed = readFile(sandbox_.file("s.txt"));
    EXPECT_NE(printed.find("Page 5 of 5"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Nothing was paid to the owner in the period."), std::string::npos) << printed;

    // The preview without a terminal writes the same pages to standard output.
    CommandResult preview = statement({"--all", "--owner-summary"}, data);
    ASSERT_EQ(preview.exitStatus, 0) << describe(preview);
    EXPECT_EQ(preview.out, printed);
}

// A CSV gets the owner's five totals, after the owner's last property: per-owner files for
// owners of several properties, a combined file with --owner-summary for every owner.
TEST_F(OwnerSummary, CsvGetsTheOwnersTotalRecordsInstead) {
    auto ownerTotals = [](const std::string& csv) {
        std::vector<std::string> records;
        for (const auto& record : csvRecords(csv)) {
            if (field(record, "kind") != "owner total") continue;
            records.push_back(field(record, "owner code") + "|" + field(record, "property code") + "|" +
                              field(record, "block") + "|" + field(record, "amount"));
        }
        return records;
    };
    // A1's and A2's figures added up.
    const std::vector<std::string> adams = {"ADAMS||Income|4620.50", "ADAMS||Expenses|988.14",
                                            "ADAMS||Net profit|3632.36", "ADAMS||Depreciation|1183.33",
                                            "ADAMS||Net after depreciation|2449.03"};
    const std::string dir = sandbox_.file("out");
    ASSERT_EQ(statement({"--all", "--per-owner", dir, "--format", "csv"}).exitStatus, 0);
    EXPECT_EQ(ownerTotals(readFile(dir + "/ADAMS.csv")), adams);
    EXPECT_EQ(ownerTotals(readFile(dir + "/BAKER.csv")), std::vector<std::string>{});
    const auto last = csvRecords(readFile(dir + "/ADAMS.csv")).back();
    EXPECT_EQ(field(last, "kind") + "|" + field(last, "owner name"), "owner total|Alice Adams");

    ASSERT_EQ(statement({"--all", "--owner-summary", "--output", sandbox_.file("s.csv")}).exitStatus, 0);
    const std::vector<std::string> combined = ownerTotals(readFile(sandbox_.file("s.csv")));
    ASSERT_EQ(combined.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(combined.begin(), combined.begin() + 5), adams);
    EXPECT_EQ(combined[9], "BAKER||Net after depreciation|2100.00");
}

// Runs that draw the summary need its layout, and say so before anything is built; those
// that leave it out, or write CSV, do not.
TEST_F(OwnerSummary, NeedsItsLayoutOnlyWhereItIsDrawn) {
    const std::string home = sandbox_.file("home");
    fs::create_directories(home);
    fs::copy_file(BRACKWELL_BINARY_DIR "/owner.rdn", home + "/owner.rdn");
    const std::vector<std::string> perOwner = {"--all", "--home", home, "--per-owner"};

    CommandResult refused = statement(perOwner + std::vector<std::string>{sandbox_.file("a")});
    EXPECT_EQ(refused.exitStatus, 2) << describe(refused);
    EXPECT_NE(refused.err.find("there is no layout 'owner_summary' in " + home + "; the layouts there are: owner"),
              std::string::npos)
        << describe(refused);
    EXPECT_FALSE(fs::exists(sandbox_.file("a")));

    for (const std::vector<std::string>& run :
         {perOwner + std::vector<std::string>{sandbox_.file("b"), "--no-owner-summary"},
          perOwner + std::vector<std::string>{sandbox_.file("c"), "--format", "csv"}}) {
        CommandResult result = statement(run);
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
    }
}

}  // namespace
}  // namespace brackwell::testing
