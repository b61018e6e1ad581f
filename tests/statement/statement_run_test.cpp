// The statement run against small host databases with the recording engine: what is
// emitted, in which order, with which texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "component/clsReport.h"
#include "core/error.h"
#include "core/ole_date.h"
#include "data/connection.h"
#include "platform/files.h"
#include "support/statement_harness.h"

namespace brackwell {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::describe;
using testing::EngineScript;
using testing::StatementHarness;

// Day counts from 30 December 1899. The two bounds are 364 days apart, so the period covers 365
// days when both ends count.
constexpr double kFrom = 38078;  // 1 April 2004
constexpr double kTo = 38442;    // 31 March 2005

// The dates and the display texts are separate parameters. Nothing here derives sFrom and sTo from
// the dates, so a call with another `from` or `to` still prints the heading of the default period.
void setPeriod(clsReport& report, double from = kFrom, double to = kTo) {
    report.SetParam("DateFrom", Variant::fromDate(from));
    report.SetParam("DateTo", Variant::fromDate(to));
    report.SetParam("sFrom", "1 April 2004");
    report.SetParam("sTo", "31 March 2005");
}

// The run does not call Show for this destination, so tests with this script can read the emitted
// sections without scripting a wait. A default EngineScript answers destination 0, where the
// statement is shown and waited on.
EngineScript toJson() {
    EngineScript script;
    script.destination = destination::kJsonFile;
    return script;
}

// Each property gets one header, so these texts in emission order give the order of the
// properties. PA1 is here the name of a header text, not the property code PA1 used in the
// selections. at() throws when a header lacks it, which fails the test instead of leaving a gap.
std::vector<std::string> headerCodes(testing::RecordingEngine& engine) {
    std::vector<std::string> codes;
    for (const auto& header : engine.emitted("Header")) codes.push_back(header.texts.at("PA1"));
    return codes;
}

// GoogleTest builds a new fixture for each test, so parameters put into report_ do not carry over.
// Tests that need other parameters, several runs or an expected exception make a clsReport of
// their own instead of calling run().
class StatementRun : public ::testing::Test {
protected:
    // The harness has to exist before this call, as the run creates its engine through it. bTax is
    // left unset rather than set to false, so the plain case also covers a missing switch.
    // ASSERT_EQ returns from this helper only; the calling test goes on after a failure.
    void run(StatementHarness& harness, const std::string& selection, bool allGroups = false) {
        setPeriod(report_);
        report_.SetParam("sPropertySelect", selection);
        if (allGroups) report_.SetParam("bTax", true);
        report_.PrintReport("owner");
        ASSERT_EQ(harness.engines().created(), 1);
    }
    clsReport report_;
};

TEST_F(StatementRun, FeeExampleEmitsTheWholePropertyInOrder) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    run(harness, "('PB1')");
    auto& engine = harness.engines().last();
    EXPECT_THAT(describe(engine.emitted()),
                ElementsAre("Header DateRange=Transactions From 1 April 2004 to 31 March 2005|OA1=Bob Brown|"
                            "OA2=PO Box 22|OA3=|OA4=Boxton 2020|PA1=PB1|PA2=21 Second Ave|PA3=Beta|PA4=Bville|"
                            "reportlogo=" +
                                platform::joinPath(harness.home(), "reportlogo.bmp"),
                            "GroupHeader Group=Income", "detail code=R1|group=Rent|value=4000.00",
                            "GroupFooter Value=4000.00", "GroupHeader Group=Expenses",
                            "detail code=E1|group=Repairs|value=300.00", "detail code=E2|group=Rates|value=200.00",
                            "detail code=Fees|group=Management Fees|value=120.00", "GroupFooter Value=620.00",
                            "footer total=3380.00"));
    // Loading the layout is the first call the engine gets. The name "owner" given to PrintReport
    // becomes owner.rdn in the harness's home folder.
    EXPECT_EQ(engine.calls().front(), "LoadLayout " + platform::joinPath(harness.home(), "owner.rdn"));
    EXPECT_EQ(engine.count("NewPage"), 0);
    EXPECT_EQ(engine.count("Show"), 0);
    EXPECT_THAT(harness.boxes(), IsEmpty());
}

