// The engine as the component drives it: sections filled by name and emitted, laid out on
// pages, and written as text and JSON exports; the errors of unknown names, missing
// layouts and unwritable outputs; the export written atomically when the engine goes.

#include "pagewright/engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "core/error.h"
#include "pagewright/errors.h"
#include "pagewright/text_renderer.h"
#include "sample_layout.h"
#include "support/error_of.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using brackwell::EngineOptions;
using brackwell::testing::readFile;
using brackwell::testing::TempDir;
using testing::FixedMoment;
using testing::writeSampleLayout;
namespace codes = brackwell::destination;
namespace fs = std::filesystem;

// Each of the three helpers fills the controls first and calls PrintSection last, because emission
// takes the texts as they stand and then sets the controls back to their defaults. The logo
// control of Head is left unset here, which is why the exact JSON checks show it as an empty
// string.
void head(Engine& engine, const std::string& title) {
    engine.Section("Head").Control("Title").Text(title);
    // The name is read back from the section here, while total passes it as a literal, so the
    // tests also show that Name returns a key that PrintSection accepts.
    engine.PrintSection(engine.Section("Head").Name());
}

void line(Engine& engine, const std::string& code, const std::string& value) {
    // This has to be a reference: the texts must land in the engine's own section, since
    // PrintSection is given no more than a name and looks the section up again.
    brackwell::ReportSection& section = engine.Section("Line");
    section.Control("code").Text(code);
    section.Control("value").Text(value);
    engine.PrintSection(section.Name());
}

void total(Engine& engine, const std::string& value) {
    engine.Section("Total").Control("total").Text(value);
    engine.PrintSection("Total");
}

// Gives bare file names, without going into subfolders. A set makes comparisons independent of the
// order in which the directory is read, and comparing the whole set also catches a temporary or
// probe file left beside the export.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class EngineTest : public ::testing::Test {
protected:
    // An engine with the sample layout loaded, writing `destination` to out.<extension>.
    std::unique_ptr<Engine> loaded(std::int32_t destination = codes::kJsonFile, const std::string& output = "") {
        // An empty `output` stands for `out`, so a test that needs an engine with a truly empty
        // path has to construct the Engine itself.
        auto engine = std::make_unique<Engine>(EngineOptions{destination, output.empty() ? out : output, ""});
        // The layout file is read at this point, so a test that changes the sample must rewrite
        // the file before it calls loaded or exported.
        engine->LoadLayout(layout);
        return engine;
    }

    // The JSON export of what `fill` emits, as the file holds it once the engine is gone.
    template <typename Fill>
    std::string exported(Fill&& fill) {
        {
            // The inner block ends the engine before the file is read, as it is the engine's
            // destructor that writes the export here. Whatever a test wants from the live engine,
            // such as its document, has to be taken inside `fill`.
            auto engine = loaded();
            fill(*engine);
        }
        return readFile(out);
    }

    // Pins the date that the layout prints, so that expected texts can hold "14 March 2025"
    // whatever the day of the run.
    FixedMoment moment;
    // Members are initialised in the order they are declared, and `layout` and `out` are both
    // built from `dir`, so `dir` must stay above them.
    TempDir dir;
    std::string layout = writeSampleLayout(dir);
    std::string out = dir.file("out.json");
};

TEST_F(EngineTest, RendersTextExactly) {
    auto engine = loaded();
    head(*engine, "Owner A");
    line(*engine, "R1", "10.00");
    line(*engine, "R2", "20.00");
    total(*engine, "30.00");
    // The whole page is compared, blank rows included. Amounts, the rule over the total and the
    // page number all end on column 45: for R1 that is 5 columns of margin, 2 of code, 33 blanks
    // and 5 of value.
    EXPECT_EQ(renderText(engine->document()),
              "\n"
              "\n"
              "     Statement of 14 March 2025\n"
              "     Owner A\n"
              "\n"
              "     R1                                 10.00\n"
              "     R2                                 20.00\n"
              "                               --------------\n"
              "     Total                              30.00\n"
              "\n"
              "\n"
              "\n"
              "\n"
              "                                  Page 1 of 1\n");
}

// The code's box spans nine columns and the value's fourteen: what fits is kept, what
// does not is cut to the box with an ellipsis last, right-aligned values still end on
// the column's edge, and the JSON export keeps the texts as emitted.
TEST_F(EngineTest, TextsAreCutToTheirBoxesInTheTextButNotInTheJson) {
    struct Case {
        std::string code, value, row;
    };
    // The second case fills both boxes exactly, with 9 and 14 characters, and is kept whole. The
    // third is one character too long in each: 10 characters become 8 and an ellipsis, and 15
    // become 13 and an ellipsis, so the cut text still takes up 9 and 14 columns.
    const std::vector<Case> cases = {
        {"R1", "10.00", "     R1                                 10.00"},
        {"ABCDEFGHI", "12345678901.00", "     ABCDEFGHI                 12345678901.00"},
        {"ABCDEFGHIJ", "123456789012.00", "     ABCDEFGH\u2026                 123456789012.\u2026"},
        {"Extraordinarily long description", "1", "     Extraord\u2026                              1"},
    };
    std::string text;
    std::string json = exported([&](Engine& engine) {
        for (const Case& c : cases) line(engine, c.code, c.value);
        // The text is rendered inside the callback because the engine no longer exists once
        // exported returns. The same emitted sections thus feed both the text and the JSON checked
        // below.
        text = renderText(engine.document());
    });
    for (const Case& c : cases) {
        // The line breaks on both sides make this a match of a whole row, so trailing characters
        // or a shifted column fail it.
        EXPECT_NE(text.find("\n" + c.row + "\n"), std::string::npos) << c.row << " in\n" << text;
        EXPECT_NE(json.find("\"code\":\"" + c.code + "\",\"value\":\"" + c.value + "\""), std::string::npos) << json;
    }
}

