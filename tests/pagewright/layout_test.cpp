// Layout files: a complete layout read into its sections and elements, and malformed ones,
// each of which must fail with the file, the line and what was expected.

#include "pagewright/layout.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/error.h"
#include "pagewright/errors.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using brackwell::testing::TempDir;

// Parses from a string, so no file is read. The second argument supplies the path that errors
// would name and that relative picture paths start from.
TEST(Layout, ReadsPageFontsSectionsAndElements) {
    // The footer section comes first on purpose: the checks below index sections by their order in
    // the document, not by where they print. The doubled braces in {{draft}} must get past the
    // field check, which rejects unknown names in single braces.
    Layout layout = parseLayout(R"(<layout page-size="A5" orientation="landscape" margin-top="12" margin-left="20">
  <font name="default" family="DejaVu Serif" size="11"/>
  <font name="heading" size="14" bold="true" italic="true"/>
  <section name="Foot" role="page-footer" height="8">
    <text x="0" y="0" width="50" height="5" align="centre">Page {page} of {pages}, {{draft}}</text>
  </section>
  <section name="Header" height="40">
    <text name="DateRange" x="0" y="2" width="120" height="7" align="right" font="heading" colour="#1f3a5f">
      Period
    </text>
    <picture name="reportlogo" x="130" y="0" width="40" height="20">logo.bmp</picture>
    <line x1="0" y1="30" x2="170" y2="30" width="1.5" colour="#808080"/>
    <box x="0" y="32" width="50" height="6" stroke="none" fill="#eeeeee"/>
  </section>
</layout>)",
                                "/layouts/test.rdn");
    // A5 is 148 by 210 mm upright, so landscape swaps the two sides and the width becomes 210.
    EXPECT_EQ(layout.pageWidthMm, 210);
    EXPECT_EQ(layout.pageHeightMm, 148);
    EXPECT_EQ(layout.margins.top, 12);
    EXPECT_EQ(layout.margins.left, 20);
    // The layout sets only the top and left margins; 15 is the default that an unset margin keeps.
    EXPECT_EQ(layout.margins.right, 15);
    // With no page-header section, the body starts right at the top margin.
    EXPECT_EQ(layout.bodyTopMm(), 12);
    // The body ends above the bottom margin and the page footer: 148 less the default 15 less the
    // footer's 8 gives 125.
    EXPECT_EQ(layout.bodyBottomMm(), 148 - 15 - 8);
    // ASSERT rather than EXPECT, because the indexing below would run past the end of the vector
    // if a section were missing.
    ASSERT_EQ(layout.sections.size(), 2u);
    EXPECT_EQ(layout.sections[0].role, SectionRole::PageFooter);
    // The result of find points into the sections vector itself, so it holds only as long as that
    // vector isn't resized or destroyed.
    EXPECT_EQ(layout.find("Foot"), &layout.sections[0]);
    // Section names are matched with case: "foot" doesn't find "Foot".
    EXPECT_EQ(layout.find("foot"), nullptr);

    const LayoutSection& header = layout.sections[1];
    // This section has no role attribute, and Body is what it gets by default.
    EXPECT_EQ(header.role, SectionRole::Body);
    EXPECT_EQ(header.heightMm, 40);
    ASSERT_EQ(header.elements.size(), 4u);
    // Elements keep document order, and each holds one of several types. std::get throws if the
    // element is of another type, which fails the test.
    const auto& text = std::get<TextControl>(header.elements[0]);
    EXPECT_EQ(text.name, "DateRange");
    // In the source the word sits on its own indented line; the line breaks and spaces around it
    // are trimmed away.
    EXPECT_EQ(text.item.text, "Period");
    EXPECT_EQ(text.item.align, Align::Right);
    EXPECT_EQ(text.item.box.y, 2);
    // The "heading" font gives no family, so it falls back to the built-in DejaVu Sans. It doesn't
    // inherit DejaVu Serif from the font named "default".
    EXPECT_EQ(text.item.font, (FontSpec{"DejaVu Sans", 14, true, true}));
    // Each pair of hex digits becomes a fraction of 255: 1f is 31, so red is about 0.1216. The
    // comparison allows for floating-point rounding.
    EXPECT_NEAR(text.item.color.red, 0x1f / 255.0, 1e-12);
    EXPECT_NEAR(text.item.color.blue, 0x5f / 255.0, 1e-12);
    const auto& footerText = std::get<TextControl>(layout.sections[0].elements[0]);
    // This text names no font, so it takes the one declared as "default": DejaVu Serif at 11
    // points, neither bold nor italic.
    EXPECT_EQ(footerText.item.font, (FontSpec{"DejaVu Serif", 11, false, false}));
    // A name is optional on a control, and leaving it out gives an empty string. Writing name=""
    // is an error instead, as the "empty name" case below shows.
    EXPECT_TRUE(footerText.name.empty());
    const auto& picture = std::get<PictureControl>(header.elements[1]);
    EXPECT_EQ(picture.name, "reportlogo");
    // A relative picture path is resolved against the layout file's directory, here /layouts.
    // make_preferred gives the expected path the platform's own separators, so the comparison also
    // holds on Windows.
    EXPECT_EQ(picture.item.path, std::filesystem::path("/layouts/logo.bmp").make_preferred().string());
    const auto& line = std::get<LineItem>(header.elements[2]);
    EXPECT_EQ(line.widthPt, 1.5);
    EXPECT_EQ(line.x2, 170);
    const auto& box = std::get<RectItem>(header.elements[3]);
    // stroke="none" means no outline at all, which is held as an empty optional rather than as
    // some colour.
    EXPECT_FALSE(box.stroke.has_value());
    ASSERT_TRUE(box.fill.has_value());
    EXPECT_NEAR(box.fill->green, 0xee / 255.0, 1e-12);
}