TEST_F(StatementRun, PropertiesComeByOwnerAndCodeWithPageBreaksBetween) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    // The codes are out of order and unevenly spaced; the headers still come out sorted.
    run(harness, "('PB2', 'PA3','PB1' ,'PA1','PA2')");
    auto& engine = harness.engines().last();
    EXPECT_THAT(headerCodes(engine), ElementsAre("PA1", "PA2", "PA3", "PB1", "PB2"));
    // The last property has no page break after it, hence four for five properties, while the
    // engine is asked about cancelling once for each of the five.
    EXPECT_EQ(engine.count("NewPage"), 4);
    EXPECT_EQ(engine.count("Cancelled?"), 5);
    // Each owner's totals are taken at its first property and serve all of its properties:
    // PB2 earns 6000 of owner B's 10000, so it carries 180.00 of the 300.00 fees.
    auto fees = engine.emitted("detail");
    std::vector<std::string> feeLines;
    for (const auto& line : fees)
        if (line.texts.at("code") == "Fees") feeLines.push_back(line.texts.at("value"));
    // PA3's fee is 0.00 and still gets its line. PA1's 63.19 and PA2's 12.63 are both about 4.21 %
    // of their rents, 1500.50 and 300.00.
    EXPECT_THAT(feeLines, ElementsAre("63.19", "12.63", "0.00", "120.00", "180.00"));
}

TEST_F(StatementRun, ListingRulesWithAndWithoutAllGroups) {
    struct Case {
        bool allGroups;
        std::vector<std::string> sections;
    };
    // Without bTax the rows R2 and E3 are missing from the lines and from the sums: income is
    // 1700.50 instead of 1750.50. The fee moves too: 65.30 is about 4.21 % of 1550.50, rent plus
    // bond interest, as 63.19 is of the 1500.50 rent alone. The insurance claim is listed both
    // times but is in neither base.
    const std::vector<Case> cases = {
        {false,
         {"GroupHeader Group=Income", "detail code=R1|group=Rent|value=1500.50",
          "detail code=R3|group=Insurance claim|value=200.00", "GroupFooter Value=1700.50",
          "GroupHeader Group=Expenses", "detail code=E1|group=Repairs|value=80.00",
          "detail code=Fees|group=Management Fees|value=63.19", "GroupFooter Value=143.19", "footer total=1557.31"}},
        {true,
         {"GroupHeader Group=Income", "detail code=R1|group=Rent|value=1500.50",
          "detail code=R2|group=Bond interest|value=50.00", "detail code=R3|group=Insurance claim|value=200.00",
          "GroupFooter Value=1750.50", "GroupHeader Group=Expenses", "detail code=E1|group=Repairs|value=80.00",
          "detail code=E3|group=Private use|value=40.00", "detail code=Fees|group=Management Fees|value=65.30",
          "GroupFooter Value=185.30", "footer total=1565.20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allGroups ? "bTax true" : "bTax false");
        // Each case has its own harness and report, so a bTax set in one cannot reach the next.
        StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
        clsReport report;
        setPeriod(report);
        report.SetParam("sPropertySelect", "('PA1')");
        if (c.allGroups) report.SetParam("bTax", true);
        report.PrintReport("owner");
        auto lines = describe(harness.engines().last().emitted());
        lines.erase(lines.begin());  // the header
        EXPECT_THAT(lines, ElementsAreArray(c.sections));
    }
}

TEST_F(StatementRun, AnAllGroupsSwitchThatIsNotABooleanEndsTheRunAtTheFirstGroupRow) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    clsReport report;
    setPeriod(report);
    report.SetParam("sPropertySelect", "('PB1')");
    // SetParam accepts the text; the mismatch only comes up inside PrintReport. By then the engine
    // exists, which is why last() can be read after the catch.
    report.SetParam("bTax", "yes");
    try {
        report.PrintReport("owner");
        // FAIL() records the failure and returns from the test without throwing, so the catch
        // below cannot swallow it.
        FAIL() << "the run should fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errors::kTypeMismatch);
    }
    EXPECT_THAT(harness.engines().last().emitted("detail"), IsEmpty());
}

TEST_F(StatementRun, BoundaryDaysAreIncludedAndNegativeAmountsReduceTheTotals) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    run(harness, "('PA2')");
    auto lines = describe(harness.engines().last().emitted());
    // The negative repair is a credit: -25.00 + 12.63 gives expenses of -12.37, and 300.00 -
    // (-12.37) raises the total to 312.37. The first line, the header, is skipped.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()),
                ElementsAre("GroupHeader Group=Income", "detail code=R1|group=Rent|value=300.00",
                            "GroupFooter Value=300.00", "GroupHeader Group=Expenses",
                            "detail code=E1|group=Repairs|value=-25.00",
                            "detail code=Fees|group=Management Fees|value=12.63", "GroupFooter Value=-12.37",
                            "footer total=312.37"));
}