TEST_F(EngineTest, ExportsJsonExactly) {
    std::string json = exported([](Engine& engine) {
        head(engine, "Owner A");
        line(engine, "R1", "10.00");
        total(engine, "10.00");
    });
    // Checks the bytes and not just the parsed value: no blanks between tokens, sections in order
    // of emission, and one line break at the end. The page's own header and footer are not listed.
    EXPECT_EQ(json,
              R"({"pages":[{"number":1,"sections":[)"
              R"({"name":"Head","controls":{"Title":"Owner A","logo":""}},)"
              R"({"name":"Line","controls":{"code":"R1","value":"10.00"}},)"
              R"({"name":"Total","controls":{"total":"10.00"}}]}]})"
              "\n");
}

// Texts are escaped as JSON and invalid UTF-8 becomes U+FFFD, as the JSON library itself
// writes them with its replacing error handler.
TEST_F(EngineTest, ExportsEveryTextAsAValidJsonString) {
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // "\x01" has to end before "345". The text with a null character is built with its length, 3 +
    // 1 + 6 = 10, as it would otherwise stop at the null.
    const std::vector<std::string> texts = {
        "plain", "", "quote \" and backslash \\ inside", "\b\f\n\r\t\x01\x1f\x7f", "O'Brien & Sons <b>",
        "caf\xC3\xA9 \xF0\x9D\x84\x9E \xE2\x82\xAC", "lone \x80 byte", "cut \xE2\x82", "overlong \xC0\x80",
        "surrogate \xED\xA0\x80 end", "\xF4\x90\x80\x80 beyond", "cut \xE2\x82 short", "\xF0\x9D\x84",
        "\xE0\x80\x80 overlong", "\xF5\x80 \xFF", std::string("nul\0inside", 10) + "\"\\",
        // Runs of plain text longer than eight bytes, a byte to escape at every place in eight.
        "0123456789abcdef\"123456789abcdef\\23456789abcdef\x01" "34567890abcdef\xC3\xA9" "456789abcdef\x7f",
        "01234567\"", "0123456\n8", "012345\\789", "01234\x1f" "6789", "0123\x80", "012\t456789", "01\"3456789",
        "0\\23456789abcdefghij"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // Each text gets an engine of its own, and its export replaces the one before at the same
        // path.
        const std::string json = exported([&](Engine& engine) { head(engine, text); });
        // The arguments ask for compact output (-1) with non-ASCII characters left as they are
        // (false). The replacing handler has to be named, since the library's default one throws
        // on invalid UTF-8.
        const std::string expected =
            nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        EXPECT_EQ(json, R"({"pages":[{"number":1,"sections":[{"name":"Head","controls":{"Title":)" + expected +
                            R"(,"logo":""}}]}]})" "\n");
    }
}

// Far more text than the engine keeps or writes in one piece, and one text longer than any
// of its pieces: every text comes back whole and in order.
TEST_F(EngineTest, LargeExportKeepsEveryTextWholeAndInOrder) {
    // A single text of 102,400 characters.
    const std::string longTitle(100 * 1024, 'x');
    const int lines = 5000;
    auto json = nlohmann::json::parse(exported([&](Engine& engine) {
        head(engine, longTitle);
        for (int i = 0; i < lines; ++i) line(engine, "R" + std::to_string(i), std::string(40, 'a' + i % 26));
    }));
    EXPECT_EQ(json["pages"][0]["sections"][0]["controls"]["Title"], longTitle);
    // Runs on across pages, so the codes must continue from one page to the next without a gap or
    // a repeat.
    int seen = 0;
    for (const auto& page : json["pages"]) {
        for (const auto& section : page["sections"]) {
            if (section["name"] != "Line") continue;
            // An ASSERT ends the test at the first mismatch; one lost line would otherwise fail
            // every line after it.
            ASSERT_EQ(section["controls"]["code"], "R" + std::to_string(seen));
            ASSERT_EQ(section["controls"]["value"], std::string(40, 'a' + seen % 26));
            ++seen;
        }
    }
    EXPECT_EQ(seen, lines);
}

TEST_F(EngineTest, OverflowStartsNewPagesAndCountsThem) {
    auto engine = loaded();
    // The 40 mm body holds the 10 mm head and six 5 mm lines, then eight lines a page.
    testing::buildThreePages(*engine, layout);
    // Writes the export while the engine stays alive, so that the file and the document can be
    // compared within one test.
    engine->flush();

    auto json = nlohmann::json::parse(readFile(out));
    ASSERT_EQ(json["pages"].size(), 3u);
    // Seven sections are the head and lines L1 to L6, 10 + 6 x 5 = 40 mm. The next line no longer
    // fits, so L7 opens page 2, which is full with eight lines.
    EXPECT_EQ(json["pages"][0]["sections"].size(), 7u);
    EXPECT_EQ(json["pages"][1]["sections"].size(), 8u);
    EXPECT_EQ(json["pages"][1]["sections"][0]["controls"]["code"], "L7");
    EXPECT_EQ(json["pages"][2]["sections"].size(), 6u);
    EXPECT_EQ(json["pages"][2]["number"], 3);

    std::vector<std::string> pages = renderTextPages(engine->document());
    ASSERT_EQ(pages.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const std::string& page = pages[static_cast<std::size_t>(n - 1)];
        // The total is known only when the last page exists, yet page 1 must show it as well. The
        // line break after "of 3" keeps a longer number such as 30 from matching.
        EXPECT_NE(page.find("Page " + std::to_string(n) + " of 3\n"), std::string::npos) << page;
        EXPECT_NE(page.find("Statement of 14 March 2025"), std::string::npos) << page;
    }
    // Pages are joined by a form feed between them, with none after the last.
    EXPECT_EQ(renderText(engine->document()), pages[0] + "\f" + pages[1] + "\f" + pages[2]);
}

