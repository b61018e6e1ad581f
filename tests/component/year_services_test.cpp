/*
 * Asks a clsReport for YearStartDate and YearDepn, first on a fresh object and then after
 * PrintReport has run, and compares both the figures and the message boxes shown. askBoth puts the
 * same questions each time and cuts the growing list of boxes into one part per call. The RunCase
 * rows pair the setup scripts with what must then come back. A failing read is expected as a box
 * plus a figure, not as an exception.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "component/clsReport.h"
#include "core/ole_date.h"
#include "platform/message_box.h"
#include "support/statement_harness.h"

namespace brackwell::testing {
namespace {

// Put into nDepn before YearDepn runs, so that a call which leaves its output alone shows up: no
// case expects this figure.
constexpr double kUnchanged = -4242.125;

struct Values {
    double start;
    double nOpening;
    double nDepn;
};

struct Asked {
    Values values;
    std::vector<ShownBox> startBoxes;
    std::vector<ShownBox> depnBoxes;
};

// YearStartDate for 15 June 2005 and YearDepn for an asset bought 15 June 2004 (10000,
// "SL" at 10 %, year 2005), with the boxes each added to `boxes`.
Asked askBoth(clsReport& report, const std::vector<ShownBox>& boxes) {
    Asked a{};
    // The list may already hold boxes, so its size before each call marks where that call's own
    // boxes start.
    std::size_t before = boxes.size();
    double date = ole::fromCivil(2005, 6, 15);
    a.values.start = report.YearStartDate(date);
    EXPECT_EQ(date, ole::fromCivil(2005, 6, 15));
    a.startBoxes.assign(boxes.begin() + static_cast<std::ptrdiff_t>(before), boxes.end());
    before = boxes.size();
    a.values.nOpening = 10000;
    a.values.nDepn = kUnchanged;
    report.YearDepn(ole::fromCivil(2004, 6, 15), a.values.nOpening, 2005, 10, "SL", a.values.nDepn);
    a.depnBoxes.assign(boxes.begin() + static_cast<std::ptrdiff_t>(before), boxes.end());
    return a;
}

std::vector<ShownBox> repeated(const std::string& title, const std::string& text, int times) {
    return std::vector<ShownBox>(static_cast<std::size_t>(times), ShownBox{title, text});
}

void expectBoxes(const std::vector<ShownBox>& actual, const std::vector<ShownBox>& expected) {
    // A size mismatch leaves this function at once, which keeps the index below within both lists.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].title, expected[i].title) << i;
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
    }
}

TEST(YearServices, BeforeAnyStatementEveryReadFails) {
    std::vector<ShownBox> boxes;
    platform::setMessageBoxHandler(
        [&](const std::string& title, const std::string& text) { boxes.push_back({title, text}); });
    clsReport report;
    Asked a = askBoth(report, boxes);
    // The handler writes into the local `boxes`, so it is removed before that list goes out of
    // scope.
    platform::setMessageBoxHandler(nullptr);

    const std::string notSet = "91 - Object variable or With block variable not set";
    EXPECT_EQ(a.values.start, 0);
    expectBoxes(a.startBoxes, repeated("General - YearStartDate", notSet, 1));
    // Three failing reads; the first year (2004) then counts 0 months, so year 2005 is a
    // full year of the unchanged cost.
    expectBoxes(a.depnBoxes, repeated("General - YearDepn", notSet, 3));
    EXPECT_EQ(a.values.nOpening, 10000);
    // 10000 at 10 % is 1000 a year. A twelfth of that as a single is 83.33333587646484, and twelve
    // of those give this figure rather than 1000.
    EXPECT_EQ(a.values.nDepn, 1000.0000305175781);
}

struct RunCase {
    const char* name;
    std::vector<std::string> scripts;
    std::vector<ShownBox> startBoxes;
    std::vector<ShownBox> depnBoxes;
    Values values;
};

TEST(YearServices, AfterAStatementTheOptionsRowDecides) {
    // With a March year end, June 2004 to March 2005 is 10 months, and 10 times 83.33333587646484
    // is 833.3333587646484. An empty box list means that the call must show nothing.
    const std::vector<RunCase> cases = {
        {"year end March", {"options_march_year_end.sql"}, {}, {}, {ole::fromCivil(2005, 4, 1), 10000, 833.3333587646484}},
        {"empty year-end month",
         {"options_empty_year_end.sql"},
         repeated("General - YearStartDate", "94 - Invalid use of Null", 1),
         repeated("General - YearDepn", "94 - Invalid use of Null", 1),
         // The first year is 2005 with 0 months.
         {0, 10000, 0}},
        {"no options row",
         {},
         repeated("General - YearStartDate", "3021 - No current record.", 1),
         repeated("General - YearDepn", "3021 - No current record.", 3),
         {0, 10000, 1000.0000305175781}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineScript script;
        script.destination = destination::kTextFile;
        StatementHarness harness(c.scripts, script);
        clsReport report;
        report.SetParam("sPropertySelect", Variant("('NONE')"));
        report.PrintReport("owner");
        ASSERT_EQ(harness.engines().created(), 1);

        // Boxes that PrintReport itself may have shown lie before askBoth's first mark, so they
        // are not compared here.
        Asked a = askBoth(report, harness.boxes());
        EXPECT_EQ(a.values.start, c.values.start);
        EXPECT_EQ(a.values.nOpening, c.values.nOpening);
        EXPECT_EQ(a.values.nDepn, c.values.nDepn);
        expectBoxes(a.startBoxes, c.startBoxes);
        expectBoxes(a.depnBoxes, c.depnBoxes);
    }
}

}  // namespace
}  // namespace brackwell::testing