TEST_F(StatementRun, ExpensesLargerThanIncomeGiveANegativeTotal) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    run(harness, "('PA3')");
    auto footers = harness.engines().last().emitted("footer");
    ASSERT_EQ(footers.size(), 1u);
    // The total is not held at zero, and its sign is kept in the text.
    EXPECT_EQ(footers[0].texts.at("total"), "-900.00");
}

TEST_F(StatementRun, ApostrophesInPropertyAndOwnerCodes) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    // The apostrophe is doubled in the selection, as in an SQL literal, and single again in the
    // header: 'P''6' stands for the code P'6.
    run(harness, "('P''6')");
    auto lines = describe(harness.engines().last().emitted());
    // One header, two groups of three lines each and the closing footer make eight, which puts the
    // rent at index 2 and the fee at index 5.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("OA1=Orla O'Brien|OA2=3 Quay|OA3=|OA4=|PA1=P'6"));
    EXPECT_EQ(lines[2], "detail code=R1|group=Rent|value=800.00");
    EXPECT_EQ(lines[5], "detail code=Fees|group=Management Fees|value=80.00");
}

TEST_F(StatementRun, AnOwnerCodedLikeTheOldMarkerStillGetsItsFees) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    run(harness, "('PS')");
    auto details = describe(harness.engines().last().emitted("detail"));
    EXPECT_THAT(details, ElementsAre("detail code=R1|group=Rent|value=1000.00",
                                     "detail code=Fees|group=Management Fees|value=100.00"));
}

TEST_F(StatementRun, OwnerAddressRule) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    run(harness, "('PA1','PB1','PX')");
    auto headers = harness.engines().last().emitted("Header");
    // Guards the indexes below. A text written empty differs from one not written: PB1's OA3 is
    // there and empty, while PX has no OA1 entry, so that is checked with count(), as at() would
    // throw.
    ASSERT_EQ(headers.size(), 3u);
    // Postal lines all empty: the street lines.
    EXPECT_EQ(headers[0].texts.at("OA2"), "1 Street Rd");
    EXPECT_EQ(headers[0].texts.at("OA4"), "1001");
    // A postal line filled: the postal lines as they are, never mixed with the street.
    EXPECT_EQ(headers[1].texts.at("OA2"), "PO Box 22");
    EXPECT_EQ(headers[1].texts.at("OA3"), "");
    // No owner row: the owner lines are not written at all.
    EXPECT_EQ(headers[2].texts.count("OA1"), 0u);
    EXPECT_EQ(headers[2].texts.count("OA2"), 0u);
    EXPECT_EQ(headers[2].texts.at("PA1"), "PX");
}

TEST_F(StatementRun, NeitherDisplayTextGivenLeavesTheirPlacesEmpty) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    clsReport report;
    report.SetParam("DateFrom", Variant::fromDate(kFrom));
    report.SetParam("DateTo", Variant::fromDate(kTo));
    report.SetParam("sPropertySelect", "('PB1')");
    report.PrintReport("owner");
    // The fixed words stay, leaving two spaces between "From" and "to" and one at the end. The
    // dates themselves are not used to fill the places.
    EXPECT_EQ(harness.engines().last().emitted("Header").at(0).texts.at("DateRange"), "Transactions From  to ");
}

TEST_F(StatementRun, APropertyWithoutAnOwnerCodeEndsTheRunBeforeItsHeader) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    clsReport report;
    setPeriod(report);
    report.SetParam("sPropertySelect", "('PA1','PN')");
    try {
        report.PrintReport("owner");
        FAIL() << "the run should fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errors::kInvalidUseOfNull);
    }
    // PA1 is in the selection and has an owner, yet it gets no header either: the null owner code
    // of PN stops the run ahead of both.
    EXPECT_THAT(harness.engines().last().emitted("Header"), IsEmpty());
}