TEST_F(EngineTest, NewPageNeverMakesBlankPages) {
    // Five calls cover the places where a blank page could arise: before anything is emitted,
    // twice in a row, and at the end with nothing to follow. Just the break between Head and Line
    // shows, which gives two pages.
    auto json = nlohmann::json::parse(exported([](Engine& engine) {
        engine.NewPage();
        engine.NewPage();
        head(engine, "A");
        engine.NewPage();
        engine.NewPage();
        line(engine, "R1", "1.00");
        engine.NewPage();
    }));
    ASSERT_EQ(json["pages"].size(), 2u);
    EXPECT_EQ(json["pages"][0]["sections"][0]["name"], "Head");
    EXPECT_EQ(json["pages"][1]["sections"][0]["name"], "Line");
    EXPECT_EQ(json["pages"][1]["sections"].size(), 1u);
}

TEST_F(EngineTest, SectionTallerThanThePageGetsAPageOfItsOwn) {
    std::string text = testing::kSampleLayout;
    // The 9 characters of "</layout>" are replaced by the new section followed by the closing tag
    // again. At 70 mm the section is taller than the whole 60 mm page, so no page break could make
    // it fit.
    text.replace(text.find("</layout>"), 9, R"(<section name="Tall" height="70"><text name="t" x="0" y="0" width="20" height="5"/></section></layout>)");
    writeSampleLayout(dir, text);
    auto json = nlohmann::json::parse(exported([](Engine& engine) {
        line(engine, "R1", "1.00");
        engine.PrintSection("Tall");
        line(engine, "R2", "2.00");
    }));
    // R1 is on page 1, Tall alone on page 2 and R2 on page 3: the tall section neither shares a
    // page with the line before it nor lets the next one join it, and it does not lead to endless
    // page breaks.
    ASSERT_EQ(json["pages"].size(), 3u);
    EXPECT_EQ(json["pages"][1]["sections"][0]["name"], "Tall");
}

TEST_F(EngineTest, ContinuationHeaderShowsOnOverflowPagesOnlyWithTheLastEmittedTexts) {
    std::string text = testing::kSampleLayout;
    // A replaced length of 0 makes this an insertion in front of Head. The two fields in the band
    // name a section and a control, and take the text that control was last emitted with.
    text.replace(text.find("  <section name=\"Head\""), 0,
                 R"(  <section name="More" role="page-header" pages="continuation" height="5">
    <text x="0" y="0" width="85" height="4">{Head.Title} (continued) after {Line.code}</text>
  </section>
)");
    writeSampleLayout(dir, text);
    auto engine = loaded();
    // Page 1: the head and six lines. Page 2 continues A. Page 3 is forced for B and page 4
    // continues it; the band takes 5 mm of the 40 mm body, so page 4 holds seven lines and
    // the fourteenth goes on page 5.
    head(*engine, "Owner A");
    for (int i = 1; i <= 10; ++i) line(*engine, "L" + std::to_string(i), "1.00");
    engine->NewPage();
    head(*engine, "Owner B");
    for (int i = 1; i <= 14; ++i) line(*engine, "M" + std::to_string(i), "1.00");
    engine->flush();

    std::vector<std::string> pages = renderTextPages(engine->document());
    ASSERT_EQ(pages.size(), 5u);
    // A null entry marks a page that must have no band: the first page and the one forced by
    // NewPage. The band is resolved when its page opens, before the line that caused the overflow
    // counts as emitted, so page 4 says M6 although its first line is M7.
    const char* bands[] = {nullptr, "Owner A (continued) after L6", nullptr, "Owner B (continued) after M6",
                           "Owner B (continued) after M13"};
    const char* firstLines[] = {"L1", "L7", "M1", "M7", "M14"};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1) + ":\n" + pages[i]);
        EXPECT_NE(pages[i].find("Statement of 14 March 2025"), std::string::npos);
        EXPECT_NE(pages[i].find(firstLines[i]), std::string::npos);
        if (!bands[i]) {
            EXPECT_EQ(pages[i].find("(continued)"), std::string::npos);
            continue;
        }
        std::size_t band = pages[i].find(bands[i]);
        ASSERT_NE(band, std::string::npos);
        // The band must stand above the page's first line. The search for that line cannot hit the
        // band itself, which names the line before: on page 5 the band says M13 and the line is
        // M14.
        EXPECT_LT(band, pages[i].find(firstLines[i]));
    }

    // The JSON lists what the component emitted, never the engine's band.
    auto json = nlohmann::json::parse(readFile(out));
    ASSERT_EQ(json["pages"].size(), 5u);
    // Page 1 holds the head and six lines, page 2 L7 to L10, page 3 the second head and six lines,
    // page 4 M7 to M13, and page 5 just M14.
    const std::size_t counts[] = {7, 4, 7, 7, 1};
    for (std::size_t i = 0; i < 5; ++i) {
        auto sections = json["pages"][i]["sections"];
        EXPECT_EQ(sections.size(), counts[i]) << "page " << i + 1;
        for (const auto& section : sections) EXPECT_NE(section["name"], "More");
    }
}

