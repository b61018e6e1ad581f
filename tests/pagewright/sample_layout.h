#pragma once
// A small layout for the engine's tests: a 100 x 60 mm page with a page header and a
// "Page N of M" footer around a 40 mm body band, and three body sections.

#include <memory>
#include <string>

#include "pagewright/engine.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "support/temp_dir.h"

namespace pagewright::testing {

inline constexpr const char* kSampleLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<layout page-width="100" page-height="60" margin-top="5" margin-right="5" margin-bottom="5" margin-left="10">
  <font name="default" family="DejaVu Sans" size="9"/>
  <font name="bold" size="9" bold="true"/>
  <section name="Top" role="page-header" height="5">
    <text x="0" y="0" width="85" height="4">Statement of {date}</text>
  </section>
  <section name="Bottom" role="page-footer" height="5">
    <text x="0" y="1" width="85" height="4" align="right">Page {page} of {pages}</text>
  </section>
  <section name="Head" height="10">
    <text name="Title" x="0" y="0" width="85" height="5" font="bold">Untitled</text>
    <picture name="logo" x="70" y="0" width="15" height="8"/>
  </section>
  <section name="Line" height="5">
    <text name="code" x="0" y="0" width="20" height="5"/>
    <text name="value" x="55" y="0" width="30" height="5" align="right">0.00</text>
  </section>
  <section name="Total" height="6">
    <line x1="55" y1="0.5" x2="85" y2="0.5"/>
    <text x="0" y="1" width="40" height="5" font="bold">Total</text>
    <text name="total" x="55" y="1" width="30" height="5" align="right"/>
  </section>
</layout>
)";

// 14 March 2025, the print date the tests' "{date}" shows.
inline constexpr double kPrintDate = 45730;

// Fixes the clock and the locale for the life of a test.
class FixedMoment {
public:
    FixedMoment() {
        brackwell::platform::setClock(std::make_shared<brackwell::platform::FixedClock>(kPrintDate));
        brackwell::platform::setLocale(brackwell::platform::Locale{});
    }
    ~FixedMoment() {
        brackwell::platform::setClock(nullptr);
        brackwell::platform::setLocale(std::nullopt);
    }
    FixedMoment(const FixedMoment&) = delete;
    FixedMoment& operator=(const FixedMoment&) = delete;
};

// The sample layout written into a temporary folder.
inline std::string writeSampleLayout(const brackwell::testing::TempDir& dir, const std::string& text = kSampleLayout) {
    std::string path = dir.file("sample.rdn");
    brackwell::testing::writeFile(path, text);
    return path;
}

// A copy of the sample layout named for a print job: jobs are titled after the layout file.
inline std::string writeLayoutTitled(const brackwell::testing::TempDir& dir, const std::string& title) {
    std::string path = dir.file(title + ".rdn");
    brackwell::testing::writeFile(path, kSampleLayout);
    return path;
}

// Loads the layout and emits three pages of it: the head "Owner A" and the lines L1 to L20
// with the values 10.00 to 200.00.
inline void buildThreePages(Engine& engine, const std::string& layout) {
    engine.LoadLayout(layout);
    engine.Section("Head").Control("Title").Text("Owner A");
    engine.PrintSection("Head");
    for (int i = 1; i <= 20; ++i) {
        brackwell::ReportSection& line = engine.Section("Line");
        line.Control("code").Text("L" + std::to_string(i));
        line.Control("value").Text(std::to_string(i * 10) + ".00");
        engine.PrintSection("Line");
    }
}

// The shipped owner statement layout.
inline const std::string kOwnerLayout = BRACKWELL_SOURCE_DIR "/layouts/owner.rdn";

// A two-page owner statement in the shipped layout, its logo included: a period, both
// addresses, 40 lines of income with amounts of several widths, one shortened description,
// a group total and a negative net total. Every system draws it, so that their drawings
// can be compared.
inline void buildOwnerStatement(Engine& engine) {
    engine.LoadLayout(kOwnerLayout);
    brackwell::ReportSection& header = engine.Section("Header");
    header.Control("DateRange").Text("Transactions From 1 April 2004 to 31 March 2005");
    header.Control("reportlogo").Text(BRACKWELL_SOURCE_DIR "/layouts/reportlogo.bmp");
    const char* owner[] = {"Harwood Holdings Ltd", "14 Quay Street", "Port Alden", "AL4 2QT"};
    const char* property[] = {"HW01", "3 Tannery Lane", "Brackwell", "BW2 9RD"};
    for (int i = 0; i < 4; ++i) {
        header.Control("OA" + std::to_string(i + 1)).Text(owner[i]);
        header.Control("PA" + std::to_string(i + 1)).Text(property[i]);
    }
    engine.PrintSection("Header");
    engine.Section("GroupHeader").Control("Group").Text("Income");
    engine.PrintSection("GroupHeader");
    for (int i = 0; i < 40; ++i) {
        brackwell::ReportSection& detail = engine.Section("detail");
        detail.Control("code").Text(std::to_string(4100 + i));
        detail.Control("group").Text(i == 7 ? "Reimbursement of water rates, drainage and the common-area cleaning contract"
                                            : i % 3 ? "Rent received" : "Water rates");
        detail.Control("value").Text(i % 4 == 0 ? "1,234,567.89" : i % 4 == 1 ? "7.00" : i % 4 == 2 ? "-12.30" : "450.05");
        engine.PrintSection("detail");
    }
    engine.Section("GroupFooter").Control("Value").Text("12,358,958.40");
    engine.PrintSection("GroupFooter");
    engine.Section("footer").Control("total").Text("-1,045.77");
    engine.PrintSection("footer");
}

}  // namespace pagewright::testing