// A layout with no attributes on its root and no font declarations, so page and font come wholly
// from defaults.
TEST(Layout, DefaultsToA4PortraitInDejaVuSans) {
    Layout layout = parseLayout(R"(<layout><section name="s" height="5"><text x="0" y="0" width="5" height="5"/></section></layout>)", "d.rdn");
    EXPECT_EQ(layout.pageWidthMm, 210);
    EXPECT_EQ(layout.pageHeightMm, 297);
    // With no font named "default" declared, a text gets a default-constructed FontSpec.
    EXPECT_EQ(std::get<TextControl>(layout.sections[0].elements[0]).item.font, FontSpec{});
}

// Runs the example from the format's documentation through the parser, so a change to either that
// breaks the example fails here.
TEST(Layout, TheDocumentedExampleReads) {
    std::string doc = brackwell::testing::readFile(BRACKWELL_SOURCE_DIR "/docs/layout-format.md");
    // Takes the first xml code block in the document; another one placed ahead of it would be
    // parsed in its stead.
    std::size_t start = doc.find("```xml\n");
    ASSERT_NE(start, std::string::npos);
    // Steps over the opening fence: three backticks, "xml" and the line break make 7 characters.
    start += 7;
    std::string example = doc.substr(start, doc.find("```", start) - start);
    Layout layout = parseLayout(example, BRACKWELL_SOURCE_DIR "/docs/example.rdn");
    EXPECT_EQ(layout.sections.size(), 4u);
    // The expected 275 depends on the example's own sizes, so editing its page, bottom margin or
    // footers means updating this sum.
    EXPECT_EQ(layout.bodyBottomMm(), 297 - 12 - 10);
}

