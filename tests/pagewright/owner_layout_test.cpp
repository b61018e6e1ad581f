// The shipped owner statement layout: every section and control the statement fills is
// there, the owner's address lies in the window of a DL envelope, the page footer
// numbers the pages, and a page the statement overflows onto names the property it continues.

#include <gtest/gtest.h>

#include <regex>

#include "pagewright/engine.h"
#include "pagewright/layout.h"
#include "pagewright/text_renderer.h"
#include "sample_layout.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using testing::kOwnerLayout;

TEST(OwnerLayout, HasEverySectionAndControlTheStatementFills) {
    const std::pair<const char*, std::vector<const char*>> filled[] = {
        {"Header", {"DateRange", "PA1", "PA2", "PA3", "PA4", "OA1", "OA2", "OA3", "OA4", "reportlogo"}},
        {"GroupHeader", {"Group"}},
        {"detail", {"code", "group", "value"}},
        {"GroupFooter", {"Value"}},
        {"footer", {"total"}},
    };
    Engine engine(brackwell::EngineOptions{});
    engine.LoadLayout(kOwnerLayout);
    for (const auto& [section, controls] : filled) {
        for (const char* control : controls) {
            EXPECT_NO_THROW(engine.Section(section).Control(control).Text("x")) << section << "." << control;
        }
    }
}

// A host that gives no title (the COM engine's) gets the statement and its period.
TEST(OwnerLayout, TitlesTheStatementWithItsPeriod) {
    testing::FixedMoment moment;
    Engine engine(brackwell::EngineOptions{destination::kMemory, "", ""});
    engine.LoadLayout(kOwnerLayout);
    EXPECT_EQ(engine.title(), "Owner statement");
    testing::buildOwnerStatement(engine);
    EXPECT_EQ(engine.title(), "Owner statement, 1 April 2004 to 31 March 2005");
}

TEST(OwnerLayout, OwnerAddressSitsInTheEnvelopeWindow) {
    Layout layout = loadLayout(kOwnerLayout);
    const LayoutSection* header = layout.find("Header");
    ASSERT_NE(header, nullptr);
    // Every property starts a page with its header, so the header opens the body band.
    const double top = layout.bodyTopMm();
    int found = 0;
    for (const auto& element : header->elements) {
        const auto* text = std::get_if<TextControl>(&element);
        if (!text || text->name.size() != 3 || text->name.rfind("OA", 0) != 0) continue;
        ++found;
        const Box& box = text->item.box;
        // A DL window: 20 mm from the left, 45 to 50 mm from the top, 90 x 45 mm.
        EXPECT_GE(layout.margins.left + box.x, 20) << text->name;
        EXPECT_LE(layout.margins.left + box.x + box.width, 110) << text->name;
        EXPECT_GE(top + box.y, 50) << text->name;
        EXPECT_LE(top + box.y + box.height, 90) << text->name;
    }
    EXPECT_EQ(found, 4);
}

TEST(OwnerLayout, AStatementOverflowsWithNumberedPagesAContinuationBandAndOneAmountColumn) {
    testing::FixedMoment moment;
    Engine engine(brackwell::EngineOptions{});
    engine.LoadLayout(kOwnerLayout);
    engine.Section("Header").Control("DateRange").Text("Transactions From 1 April 2004 to 31 March 2005");
    engine.Section("Header").Control("PA1").Text("HW01");
    engine.PrintSection("Header");
    engine.Section("GroupHeader").Control("Group").Text("Income");
    engine.PrintSection("GroupHeader");
    for (int i = 0; i < 60; ++i) {
        brackwell::ReportSection& detail = engine.Section("detail");
        detail.Control("code").Text(std::to_string(100 + i));
        detail.Control("group").Text("Rent");
        detail.Control("value").Text(i % 2 ? "1234.56" : "7.00");
        engine.PrintSection("detail");
    }
    engine.Section("GroupFooter").Control("Value").Text("37243.80");
    engine.PrintSection("GroupFooter");
    engine.Section("footer").Control("total").Text("-37243.80");
    engine.PrintSection("footer");

    std::vector<std::string> pages = renderTextPages(engine.document());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Printed 14 March 2025"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Page 1 of 2"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Page 2 of 2"), std::string::npos) << pages[1];
    // The overflow page says whose lines go on, above the column headings.
    EXPECT_EQ(pages[0].find("(continued)"), std::string::npos) << pages[0];
    const std::size_t band = pages[1].find("HW01 (continued)");
    ASSERT_NE(band, std::string::npos) << pages[1];
    EXPECT_LT(band, pages[1].find("Account"));
    EXPECT_LT(pages[1].find("Amount"), pages[1].find("Rent"));
    // Amounts, totals included, end in the same column.
    const std::regex amount(R"(\d\.\d\d$)");
    std::size_t column = std::string::npos;
    for (const std::string& page : pages) {
        std::size_t start = 0;
        for (std::size_t end; (end = page.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = page.substr(start, end - start);
            if (!std::regex_search(line, amount)) continue;
            if (column == std::string::npos) column = line.size();
            EXPECT_EQ(line.size(), column) << line;
        }
    }
    EXPECT_NE(column, std::string::npos);
}

}  // namespace
}  // namespace pagewright