// A report of another layout joins after this one's pages with its own bands and margins,
// every page counted; what is emitted after it starts a page of this layout again. A
// layout of another page size cannot join.
TEST_F(EngineTest, AReportOfAnotherLayoutJoinsWithItsOwnBandsAndEveryPageIsCounted) {
    const std::string summaryLayout = dir.file("summary.rdn");
    brackwell::testing::writeFile(summaryLayout, R"(<?xml version="1.0" encoding="UTF-8"?>
<layout page-width="100" page-height="60" margin-top="5" margin-right="5" margin-bottom="5" margin-left="5">
  <section name="Foot" role="page-footer" height="5">
    <text x="0" y="1" width="90" height="4">Summary, page {page} of {pages}</text>
  </section>
  <section name="Sum" height="5">
    <text name="owner" x="0" y="0" width="90" height="5"/>
  </section>
</layout>
)");
    auto engine = loaded(codes::kTextFile, dir.file("out.txt"));
    head(*engine, "Owner A");
    line(*engine, "L1", "1.00");
    // The in-memory destination loads its layout without an output path, which a file destination
    // refuses.
    Engine summary(EngineOptions{destination::kMemory, "", ""});
    summary.LoadLayout(summaryLayout);
    summary.Section("Sum").Control("owner").Text("Owner A in all");
    summary.PrintSection("Sum");
    engine->append(summary);
    // The summary's page has room left, but it belongs to another layout, so this line opens page
    // 3.
    line(*engine, "L2", "2.00");
    EXPECT_EQ(engine->pageCount(), 3);

    const std::vector<std::string> pages = renderTextPages(engine->document());
    ASSERT_EQ(pages.size(), 3u);
    struct Expected {
        std::vector<std::string> shown, absent;
    } expected[] = {
        {{"Statement of 14 March 2025", "Owner A", "L1", "Page 1 of 3"}, {"Summary"}},
        {{"\n  Owner A in all\n", "Summary, page 2 of 3"}, {"Statement of", "L1", "Page 2"}},
        {{"Statement of 14 March 2025", "L2", "Page 3 of 3"}, {"Summary", "Owner A"}},
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1) + ":\n" + pages[i]);
        for (const std::string& text : expected[i].shown) EXPECT_NE(pages[i].find(text), std::string::npos) << text;
        for (const std::string& text : expected[i].absent) EXPECT_EQ(pages[i].find(text), std::string::npos) << text;
    }
    // The export is taken as a string from the engine, whose own destination here is a text file.
    // The joined page lists the summary's section under its own name and control.
    const auto json = nlohmann::json::parse(engine->json());
    EXPECT_EQ(json["pages"][1]["sections"],
              nlohmann::json::parse(R"([{"name":"Sum","controls":{"owner":"Owner A in all"}}])"));

    std::string text = readFile(summaryLayout);
    // The 16 characters of the width attribute are swapped for a width of 210 mm. The height stays
    // at 60 mm, so a difference in one dimension is enough to be refused.
    text.replace(text.find("page-width=\"100\""), 16, "page-width=\"210\"");
    const std::string wide = dir.file("wide.rdn");
    brackwell::testing::writeFile(wide, text);
    Engine landscape(EngineOptions{destination::kMemory, "", ""});
    landscape.LoadLayout(wide);
    std::optional<brackwell::Error> error = brackwell::testing::errorOf([&] { engine->append(landscape); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), errors::kInvalidCall);
    EXPECT_EQ(error->description(), "The report to append, of layout \"" + wide +
                                        "\", has pages of 210 x 60 mm, and layout \"" + layout +
                                        "\" pages of 100 x 60 mm; the pages of one document share one size");
    // The check comes before any page is taken over: a refused append leaves the report with the
    // three pages it had.
    EXPECT_EQ(engine->pageCount(), 3);
}

TEST_F(EngineTest, EmptyReportIsOnePageWithItsBands) {
    // Nothing is emitted, yet the document has one page. Its section list is empty because the
    // JSON leaves out the engine's own bands; the text below shows that the footer is printed all
    // the same.
    auto json = nlohmann::json::parse(exported([](Engine&) {}));
    EXPECT_EQ(json, nlohmann::json::parse(R"({"pages":[{"number":1,"sections":[]}]})"));
    auto engine = loaded();
    EXPECT_NE(renderText(engine->document()).find("Page 1 of 1"), std::string::npos);
}

TEST_F(EngineTest, ControlsGoBackToTheirDefaultsAfterEachEmission) {
    auto json = nlohmann::json::parse(exported([](Engine& engine) {
        line(engine, "R1", "5.00");
        // Printed again without setting anything, so the second section shows the layout's
        // defaults, an empty code and "0.00", and not the R1 and 5.00 from before. The third sets
        // just the code, and its value is the default again.
        engine.PrintSection("Line");
        engine.Section("Line").Control("code").Text("R2");
        engine.PrintSection("Line");
    }));
    auto sections = json["pages"][0]["sections"];
    EXPECT_EQ(sections[0]["controls"], nlohmann::json::parse(R"({"code":"R1","value":"5.00"})"));
    EXPECT_EQ(sections[1]["controls"], nlohmann::json::parse(R"({"code":"","value":"0.00"})"));
    EXPECT_EQ(sections[2]["controls"], nlohmann::json::parse(R"({"code":"R2","value":"0.00"})"));
}