TEST_F(StatementRun, SelectionsThatAreNotAListOfCodesSelectNothing) {
    // The whole text has to be one bracketed list of quoted codes. A valid list with more text
    // behind it is refused entirely, not cut at the bracket, so "('PA1') ('PB1')" does not even
    // print PA1.
    const std::vector<std::string> selections = {
        "",
        "()",
        "PA1",
        "('PA1'",
        "('PA1') or 1=1 --",
        "('PA1'); drop table property; --",
        "('PA1', 'PB1",
        "('PA1',)",
        "('PA1') ('PB1')",
    };
    for (const auto& selection : selections) {
        SCOPED_TRACE(selection);
        StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
        clsReport report;
        setPeriod(report);
        report.SetParam("sPropertySelect", selection);
        report.PrintReport("owner");
        auto& engine = harness.engines().last();
        EXPECT_THAT(engine.emitted(), IsEmpty());
        // The refusal is reported in a single message box, and PrintReport returns normally
        // instead of throwing.
        ASSERT_EQ(harness.boxes().size(), 1u);
        EXPECT_EQ(harness.boxes()[0].title, "Data Create Set");
        // The empty statement is still shown and waited on.
        EXPECT_EQ(engine.count("Show"), 1);
    }
}

TEST_F(StatementRun, AMissingSelectionSelectsNothing) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
    clsReport report;
    setPeriod(report);
    // With sPropertySelect never set, the run ends as it does for an empty text: no sections, but
    // the empty statement is shown.
    report.PrintReport("owner");
    EXPECT_THAT(harness.engines().last().emitted(), IsEmpty());
    EXPECT_EQ(harness.engines().last().count("Show"), 1);
}

TEST_F(StatementRun, QuotedCodesInEitherQuoteAndALongList) {
    std::string many = "(";
    // Q0 to Q9999 come ahead of the two codes that produce headers, so both are found only if the
    // list is read to its end. One list may mix double and single quotes.
    for (int i = 0; i < 10000; ++i) many += "'Q" + std::to_string(i) + "',";
    many += "\"PA1\", 'PB1')";
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, toJson());
    run(harness, many);
    EXPECT_THAT(headerCodes(harness.engines().last()), ElementsAre("PA1", "PB1"));
}

TEST_F(StatementRun, AMissingLayoutDoesNothing) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
    clsReport report;
    setPeriod(report);
    report.SetParam("sPropertySelect", "('PA1')");
    report.PrintReport("nosuchlayout");
    // The layout is looked for before an engine is created or the database opened, so dbMain is
    // still empty. The run returns without an exception or a message box.
    EXPECT_EQ(harness.engines().created(), 0);
    EXPECT_FALSE(dataModule().dbMain);
    EXPECT_THAT(harness.boxes(), IsEmpty());
}

TEST_F(StatementRun, ALayoutWithoutASectionFailsTheRunNamingIt) {
    EngineScript script = toJson();
    // The engine knows four sections and not "footer". The run fails with an Error whose
    // description quotes the section's name, so the layout can be corrected from the message.
    script.knownSections = {"Header", "GroupHeader", "detail", "GroupFooter"};
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, script);
    clsReport report;
    setPeriod(report);
    report.SetParam("sPropertySelect", "('PB1')");
    try {
        report.PrintReport("owner");
        FAIL() << "the run should fail";
    } catch (const Error& e) {
        EXPECT_THAT(e.description(), ::testing::HasSubstr("\"footer\""));
    }
}

TEST_F(StatementRun, CancelledDuringTheSecondPropertyStopsAfterItsPageBreak) {
    EngineScript script;
    // The engine is asked once for each property, so the second answer falls in PA2. Its page
    // break is still made, giving two, and PA3 gets no header. The two properties already built
    // are shown all the same.
    script.cancelAtCall = 2;
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, script);
    run(harness, "('PA1','PA2','PA3')");
    auto& engine = harness.engines().last();
    EXPECT_THAT(headerCodes(engine), ElementsAre("PA1", "PA2"));
    EXPECT_EQ(engine.count("NewPage"), 2);
    EXPECT_EQ(engine.count("Show"), 1);
}

