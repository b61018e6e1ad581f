// Month end ties out on both sample databases: each owner's summary page, index.csv, the
// summary and the statement CSV give every property and every owner the same figures; the
// CSV's "net after depreciation" totals add up to the summary's; and what the summary
// pages say was paid to each owner is what the disbursement table holds for the period.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli_process.h"
#include "cli/printed_statement.h"
#include "support/csv_reader.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/host_sample";
// host_sample's financial year, which ends in May.
const std::vector<std::string> kYear = {"--from", "2004-06-01", "--to", "2005-05-31"};
const char* const kFigures[] = {"income", "expenses", "net", "depreciation", "after"};
const char* const kBlocks[] = {"Income", "Expenses", "Net profit", "Depreciation", "Net after depreciation"};

// Five figures in cents, in the order of kFigures.
using Figures = std::vector<long long>;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every source's figures, by "owner" code (letter case folded) and by "property" code.
struct Ledger {
    std::map<std::string, Figures> owners;
    std::map<std::string, Figures> properties;
};

class TieOut : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!fs::exists(kSample + GetParam()))
            GTEST_SKIP() << "the shared fixture " << kSample + GetParam() << " is missing";
    }
    void run(const std::vector<std::string>& arguments) {
        CommandResult result = sandbox_.run(arguments + kYear +
                                            std::vector<std::string>{"--all", "--database", kSample + GetParam()});
        ASSERT_EQ(result.exitStatus, 0) << describe(result);
    }

    CliSandbox sandbox_;
};

TEST_P(TieOut, OwnerPagesIndexSummaryAndCsvAgree) {
    const std::string dir = sandbox_.file("owners");
    run({"statement", "--per-owner", dir, "--format", "json"});
    run({"summary", "--by-property", "--output", sandbox_.file("summary.csv")});
    run({"statement", "--owner-summary", "--output", sandbox_.file("lines.csv")});

    // The owner summary pages, of the owners with more than one property.
    Ledger pages;
    std::map<std::string, std::pair<long long, long long>> paid;  // amount and fees, by owner
    for (const auto& owner : csvRecords(readFile(dir + "/index.csv"))) {
        const nlohmann::json document = nlohmann::json::parse(readFile(dir + "/" + field(owner, "file")));
        for (const auto& page : document["pages"]) {
            for (const auto& section : page["sections"]) {
                const std::string name = section["name"];
                const auto& controls = section["controls"];
                Figures figures;
                if (name == "Property" || name == "OwnerTotal") {
                    for (const char* figure : kFigures) figures.push_back(cents(controls[figure]));
                }
                if (name == "Property") pages.properties[controls["code"]] = figures;
                if (name == "OwnerTotal") pages.owners[lower(field(owner, "owner code"))] = figures;
                if (name == "DisbursementTotal")
                    paid[lower(field(owner, "owner code"))] = {cents(controls["amount"]), cents(controls["fees"])};
            }
        }
    }
    EXPECT_EQ(pages.owners.size(), 5u) << "host_sample has five owners with more than one property";

    Ledger index;
    for (const auto& owner : csvRecords(readFile(dir + "/index.csv"))) {
        Figures& figures = index.owners[lower(field(owner, "owner code"))];
        for (const char* column :
             {"total income", "total expenses", "net profit", "depreciation", "net after depreciation"})
            figures.push_back(cents(field(owner, column)));
    }

    Ledger summary;
    Figures summaryTotal;
    for (const auto& line : csvRecords(readFile(sandbox_.file("summary.csv")))) {
        Figures figures;
        for (const char* column :
             {"total income", "total expenses", "net profit", "depreciation", "net after depreciation"})
            figures.push_back(cents(field(line, column)));
        const std::string kind = field(line, "line");
        if (kind == "owner") summary.owners[lower(field(line, "owner code"))] = figures;
        if (kind == "property") summary.properties[field(line, "property code")] = figures;
        if (kind == "total") summaryTotal = figures;
    }

    Ledger csv;
    Figures csvTotal(5, 0);
    for (const auto& record : csvRecords(readFile(sandbox_.file("lines.csv")))) {
        const std::string kind = field(record, "kind");
        if (kind == "line") continue;
        const std::size_t figure = static_cast<std::size_t>(
            std::find(std::begin(kBlocks), std::end(kBlocks), field(record, "block")) - std::begin(kBlocks));
        ASSERT_LT(figure, 5u) << field(record, "block");
        Figures& figures = kind == "total" ? csv.properties[field(record, "property code")]
                                           : csv.owners[lower(field(record, "owner code"))];
        figures.resize(5, 0);
        figures[figure] = cents(field(record, "amount"));
        if (kind == "total") csvTotal[figure] += figures[figure];
    }

    ASSERT_EQ(index.owners.size(), 7u);
    EXPECT_EQ(summary.owners, index.owners);
    EXPECT_EQ(csv.owners, index.owners);
    for (const auto& [owner, figures] : pages.owners) EXPECT_EQ(figures, index.owners[owner]) << owner;
    ASSERT_EQ(summary.properties.size(), 12u);
    EXPECT_EQ(csv.properties, summary.properties);
    for (const auto& [property, figures] : pages.properties)
        EXPECT_EQ(figures, summary.properties[property]) << property;
    // Every property has its five totals, so the CSV's add up to the summary's: net after
    // depreciation among them, also over the properties that do not depreciate.
    EXPECT_EQ(csvTotal, summaryTotal);

    if (GetParam() != ".db") return;
    // The disbursement table, read by SQLite itself, over the days the statement's
    // management fees take: 1 June 2004 (day 38139) to 31 May 2005 (day 38503) at midnight,
    // so that a payment at noon on the last day is left out, as from the fees.
    const CommandResult table = runProgram(
        {"sqlite3", kSample + ".db",
         "select lower(owner), printf('%.2f', sum(amount)), printf('%.2f', sum(fees)) from disbursement "
         "where [date] >= 38139 and [date] <= 38503 group by lower(owner)"});
    ASSERT_EQ(table.exitStatus, 0) << describe(table);
    std::map<std::string, std::pair<long long, long long>> stored;
    std::istringstream rows(table.out);
    for (std::string owner, amount, fees; std::getline(rows, owner, '|') && std::getline(rows, amount, '|') &&
                                          std::getline(rows, fees);) {
        if (pages.owners.count(owner)) stored[owner] = {cents(amount), cents(fees)};
    }
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(paid, stored);
}

INSTANTIATE_TEST_SUITE_P(Databases, TieOut, ::testing::Values(".db", ".mdb"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param.substr(1); });

}  // namespace
}  // namespace brackwell::testing