TEST_F(EngineTest, SetTextsAreTakenLiterallyAndDefaultsResolveFields) {
    std::string text = testing::kSampleLayout;
    // The default text of the title control gets a field and a doubled brace. {date} is resolved,
    // while {{page}} is an escape that comes out as the plain characters {page}.
    text.replace(text.find(">Untitled<"), 10, ">Printed {date}, {{page}}<");
    writeSampleLayout(dir, text);
    auto json = nlohmann::json::parse(exported([](Engine& engine) {
        engine.PrintSection("Head");
        // The same characters in a text set by the component stay as they are, so data that
        // happens to contain braces is not taken for a field.
        head(engine, "Owner {page}");
    }));
    EXPECT_EQ(json["pages"][0]["sections"][0]["controls"]["Title"], "Printed 14 March 2025, {page}");
    EXPECT_EQ(json["pages"][0]["sections"][1]["controls"]["Title"], "Owner {page}");
}

TEST_F(EngineTest, LoadLayoutStartsAfresh) {
    auto json = nlohmann::json::parse(exported([&](Engine& engine) {
        head(engine, "first run");
        engine.Section("Line").Control("code").Text("left over");
        // A second load on the same engine drops what was emitted so far: the export has one page
        // with the single line that follows, and the first head is gone.
        engine.LoadLayout(layout);
        line(engine, "R1", "1.00");
    }));
    ASSERT_EQ(json["pages"].size(), 1u);
    ASSERT_EQ(json["pages"][0]["sections"].size(), 1u);
    EXPECT_EQ(json["pages"][0]["sections"][0]["controls"]["code"], "R1");
}

// A report is titled by its host, else by its layout's title, which takes the text its
// control is first emitted with, label left out; else by the layout file's name.
TEST_F(EngineTest, TitledByTheHostElseByTheLayoutsTitleElseByItsName) {
    std::string titled = testing::kSampleLayout;
    // The title element names the control to take the text from, the label to skip at its start,
    // and the words used until a text has been emitted.
    titled.insert(titled.find("  <section name=\"Top\""), R"(  <title control="Head.Title" skip="Owner: ">Statement</title>
)");
    const std::string titledLayout = dir.file("titled.rdn");
    brackwell::testing::writeFile(titledLayout, titled);
    struct Case {
        const char* label;
        std::string layout;
        std::string hostTitle;
        std::vector<std::string> heads;  // the Title texts emitted, in order
        std::string expected;
    };
    // The label to skip ends in one blank. The third case has two blanks after the colon and one
    // at the end, so what remains is trimmed as well, and its second head changes nothing because
    // the first text counts. A label with nothing after it leaves the title without a comma. The
    // last case falls back to sample.rdn without its extension.
    const Case cases[] = {
        {"the host's own", titledLayout, "Rent roll", {"Owner: A"}, "Rent roll"},
        {"before the control is emitted", titledLayout, "", {}, "Statement"},
        {"the first text emitted, label left out", titledLayout, "", {"Owner:  Harwood ", "Owner: B"}, "Statement, Harwood"},
        {"a text without the label", titledLayout, "", {"Harwood"}, "Statement, Harwood"},
        {"nothing after the label", titledLayout, "", {"Owner: "}, "Statement"},
        {"no title in the layout", layout, "", {"Owner: A"}, "sample"},
    };
    for (const Case& c : cases) {
        Engine engine(EngineOptions{codes::kPdfFile, dir.file("titled.pdf"), "", c.hostTitle});
        engine.LoadLayout(c.layout);
        for (const std::string& text : c.heads) head(engine, text);
        EXPECT_EQ(engine.title(), c.expected) << c.label;
        EXPECT_EQ(engine.document().title, c.expected) << c.label;
        // Loading again starts a new build on the same engine. The host's title and the file's
        // name survive that, while a text taken from a control does not, so the titled layout is
        // back to "Statement".
        engine.LoadLayout(c.layout);
        EXPECT_EQ(engine.title(), c.hostTitle.empty() && c.layout == titledLayout ? "Statement" : c.expected)
            << c.label << ": a new build forgets the text";
    }
}