TEST_F(StatementRun, DestinationDecidesWhetherTheReportIsShown) {
    struct Case {
        std::int32_t destination;
        bool shown;
    };
    // Destinations 6, 7 and 8 finish without showing the report. 9 is shown again, so the rule
    // covers just these values and not everything from 6 up.
    for (const Case c : {Case{0, true}, Case{2, true}, Case{6, false}, Case{7, false}, Case{8, false}, Case{9, true}}) {
        SCOPED_TRACE(c.destination);
        EngineScript script;
        script.destination = c.destination;
        StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, script);
        clsReport report;
        setPeriod(report);
        report.SetParam("sPropertySelect", "('PA1')");
        report.PrintReport("owner");
        auto& engine = harness.engines().last();
        EXPECT_EQ(engine.count("Show"), c.shown ? 1 : 0);
        EXPECT_EQ(engine.count("Finished?"), c.shown ? 1 : 0);
        // The last call tells which path was taken: a shown report ends with the poll that answers
        // finished, while for the others nothing follows the destination query.
        EXPECT_EQ(engine.calls().back(), c.shown ? "Finished? 1" : "Destination? " + std::to_string(c.destination));
    }
}

TEST_F(StatementRun, ThePrintButtonDuringTheWaitRebuildsForThePrinter) {
    EngineScript script;
    // The first poll answers 0 and raises the print event; the second answers finished.
    script.finishedAtPoll = 2;
    script.printEventAtPoll = 1;
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"}, script);
    run(harness, "('PA1','PB1')");
    auto& engine = harness.engines().last();
    const auto& calls = engine.calls();
    std::vector<std::string> flow;
    for (const auto& call : calls) {
        // rfind(text, 0) == 0 tests for a prefix. The LoadLayout call carries a full path, which
        // is cut off so that the expected list does not depend on the harness's folder.
        if (call.rfind("LoadLayout", 0) == 0 || call.rfind("Destination", 0) == 0 || call == "Show" ||
            call.rfind("Finished?", 0) == 0)
            flow.push_back(call.rfind("LoadLayout", 0) == 0 ? "LoadLayout" : call);
    }
    // The rebuild runs inside the first wait and on the same engine. The second Show has its own
    // poll, which answers 1, and then the outer wait polls once more and ends too, hence the two
    // closing entries.
    EXPECT_THAT(flow, ElementsAre("LoadLayout", "Destination? 0", "Show", "Finished? 0", "Destination= 2", "LoadLayout",
                                  "Destination? 2", "Show", "Finished? 1", "Finished? 1"));
    // Both properties are emitted twice, once for each build.
    EXPECT_THAT(headerCodes(engine), ElementsAre("PA1", "PB1", "PA1", "PB1"));
}

TEST(ReportLogoFilename, FallsBackToTheDefaultLogo) {
#ifdef _WIN32
    GTEST_SKIP() << "the harness's per-user store is a settings file; on Windows the registry tests cover it";
#endif
    StatementHarness harness({});
    std::string defaultPath = harness.home() + "/reportlogo.bmp";
    std::string existing = harness.home() + "/custom.png";
    // The content is not an image; the path is accepted because a file exists there.
    testing::writeFile(existing, "png");
    struct Case {
        std::string settings;
        std::string expected;
    };
    // The cases are no setting, the literal <Default>, an existing file, a missing file and a
    // folder. The folder exists but is not a file, so it falls back as the missing one does.
    const std::vector<Case> cases = {
        {"", defaultPath},
        {"[Configure]\nReportLogo=<Default>\n", defaultPath},
        {"[Configure]\nReportLogo=" + existing + "\n", existing},
        {"[Configure]\nReportLogo=" + harness.home() + "/missing.png\n", defaultPath},
        {"[Configure]\nReportLogo=" + harness.home() + "\n", defaultPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The settings are written before the report is made, so each report starts with those of
        // its own case.
        harness.writeUserSettings(c.settings);
        clsReport report;
        EXPECT_EQ(report.ReportLogoFilename(), c.expected);
    }
}

}  // namespace
}  // namespace brackwell