// The title is accepted both after the sections and before them. In the first layout it refers to
// a control already read.
TEST(Layout, ReadsTheTitleAndTheControlWhoseTextFollowsIt) {
    const std::string sections = R"(<section name="Header" height="5"><text name="Period" x="0" y="0" width="5" height="5"/></section>)";
    // The control attribute is split at the dot into a section name and a control name:
    // "Header.Period" gives "Header" and "Period".
    Layout titled = parseLayout("<layout>" + sections + R"(<title control="Header.Period" skip="From ">  Owner statement </title></layout>)",
                                "t.rdn");
    ASSERT_TRUE(titled.title.has_value());
    EXPECT_EQ(titled.title->text, "Owner statement");
    EXPECT_EQ(titled.title->section, "Header");
    EXPECT_EQ(titled.title->control, "Period");
    // The trailing space survives: skip is kept exactly as written, while the title's text is
    // trimmed.
    EXPECT_EQ(titled.title->skip, "From ");
    Layout plain = parseLayout("<layout><title>Summary</title>" + sections + "</layout>", "t.rdn");
    ASSERT_TRUE(plain.title.has_value());
    EXPECT_EQ(plain.title->text, "Summary");
    // A title without a control attribute is valid and leaves the reference empty.
    EXPECT_TRUE(plain.title->section.empty());
    EXPECT_FALSE(parseLayout("<layout>" + sections + "</layout>", "t.rdn").title.has_value());
}

// One malformed layout and the error it must cause. The label also becomes the test's name, so it
// must stay unique once punctuation and spaces turn into underscores.
struct MalformedCase {
    const char* label;
    const char* text;
    // Counted from 1. An attribute with a bad value or unknown name is reported at its own line,
    // so "attribute on its own line" expects 4 though its tag opens on 2. A missing attribute or
    // stray text is reported at the element's start tag.
    int line;
    const char* expected;  // part of the message
};

// Carries no state; it exists only to hand each MalformedCase to the test body through GetParam.
class MalformedLayout : public ::testing::TestWithParam<MalformedCase> {};

// Goes through a real file and loadLayout, unlike the tests above, so the message can be checked
// for the path that was loaded.
TEST_P(MalformedLayout, FailsWithFileLineAndExpectation) {
    const MalformedCase& c = GetParam();
    TempDir dir;
    std::string path = dir.file("bad.rdn");
    brackwell::testing::writeFile(path, c.text);
    try {
        loadLayout(path);
        // Reached only if nothing was thrown. An exception of any other type passes the handler
        // below and is reported by GoogleTest as a failure.
        FAIL() << "no error for " << c.label;
    } catch (const brackwell::Error& e) {
        EXPECT_EQ(e.number(), errors::kLayout);
        EXPECT_EQ(e.source(), kErrorSource);
        EXPECT_NE(e.description().find("\"" + path + "\""), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("line " + std::to_string(c.line) + ":"), std::string::npos) << e.description();
        // Only a part of the message is compared, so wording around it may change without touching
        // the table.
        EXPECT_NE(e.description().find(c.expected), std::string::npos) << e.description();
    }
}