TEST_F(EngineTest, UnknownNamesAreErrorsNamingThemAndTheLayout) {
    auto engine = loaded();
    struct Case {
        std::function<void()> call;
        std::string description;
    } cases[] = {
        {[&] { engine->Section("Headr"); }, "Layout \"" + layout + "\" has no section named \"Headr\""},
        {[&] { engine->PrintSection("detail"); }, "Layout \"" + layout + "\" has no section named \"detail\""},
        {[&] { engine->Section("Line").Control("Value"); },
         "Section \"Line\" of layout \"" + layout + "\" has no control named \"Value\""},
        {[&] { engine->Section("Total").Control("Total"); },
         "Section \"Total\" of layout \"" + layout + "\" has no control named \"Total\""},
        {[&] { engine->Section("Bottom"); },
         "Section \"Bottom\" of layout \"" + layout +
             "\" is a page footer, which the engine prints on every page by itself; only body sections are filled"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error; expected " << c.description;
        } catch (const brackwell::Error& e) {
            EXPECT_EQ(e.number(), errors::kUnknownName);
            EXPECT_EQ(e.source(), "Pagewright");
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

TEST_F(EngineTest, CallsBeforeALayoutAndAMissingLayoutAreErrors) {
    Engine engine(EngineOptions{codes::kJsonFile, out, ""});
    // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
    // The output path is a usable one, which leaves the missing layout as the cause of the errors.
    for (auto call : {std::function<void()>([&] { engine.Section("Head"); }), std::function<void()>([&] { engine.NewPage(); }),
                      std::function<void()>([&] { engine.Show(); })}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const brackwell::Error& e) {
            EXPECT_EQ(e.number(), errors::kInvalidCall);
            EXPECT_NE(e.description().find("call LoadLayout before"), std::string::npos) << e.description();
        }
    }
    std::string missing = dir.file("absent.rdn");
    try {
        engine.LoadLayout(missing);
        ADD_FAILURE() << "no error";
    } catch (const brackwell::Error& e) {
        EXPECT_EQ(e.number(), errors::kLayout);
        EXPECT_EQ(e.description(), "Layout file \"" + missing + "\" does not exist");
    }
    // A failed load leaves no layout from before behind it.
    engine.LoadLayout(layout);
    // The engine had a working layout a line earlier. After the failed load it is back in the
    // state without one, and so Section throws for a name that existed before.
    EXPECT_THROW(engine.LoadLayout(missing), brackwell::Error);
    EXPECT_THROW(engine.Section("Head"), brackwell::Error);
}

TEST_F(EngineTest, ExportAppearsAtomicallyWhenTheEngineIsReleased) {
    std::string text = dir.file("out.txt");
    std::string expected;
    {
        auto engine = loaded(codes::kTextFile, text);
        head(*engine, "Owner A");
        line(*engine, "R1", "1.00");
        // Neither the export nor a temporary file may show while the report is being built.
        // Loading the layout has tried the output path by now, and that must not leave a file
        // either.
        EXPECT_FALSE(fs::exists(text));
        EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"sample.rdn"}));
        EXPECT_FALSE(engine->Cancelled());
        // Taken now because the document goes with the engine, and compared below with what the
        // destructor wrote.
        expected = renderText(engine->document());
    }
    EXPECT_EQ(readFile(text), expected);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"sample.rdn", "out.txt"}));
}

// An export that replaces a file keeps its permissions and group, whatever the format;
// a new file gets what the umask gives.
TEST_F(EngineTest, AReplacedExportKeepsItsPermissionsAndGroup) {
    using brackwell::testing::FileAttributes;
    // Empty when no second group is at hand; the case with a foreign group is then left out and
    // the others still run.
    const std::optional<gid_t> group = brackwell::testing::anotherGroup();
    const unsigned ownGroup = static_cast<unsigned>(::getegid());
    // The empty entry stands for no file at the path.
    std::vector<std::optional<FileAttributes>> before = {std::nullopt, FileAttributes{0600, ownGroup}};
    if (group) before.push_back(FileAttributes{0640, static_cast<unsigned>(*group)});
    for (const auto& [destination, name] : std::vector<std::pair<std::int32_t, std::string>>{
             {codes::kPdfFile, "out.pdf"}, {codes::kJsonFile, "out.json"}, {codes::kTextFile, "out.txt"},
             {destination::kPngFiles, "out.png"}}) {
        for (const std::optional<FileAttributes>& attributes : before) {
            // The mode is printed in decimal, so 0600 reads as 384 and 0640 as 416 in a failure
            // message.
            SCOPED_TRACE(name + (attributes ? " over a file of mode " + std::to_string(attributes->mode) : " new"));
            const std::string path = dir.file(name);
            // Clears away the export of the previous round, so that the "new" case really starts
            // without a file. Removing a path that does not exist is no error.
            fs::remove(path);
            if (attributes) {
                brackwell::testing::writeFile(path, "earlier");
                brackwell::testing::setAttributes(path, *attributes);
            }
            {
                auto engine = loaded(destination, path);
                head(*engine, "Owner A");
            }
            // Shows that an export did take place; the attributes alone would also match if the
            // earlier file had simply been left there.
            EXPECT_NE(readFile(path), "earlier");
            EXPECT_EQ(brackwell::testing::attributesOf(path),
                      attributes.value_or(FileAttributes{brackwell::testing::newFileMode(), ownGroup}));
        }
    }
}

// An export over a link replaces the link with a file of its own: it takes nothing of the
// link's target, whose owner may be another user's, and leaves the target as it was.
TEST_F(EngineTest, AnExportOverALinkIsANewFile) {
    const std::string target = dir.file("elsewhere.pdf");
    brackwell::testing::writeFile(target, "earlier");
    brackwell::testing::setAttributes(target, brackwell::testing::FileAttributes{0600, static_cast<unsigned>(::getegid())});
    const std::string path = dir.file("linked.pdf");
    fs::create_symlink(target, path);
    {
        auto engine = loaded(codes::kPdfFile, path);
        head(*engine, "Owner A");
    }
    // is_symlink looks at the path itself and does not follow it. The attributes checked next are
    // those of a fresh file, not the 0600 of the link's target.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(brackwell::testing::attributesOf(path),
              (brackwell::testing::FileAttributes{brackwell::testing::newFileMode(), static_cast<unsigned>(::getegid())}));
    EXPECT_EQ(readFile(target), "earlier");
}

