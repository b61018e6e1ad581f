// The depreciation block of the statement: shares of the property and its chattels for
// the statement's financial year, scaled to the period.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "component/clsReport.h"
#include "core/ole_date.h"
#include "support/statement_harness.h"

namespace brackwell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::describe;
using testing::EngineScript;
using testing::StatementHarness;

struct Period {
    double from;
    double to;
};

// Runs the statement to a file destination and returns the lines after the property
// total: the depreciation line and the total after depreciation, when there are any.
std::vector<std::string> depreciationLines(const std::vector<std::string>& scripts, Period period,
                                           const std::string& selection = "('PD')") {
    EngineScript script;
    script.destination = destination::kJsonFile;
    StatementHarness harness(scripts, script);
    clsReport report;
    report.SetParam("DateFrom", Variant::fromDate(period.from));
    report.SetParam("DateTo", Variant::fromDate(period.to));
    report.SetParam("sPropertySelect", selection);
    report.PrintReport("owner");
    std::vector<std::string> lines = describe(harness.engines().last().emitted());
    std::vector<std::string> after;
    bool pastTotal = false;
    for (const auto& line : lines) {
        if (pastTotal) after.push_back(line);
        if (line.rfind("footer", 0) == 0 && !pastTotal) pastTotal = true;
    }
    EXPECT_THAT(harness.boxes(), IsEmpty());
    return after;
}

const std::vector<std::string> kScripts = {"statement/accounts.sql", "statement/depreciation.sql"};

TEST(DepreciationSection, AFullYearOfThePropertyAndItsChattels) {
    // 833.33 of the property, 100.00 of the included chattel, 5/12 of 600.00 for the
    // chattel sold in September.
    EXPECT_THAT(depreciationLines(kScripts, {ole::fromCivil(2004, 4, 1), ole::fromCivil(2005, 3, 31)}),
                ElementsAre("detail code=Depreciation|group=|value=1183.33", "footer total=2816.67"));
}

TEST(DepreciationSection, APartYearIsScaledAndSaysSo) {
    EXPECT_THAT(depreciationLines(kScripts, {ole::fromCivil(2004, 4, 1), ole::fromCivil(2004, 6, 30)}),
                ElementsAre("detail code=Depreciation|group=(25% of 2004 year)|value=291.78",
                            "footer total=3708.22"));
}

TEST(DepreciationSection, APeriodEndingTheDayBeforeItStartsReadsZeroPercent) {
    double from = ole::fromCivil(2004, 4, 1);
    auto lines = depreciationLines(kScripts, {from, from - 1});
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("group=(0% of 2004 year)|"), std::string::npos) << lines[0];
}

TEST(DepreciationSection, PeriodsNearAYearCountAsFull) {
    struct Case {
        int days;
        bool full;
    };
    for (const Case c : {Case{346, false}, Case{347, true}, Case{383, true}, Case{384, false}}) {
        SCOPED_TRACE(c.days);
        double from = ole::fromCivil(2004, 4, 1);
        auto lines = depreciationLines(kScripts, {from, from + c.days});
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].find("group=|") != std::string::npos, c.full) << lines[0];
    }
}

TEST(DepreciationSection, AChattelSoldAfterTheStatementYearCountsInFull) {
    // The year to March 2004: the property and the included chattel were bought later;
    // the carpets, sold in the following year, were held all through it.
    EXPECT_THAT(depreciationLines(kScripts, {ole::fromCivil(2003, 4, 1), ole::fromCivil(2004, 3, 31)}),
                ElementsAre("detail code=Depreciation|group=|value=600.00", "footer total=-600.00"));
}

TEST(DepreciationSection, AChattelSoldInAnEarlierYearAddsNothing) {
    // The year to March 2006: 1000.00 of the property, 550.00 of the included chattel's
    // second diminishing-value year; the carpets were sold the year before.
    EXPECT_THAT(depreciationLines(kScripts, {ole::fromCivil(2005, 4, 1), ole::fromCivil(2006, 3, 31)}),
                ElementsAre("detail code=Depreciation|group=|value=1550.00", "footer total=-1550.00"));
}

TEST(DepreciationSection, AYearEndingInDecemberRequestsTheCalendarYearOfTheStatement) {
    // Calendar year 2005: the property's second year (1000.00) and the included chattel's
    // 2005 share (550.00, bought February 2005, 11 months); the carpets went in 2004.
    std::vector<std::string> scripts = kScripts;
    scripts.push_back("statement/year_end_december.sql");
    EXPECT_THAT(depreciationLines(scripts, {ole::fromCivil(2005, 1, 1), ole::fromCivil(2005, 12, 31)}),
                ElementsAre("detail code=Depreciation|group=|value=1550.00", "footer total=-1550.00"));
}

TEST(DepreciationSection, APropertyWithoutDepreciationEmitsNoBlock) {
    EXPECT_THAT(depreciationLines(kScripts, {ole::fromCivil(2004, 4, 1), ole::fromCivil(2005, 3, 31)}, "('PE')"),
                IsEmpty());
}

TEST(DepreciationSection, TheSecondPropertyOfARunHasItsOwnBlockOrNone) {
    EngineScript script;
    script.destination = destination::kJsonFile;
    StatementHarness harness(kScripts, script);
    clsReport report;
    report.SetParam("DateFrom", Variant::fromDate(ole::fromCivil(2004, 4, 1)));
    report.SetParam("DateTo", Variant::fromDate(ole::fromCivil(2005, 3, 31)));
    report.SetParam("sPropertySelect", "('PD','PE')");
    report.PrintReport("owner");
    auto& engine = harness.engines().last();
    EXPECT_EQ(engine.emitted("footer").size(), 3u);
    EXPECT_EQ(engine.emitted().back().name, "footer");
    EXPECT_EQ(engine.emitted("Header").size(), 2u);
}

TEST(DepreciationSection, AChattelWhoseDepreciationOverflowsAddsNothingAndTheRunGoesOn) {
    EngineScript script;
    script.destination = destination::kJsonFile;
    std::vector<std::string> scripts = kScripts;
    scripts.push_back("statement/overflowing_chattel.sql");
    StatementHarness harness(scripts, script);
    clsReport report;
    report.SetParam("DateFrom", Variant::fromDate(ole::fromCivil(2004, 4, 1)));
    report.SetParam("DateTo", Variant::fromDate(ole::fromCivil(2005, 3, 31)));
    report.SetParam("sPropertySelect", "('PD','PE')");
    EXPECT_NO_THROW(report.PrintReport("owner"));
    EXPECT_THAT(harness.boxes(), ElementsAre(testing::ShownBox{"General - YearDepn", "6 - Overflow"}));
    auto& engine = harness.engines().last();
    EXPECT_THAT(describe(engine.emitted("detail")), ::testing::Contains("detail code=Depreciation|group=|value=1183.33"));
    EXPECT_EQ(engine.emitted("Header").size(), 2u) << "the second property is still printed";
}

TEST(DepreciationSection, WithoutDatesThePeriodIsEmptyAndNothingIsDepreciated) {
    EngineScript script;
    script.destination = destination::kJsonFile;
    StatementHarness harness(kScripts, script);
    clsReport report;
    report.SetParam("sPropertySelect", "('PD')");
    report.PrintReport("owner");
    auto details = describe(harness.engines().last().emitted("detail"));
    for (const auto& line : details) EXPECT_EQ(line.find("Depreciation"), std::string::npos) << line;
    EXPECT_EQ(harness.engines().last().emitted("footer").size(), 1u);
}

}  // namespace
}  // namespace brackwell