// To add a case, append a row; the suite below picks it up. Some rows guard limits that span
// several elements: in "footers fill the page" a 190 mm footer on A5, 210 mm high, leaves 20 mm,
// less than the margins take. In "margins too wide" 150 and 60 use up all 210 mm of A4's width.
// Such errors are reported at the root's line.
const MalformedCase kMalformed[] = {
    {"empty file", "", 1, "No document element found; expected a <layout> element"},
    {"not XML", "<layout>\n<section name=\"a\" height=\"5\">\n</layout>\n", 3,
     "mismatch; expected the closing tag of the element that is open"},
    {"unclosed tag", "<layout>\n  <section name=\"a\" height=\"5\"\n", 2, "expected a start tag"},
    {"wrong root", "<?xml version=\"1.0\"?>\n<report/>\n", 2, "expected <layout>"},
    {"unknown element in layout", "<layout>\n  <font name=\"f\"/>\n  <sectoin name=\"a\"/>\n</layout>", 3,
     "unknown element <sectoin> inside <layout>; expected font, section, title"},
    {"unknown element in section", "<layout>\n<section name=\"a\" height=\"5\">\n  <label/>\n</section>\n</layout>", 3,
     "expected text, picture, line, box"},
    {"unknown attribute on root", "<layout\n  page-size=\"A4\"\n  paper=\"A4\">\n</layout>", 3,
     "unknown attribute \"paper\" on <layout>"},
    {"unknown attribute on text",
     "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\" color=\"#000000\"/>\n</section></layout>",
     2, "unknown attribute \"color\" on <text>; expected name, x, y, width, height, align, font, colour"},
    {"attribute on its own line",
     "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\"\n      width=\"5\"\n      height=\"5mm\"/>\n</section></layout>",
     4, "attribute \"height\" is \"5mm\"; expected a size in millimetres"},
    {"duplicate attribute", "<layout>\n<section name=\"a\" name=\"b\" height=\"5\"/>\n</layout>", 2, "\"name\""},
    {"section without name", "<layout>\n<section height=\"5\"/>\n</layout>", 2,
     "missing attribute \"name\" on <section>"},
    {"section without height", "<layout>\n<section name=\"a\"/>\n</layout>", 2,
     "missing attribute \"height\" on <section>; expected a size in millimetres"},
    {"negative width", "<layout><section name=\"a\" height=\"5\">\n\n<box x=\"0\" y=\"0\" width=\"-3\" height=\"5\"/></section></layout>",
     3, "(0 or more)"},
    {"not a number", "<layout><section name=\"a\" height=\"five\"/></layout>", 1, "\"five\"; expected a size"},
    {"infinite number", "<layout><section name=\"a\" height=\"inf\"/></layout>", 1, "expected a size"},
    {"American centre", "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\" align=\"center\"/></section></layout>",
     2, "\"center\"; expected left, centre, right"},
    {"colour by name", "<layout><section name=\"a\" height=\"5\">\n<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"0\" colour=\"red\"/></section></layout>",
     2, "expected a colour as #rrggbb"},
    {"undeclared font", "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\" font=\"big\"/></section></layout>",
     2, "font \"big\" is not declared"},
    {"font declared twice", "<layout>\n<font name=\"f\"/>\n<font name=\"f\" size=\"12\"/>\n</layout>", 3,
     "a second font named \"f\""},
    {"font size zero", "<layout>\n<font name=\"f\" size=\"0\"/>\n</layout>", 2, "expected a size in points"},
    {"boolean as yes", "<layout>\n<font name=\"f\" bold=\"yes\"/>\n</layout>", 2, "expected true or false"},
    {"section twice", "<layout>\n<section name=\"a\" height=\"5\"/>\n<section name=\"a\" height=\"6\"/>\n</layout>", 3,
     "a second section named \"a\""},
    {"control twice",
     "<layout><section name=\"a\" height=\"5\">\n<text name=\"v\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>\n<picture name=\"v\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>\n</section></layout>",
     3, "a second control named \"v\" in section \"a\""},
    {"unknown role", "<layout>\n<section name=\"a\" height=\"5\" role=\"header\"/>\n</layout>", 2,
     "expected body, page-header, page-footer"},
    {"unknown field", "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">Page {pgae}</text></section></layout>",
     2, "unknown field \"{pgae}\"; expected {page}, {pages}, {date} or {Section.control}"},
    {"control field naming no body text",
     "<layout><section name=\"a\" height=\"5\"><text name=\"v\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/></section>\n"
     "<section name=\"h\" role=\"page-header\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">{a.w}</text></section></layout>",
     3, "the field \"{a.w}\", which names no text of a body section"},
    {"control field naming a page header",
     "<layout><section name=\"h\" role=\"page-header\" height=\"5\">\n<text name=\"v\" x=\"0\" y=\"0\" width=\"5\" height=\"5\">{h.v}</text></section></layout>",
     2, "the field \"{h.v}\", which names no text of a body section"},
    {"control field in a body section",
     "<layout><section name=\"a\" height=\"5\">\n<text name=\"v\" x=\"0\" y=\"0\" width=\"5\" height=\"5\">{a.v}</text></section></layout>",
     2, "in the body section \"a\"; expected it only in a page header or footer"},
    {"continuation footer", "<layout>\n<section name=\"f\" role=\"page-footer\" pages=\"continuation\" height=\"5\"/>\n</layout>", 2,
     "expected role=\"page-header\" or pages=\"all\""},
    {"unknown pages", "<layout>\n<section name=\"h\" role=\"page-header\" pages=\"first\" height=\"5\"/>\n</layout>", 2,
     "\"first\"; expected all, continuation"},
    {"lone brace", "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">50% }</text></section></layout>",
     2, "a lone \"}\""},
    {"unclosed brace", "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">{page</text></section></layout>",
     2, "an unclosed \"{\""},
    {"unknown paper", "<layout page-size=\"B5\"/>", 1, "expected A3, A4, A5, Letter, Legal"},
    {"paper and width", "<layout\n page-size=\"A4\" page-width=\"100\"/>", 1, "not both"},
    {"width without height", "<layout page-width=\"100\"/>", 1, "missing attribute \"page-height\""},
    {"huge page", "<layout page-width=\"100\" page-height=\"1e9\"/>", 1, "at most 2000"},
    {"margins too wide", "<layout margin-left=\"150\" margin-right=\"60\"/>", 1, "no room on the page"},
    {"footers fill the page", "<layout page-size=\"A5\">\n<section name=\"f\" role=\"page-footer\" height=\"190\"/>\n</layout>", 1,
     "no room for the body sections"},
    {"stray text in a section", "<layout>\n<section name=\"a\" height=\"5\">\n  words\n</section>\n</layout>", 2,
     "unexpected text inside <section>"},
    {"element inside a text", "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">\n<b>x</b></text></section></layout>",
     3, "unexpected element <b> inside <text>"},
    {"text over two lines", "<layout><section name=\"a\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">one\ntwo</text></section></layout>",
     2, "expected one line"},
    {"text inside a line", "<layout><section name=\"a\" height=\"5\">\n<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"0\">\nrule</line></section></layout>",
     2, "unexpected text inside <line>"},
    {"empty name", "<layout><section name=\"a\" height=\"5\">\n<text name=\"\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/></section></layout>",
     2, "attribute \"name\" is empty"},
    {"title twice", "<layout>\n<title>A</title>\n<title>B</title>\n</layout>", 3, "a second <title>"},
    {"empty title", "<layout>\n<title> </title>\n</layout>", 2, "<title> is empty; expected the report's title"},
    {"title following no body text",
     "<layout><section name=\"h\" role=\"page-header\" height=\"5\"><text name=\"v\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/></section>\n"
     "<title control=\"h.v\">T</title></layout>",
     2, "attribute \"control\" is \"h.v\", which names no text of a body section"},
    {"title skipping without a control", "<layout>\n<title skip=\"From \">T</title>\n</layout>", 2,
     "attribute \"skip\" without \"control\""},
    {"unknown attribute on title", "<layout>\n<title lang=\"en\">T</title>\n</layout>", 2,
     "unknown attribute \"lang\" on <title>; expected control, skip"},
    {"missing position", "<layout><section name=\"a\" height=\"5\">\n<picture x=\"0\" width=\"5\" height=\"5\"/></section></layout>",
     2, "missing attribute \"y\" on <picture>"},
};

// Makes one test per row and names it after the row's label, so a failure shows which layout was
// at fault instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedLayout, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                             std::string name = info.param.label;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "boolean as yes" becomes "boolean_as_yes".
                             for (char& c : name) {
                                 // The cast is needed because isalnum has undefined behaviour for
                                 // negative values, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Failures that come before any parsing: there is no line to report, so the message holds just the
// path and the reason.
TEST(Layout, MissingOrUnreadableFileNamesIt) {
    TempDir dir;
    struct Case {
        std::string path;
        // The first path lies in the temporary directory but is never created; the second is that
        // directory itself, which exists but isn't a file.
        const char* expected;
    } cases[] = {{dir.file("absent.rdn"), "does not exist"}, {dir.path().string(), "is not a file"}};
    for (const auto& c : cases) {
        try {
            loadLayout(c.path);
            // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the test at
            // once.
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const brackwell::Error& e) {
            EXPECT_EQ(e.number(), errors::kLayout);
            // Compared as a whole, unlike the malformed cases, so extra text such as a line number
            // would fail here.
            EXPECT_EQ(e.description(), "Layout file \"" + c.path + "\" " + c.expected);
        }
    }
}

}  // namespace
}  // namespace pagewright