TEST_F(EngineTest, FlushAndShowWriteTheExportNow) {
    auto engine = loaded();
    head(*engine, "Owner A");
    // A flush does not close the report: the line emitted next is accepted, Finished stays false,
    // and Show writes the file again with both sections. Finished turns true with Show.
    engine->flush();
    EXPECT_NE(readFile(out).find("Owner A"), std::string::npos);
    line(*engine, "R1", "1.00");
    EXPECT_FALSE(engine->Finished());
    engine->Show();
    EXPECT_TRUE(engine->Finished());
    EXPECT_NE(readFile(out).find("R1"), std::string::npos);
}

TEST_F(EngineTest, UnwritableOutputFailsAtLoadLayoutAndAtWrite) {
    struct Case {
        std::string output;
        std::string expected;
    } cases[] = {
        {dir.file("no-such-folder/out.json"), "cannot write \"" + dir.file("no-such-folder/out.json") + "\""},
        {dir.path().string(), "it is a folder"},
        {"", "no output file was given"},
    };
    for (const auto& c : cases) {
        // Built directly, since loaded would put `out` in place of the empty path. All three cases
        // have to fail in LoadLayout, before the component has done any work.
        Engine engine(EngineOptions{codes::kJsonFile, c.output, ""});
        try {
            engine.LoadLayout(layout);
            ADD_FAILURE() << "no error for " << c.output;
        } catch (const brackwell::Error& e) {
            EXPECT_NE(e.description().find(c.expected), std::string::npos) << e.description();
        }
    }

    // The folder goes away after the run started: flush raises, release says so on stderr.
    std::string folder = dir.file("later");
    fs::create_directory(folder);
    auto engine = loaded(codes::kJsonFile, folder + "/out.json");
    head(*engine, "Owner A");
    // Removes an empty folder only and throws otherwise, so this step also relies on loading
    // having left no file in it.
    fs::remove(folder);
    try {
        engine->flush();
        ADD_FAILURE() << "no error";
    } catch (const brackwell::Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_NE(e.description().find(folder + "/out.json"), std::string::npos) << e.description();
    }
    ::testing::internal::CaptureStderr();
    // The failed flush does not settle the report, so the destructor tries once more. It reports
    // the failure as a message, which is why the capture has to start before this line.
    engine.reset();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the report was not written"), std::string::npos);
}

// A host writing into a folder of its own turns the probe off: loading the layout then
// touches no file, and a folder that cannot be written is told when the export is.
TEST_F(EngineTest, WithoutTheProbeAnUnwritableOutputFailsAtWrite) {
    // The setting belongs to the process and not to one engine, so it has to be set back before
    // the test can end.
    setProbeOutputOnLoad(false);
    const std::string missing = dir.file("no-such-folder/out.json");
    std::unique_ptr<Engine> engine;
    // An EXPECT and not an ASSERT: the test must go on to the next line and restore the setting
    // even if loading throws. The check that an engine exists comes after that.
    EXPECT_NO_THROW(engine = loaded(codes::kJsonFile, missing));
    setProbeOutputOnLoad(true);
    ASSERT_TRUE(engine);
    head(*engine, "Owner A");
    try {
        engine->flush();
        ADD_FAILURE() << "no error";
    } catch (const brackwell::Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_NE(e.description().find("cannot write \"" + missing + "\""), std::string::npos) << e.description();
    }
    ::testing::internal::CaptureStderr();
    engine.reset();
    ::testing::internal::GetCapturedStderr();
    // Neither loading, the failed flush nor the release created a file or the missing folder.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"sample.rdn"}));
}

TEST_F(EngineTest, KnowsItsDestinations) {
    // An unknown number is refused by the constructor already, and below by the setter, so an
    // engine cannot hold a destination it has no way to serve.
    EXPECT_THROW(Engine(EngineOptions{11, out, ""}), brackwell::Error);
    Engine engine(EngineOptions{});
    EXPECT_EQ(engine.Destination(), codes::kPreview);
    try {
        engine.Destination(3);
        ADD_FAILURE() << "no error";
    } catch (const brackwell::Error& e) {
        EXPECT_EQ(e.number(), errors::kInvalidCall);
        EXPECT_NE(e.description().find("Destination 3 is not one the engine knows"), std::string::npos);
    }
    engine.Destination(codes::kPrinter);
    EXPECT_EQ(engine.Destination(), codes::kPrinter);
}

TEST_F(EngineTest, FactoryCreatesItWithTheHostsOptions) {
    registerEngine();
    brackwell::EngineOptions saved = brackwell::engineOptions();
    brackwell::setEngineOptions(EngineOptions{codes::kJsonFile, out, ""});
    std::shared_ptr<brackwell::Report> report = brackwell::createEngine("Pagewright.Report");
    // The host's options are put back right after the engine is created. That it still reports the
    // JSON destination shows that it took its options at creation and does not look them up later.
    brackwell::setEngineOptions(saved);
    EXPECT_EQ(report->Destination(), codes::kJsonFile);
    EXPECT_EQ(latestEngine().get(), report.get());
    report->LoadLayout(layout);
    report->PrintSection("Head");
    latestEngine()->flush();
    EXPECT_NE(readFile(out).find("Untitled"), std::string::npos);
    // Releasing the one owner ends the engine: latestEngine then gives null, so it does not keep
    // the engine alive by itself.
    report.reset();
    EXPECT_EQ(latestEngine(), nullptr);
    // The registration is shared by the whole process; a null factory takes its place so that it
    // does not reach into other tests.
    brackwell::registerEngine("Pagewright.Report", nullptr);
}

// Points standard input at /dev/null for the life of the object.
class NoTerminalInput {
public:
    // The copy keeps the original input open while descriptor 0 points elsewhere; without it there
    // would be nothing to go back to.
    NoTerminalInput() : saved_(::dup(STDIN_FILENO)) {
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    // Puts the original back on descriptor 0 first and then closes the copy, which is no longer
    // needed.
    ~NoTerminalInput() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    // A copy would restore the input and close the same descriptor a second time.
    NoTerminalInput(const NoTerminalInput&) = delete;
    NoTerminalInput& operator=(const NoTerminalInput&) = delete;

private:
    int saved_;
};

TEST_F(EngineTest, PreviewWithoutATerminalWritesTheTextAndIsFinished) {
    // Declared before the engine and so destroyed after it: the input stays redirected until the
    // engine has finished its own clean-up.
    NoTerminalInput input;
    auto engine = loaded(codes::kPreview);
    head(*engine, "Owner A");
    engine->NewPage();
    line(*engine, "R1", "1.00");
    ::testing::internal::CaptureStdout();
    engine->Show();
    std::string shown = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(engine->Finished());
    // Standard output gets exactly the rendered text, form feed between the pages included, with
    // no prompt or message around it.
    EXPECT_EQ(shown, renderText(engine->document()));
    EXPECT_NE(shown.find("Page 2 of 2"), std::string::npos);
}

TEST_F(EngineTest, CtrlCCancelsAndTheHandlerGoesWithTheLastEngine) {
    // Passing null for the new action only reads the current one, which is kept to compare with
    // the state after the engine is gone.
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    {
        auto engine = loaded();
        EXPECT_FALSE(engine->Cancelled());
        // raise returns after the handler has run, so the next check needs no waiting.
        std::raise(SIGINT);
        EXPECT_TRUE(engine->Cancelled());
    }
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    auto engine = loaded();
    // The interrupt does not carry over: an engine created after the cancelled one has gone starts
    // uncancelled.
    EXPECT_FALSE(engine->Cancelled());
}

// A cancelled report is no export: whatever the destination, nothing is written, printed
// or put on standard output, and what stood at the output path stays.
TEST_F(EngineTest, CancelledReportWritesNothing) {
    NoTerminalInput input;
    struct Case {
        std::int32_t destination;
        const char* output;
    };
    for (const Case& c : {Case{codes::kJsonFile, "out.json"}, Case{codes::kTextFile, "out.txt"},
                          Case{codes::kPdfFile, "out.pdf"}, Case{destination::kPngFiles, "out.png"},
                          Case{codes::kPreview, ""}, Case{codes::kPrinter, ""}}) {
        SCOPED_TRACE(c.destination);
        // A folder for each case, so the listing at the end holds the output alone; the layout
        // lies in the fixture's folder.
        TempDir folder;
        const std::string output = *c.output ? folder.file(c.output) : "";
        if (!output.empty()) brackwell::testing::writeFile(output, "the earlier export");
        ::testing::internal::CaptureStdout();
        {
            // A queue that does not exist: printing would fail.
            Engine engine(EngineOptions{c.destination, output, "no-such-queue"});
            engine.LoadLayout(layout);
            head(engine, "Owner A");
            // Marks the interrupt without raising a signal. It comes after a section was emitted,
            // so there is a report that could have been written.
            noteInterrupt();
            EXPECT_TRUE(engine.Cancelled());
            // A component may go on for a while before it looks at Cancelled, so further calls
            // have to be accepted without an error.
            engine.NewPage();
            head(engine, "Owner B");
            EXPECT_NO_THROW(engine.Show());
            EXPECT_TRUE(engine.Finished());
            // Show, flush and then the destructor at the end of the block are the three ways to an
            // export, and each must leave the earlier file as it was.
            engine.flush();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        if (!output.empty()) {
            EXPECT_EQ(filesIn(folder.path()), (std::set<std::string>{c.output}));
            EXPECT_EQ(readFile(output), "the earlier export");
        }
    }
}

TEST_F(EngineTest, SecondCtrlCEndsTheProgram) {
    // In this style the test program is started again for the child. The first SIGINT there only
    // cancels and the second must kill; the exit with 0 is reached only if it did not, and then
    // fails the expected outcome.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto engine = loaded();
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

// A step that counts as done once begun runs to its end through Ctrl-C and SIGTERM, which
// neither cancel nor end the program; the program then goes on as though none had come.
TEST(InterruptsIgnored, AStepThatCountsAsDoneRunsThroughInterrupts) {
    // The check after the child relies on this style: a forked child writes into the same folder
    // that the parent looks in, while a restarted one would run the test from its beginning and
    // make a TempDir of its own. The child leaves through _Exit, which runs no destructors, so it
    // does not remove the shared folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    EXPECT_EXIT(
        {
            InterruptWatch watch;
            {
                InterruptsIgnored ignored;
                std::raise(SIGINT);
                std::raise(SIGTERM);
                std::raise(SIGINT);
            }
            brackwell::testing::writeFile(dir.file("step-done"), "");
            std::_Exit(watch.interrupted() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // The file is written after the three signals, so its presence shows the child got past them;
    // the exit code of 0 shows that the watch did not count them as an interrupt either.
    EXPECT_TRUE(std::filesystem::exists(dir.file("step-done")));
}

}  // namespace
}  // namespace pagewright
