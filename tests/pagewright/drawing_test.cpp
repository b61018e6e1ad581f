// Renders small documents to PDF and PNG and reads them back the way a user would see
// them: pdftotext for the words and where they sit, pdffonts and pdfimages for what is
// embedded, the PNG's own pixels for the images.

#include "pagewright/drawing.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "core/error.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"
#include "pagewright/pdf_reading.h"
#include "pagewright/png_mark.h"
#include "sample_layout.h"
#include "support/temp_dir.h"

// Fontconfig and pango's font matching thread keep their caches for the life of the
// process, and LeakSanitizer reports them at exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace pagewright {
namespace {

using brackwell::testing::TempDir;
using testing::run;
using testing::Word;
using testing::wordsOf;
namespace fs = std::filesystem;

const Word* findWord(const std::vector<Word>& words, const std::string& text) {
    for (const Word& word : words) {
        if (word.text == text) return &word;
    }
    return nullptr;
}

TextItem text(std::string content, Box box, Align align = Align::Left, FontSpec font = {}) {
    TextItem item;
    item.text = std::move(content);
    item.box = box;
    item.align = align;
    item.font = std::move(font);
    return item;
}

Document onePage(std::vector<Item> items) {
    Document document;
    document.pages.push_back(Page{1, std::move(items)});
    return document;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A PNG read back for its size and pixels.
class Image {
public:
    explicit Image(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(surface_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // The pixel at a point of the page given in mm, as 0xRRGGBB.
    unsigned pixelAtMm(double xMm, double yMm, double dotsPerInch) const {
        return pixel(static_cast<int>(xMm / 25.4 * dotsPerInch), static_cast<int>(yMm / 25.4 * dotsPerInch));
    }
    unsigned pixel(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }

private:
    cairo_surface_t* surface_;
};

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kRed = 0xFF0000;

// --- Texts in the PDF --------------------------------------------------------------------

TEST(DrawingPdf, TextsAreSelectableWithFontsEmbedded) {
    TempDir dir;
    const std::string pdf = dir.file("statement.pdf");
    Document document = onePage({text("Owner Statement", {20, 20, 100, 8}, Align::Left, {"DejaVu Sans", 14, true}),
                                 text("Rent received", {20, 40, 60, 5}),
                                 text("Water rates", {20, 46, 60, 5}, Align::Left, {"DejaVu Serif", 10, false, true})});
    document.pages.push_back(Page{2, {text("Second page", {20, 20, 60, 5})}});
    renderPdf(document, pdf);

    const std::string info = run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;

    const std::string first = run("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
    for (const char* expected : {"Owner Statement", "Rent received", "Water rates"}) {
        EXPECT_NE(first.find(expected), std::string::npos) << expected << " in\n" << first;
    }
    EXPECT_EQ(first.find("Second page"), std::string::npos);
    EXPECT_NE(run("pdftotext -layout -f 2 -l 2 '" + pdf + "' -").find("Second page"), std::string::npos);

    // Every font row of pdffonts says "yes" in the emb column.
    std::istringstream fonts(run("pdffonts '" + pdf + "'"));
    std::string line;
    int rows = 0;
    std::getline(fonts, line);
    std::getline(fonts, line);
    while (std::getline(fonts, line)) {
        ++rows;
        EXPECT_NE(line.find(" yes "), std::string::npos) << "font not embedded: " << line;
    }
    EXPECT_GE(rows, 3);
}

TEST(DrawingPdf, TextsSitAtTheirAlignmentEdges) {
    struct Case {
        std::string text;
        Align align;
        FontSpec font;
    };
    const std::vector<Case> cases = {
        {"Left", Align::Left, {}},
        {"Centred", Align::Centre, {}},
        {"Right", Align::Right, {}},
        {"BigRight", Align::Right, {"DejaVu Serif", 18, true, true}},
        {"BigCentre", Align::Centre, {"DejaVu Sans Mono", 16}},
    };
    const Box box{50, 0, 80, 10};
    std::vector<Item> items;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Box placed = box;
        placed.y = 20 + 15 * static_cast<double>(i);
        items.push_back(text(cases[i].text, placed, cases[i].align, cases[i].font));
    }
    TempDir dir;
    renderPdf(onePage(items), dir.file("aligned.pdf"));
    const std::vector<Word> words = wordsOf(dir.file("aligned.pdf"));

    const double left = box.x * kPointsPerMm;
    const double right = (box.x + box.width) * kPointsPerMm;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Word* word = findWord(words, c.text);
        ASSERT_NE(word, nullptr) << c.text;
        switch (c.align) {
            case Align::Left: EXPECT_NEAR(word->xMin, left, 0.5) << c.text; break;
            case Align::Right: EXPECT_NEAR(word->xMax, right, 0.5) << c.text; break;
            case Align::Centre: EXPECT_NEAR((word->xMin + word->xMax) / 2, (left + right) / 2, 0.5) << c.text; break;
        }
        // The text hangs from the top of its box.
        const double top = (20 + 15 * static_cast<double>(i)) * kPointsPerMm;
        EXPECT_GE(word->yMin, top - 0.5) << c.text;
        EXPECT_LT(word->yMin, top + c.font.sizePt) << c.text;
    }
}

TEST(DrawingPdf, RightAlignedAmountsLineUp) {
    const std::vector<std::pair<std::string, FontSpec>> amounts = {
        {"1,234.56", {}},
        {"7.00", {}},
        {"-12.30", {"DejaVu Sans", 10, false, true}},
        {"1000000.00", {"DejaVu Sans", 12, true}},
        {"0.01", {"DejaVu Serif", 9}},
    };
    std::vector<Item> items;
    double y = 40;
    for (const auto& [amount, font] : amounts) {
        items.push_back(text("Label", {20, y, 60, 5}));
        items.push_back(text(amount, {150, y, 40, 5}, Align::Right, font));
        y += 6;
    }
    TempDir dir;
    renderPdf(onePage(items), dir.file("amounts.pdf"));
    const std::vector<Word> words = wordsOf(dir.file("amounts.pdf"));

    const double columnRight = 190 * kPointsPerMm;
    for (const auto& amount : amounts) {
        const Word* word = findWord(words, amount.first);
        ASSERT_NE(word, nullptr) << amount.first;
        EXPECT_NEAR(word->xMax, columnRight, 0.5) << amount.first;
    }
}

// The ellipsis glyph stands for the characters it replaced, so the PDF's text, what a
// reader searches and copies, stays whole while the drawing keeps to the box.
TEST(DrawingPdf, TextWiderThanItsBoxKeepsItsWholeTextForCopying) {
    const std::string wide = "Extraordinarily-long-description-of-an-expense";
    TempDir dir;
    renderPdf(onePage({text(wide, {150, 40, 20, 5})}), dir.file("wide.pdf"));
    const std::vector<Word> words = wordsOf(dir.file("wide.pdf"));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, wide);
}

TEST(DrawingPdf, DocumentWithoutPagesIsOneBlankPage) {
    TempDir dir;
    renderPdf(Document{}, dir.file("empty.pdf"));
    EXPECT_NE(run("pdfinfo '" + dir.file("empty.pdf") + "'").find("Pages:           1"), std::string::npos);
}

// --- PNG pages ---------------------------------------------------------------------------

TEST(DrawingPng, EachPageHasThePageSizeInPixels) {
    Document document;
    document.widthMm = 100;
    document.heightMm = 50;
    for (int number = 1; number <= 3; ++number) document.pages.push_back(Page{number, {}});
    TempDir dir;
    renderPng(document, dir.file("page.png"), 254);  // 10 pixels a millimetre
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"page-0001.png", "page-0002.png", "page-0003.png"}));
    for (int number = 1; number <= 3; ++number) {
        const Image image(dir.file("page-000" + std::to_string(number) + ".png"));
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.width(), 1000);
        EXPECT_EQ(image.height(), 500);
    }
}

TEST(DrawingPng, OnePageGoesToThePathItselfAtTheDefaultResolution) {
    TempDir dir;
    renderPng(onePage({}), dir.file("a4.png"));
    const Image image(dir.file("a4.png"));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.width(), 1240);   // 210 mm at 150 dpi
    EXPECT_EQ(image.height(), 1754);  // 297 mm
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a4.png"});
}

TEST(DrawingPng, BoxesLinesAndTextLandWhereThePageModelPutsThem) {
    RectItem filled;
    filled.box = {10, 10, 20, 20};
    filled.fill = Color{1, 0, 0};
    filled.stroke.reset();
    RectItem outlined;
    outlined.box = {50, 10, 20, 20};
    outlined.lineWidthPt = 4;
    LineItem line;
    line.x1 = 10;
    line.y1 = 50;
    line.x2 = 90;
    line.y2 = 50;
    line.widthPt = 3;
    TempDir dir;
    renderPng(onePage({filled, outlined, line, text("MMMM", {10, 60, 50, 10}, Align::Left, {"DejaVu Sans", 30, true})}),
              dir.file("shapes.png"), 300);
    const Image image(dir.file("shapes.png"));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.pixelAtMm(20, 20, 300), kRed);
    EXPECT_EQ(image.pixelAtMm(5, 5, 300), kWhite);
    EXPECT_EQ(image.pixelAtMm(50, 20, 300), kBlack);  // the outline's left side
    EXPECT_EQ(image.pixelAtMm(60, 20, 300), kWhite);  // not filled
    EXPECT_EQ(image.pixelAtMm(50, 50, 300), kBlack);
    EXPECT_EQ(image.pixelAtMm(50, 52, 300), kWhite);
    // Some ink of the big bold text in the top part of its box, none above it.
    bool ink = false;
    for (double x = 10; x < 40 && !ink; x += 0.2) ink = image.pixelAtMm(x, 65, 300) != kWhite;
    EXPECT_TRUE(ink);
    EXPECT_EQ(image.pixelAtMm(20, 59, 300), kWhite);
}

// Ink of a shortened text stays inside its box whatever its alignment, keeps to the
// aligned edge, and ends in an ellipsis: three dots of ink apart from the letters.
TEST(DrawingPng, TextWiderThanItsBoxEndsInAnEllipsisInsideIt) {
    const std::string wide = "Extraordinarily-long-description-of-an-expense";
    const double dpi = 300, boxLeft = 60, boxWidth = 30;
    struct Case {
        Align align;
        double y;
    };
    const std::vector<Case> cases = {{Align::Left, 20}, {Align::Centre, 30}, {Align::Right, 40}};
    std::vector<Item> items;
    for (const Case& c : cases) items.push_back(text(wide, {boxLeft, c.y, boxWidth, 5}, c.align));
    TempDir dir;
    renderPng(onePage(items), dir.file("wide.png"), dpi);
    Image image(dir.file("wide.png"));
    ASSERT_TRUE(image.ok());
    const double step = 25.4 / dpi;
    for (const Case& c : cases) {
        // The leftmost and rightmost inked columns of the text's row band.
        double first = -1, last = -1;
        for (double x = 0; x < 200; x += step) {
            bool ink = false;
            for (double y = c.y; y < c.y + 5 && !ink; y += step) ink = image.pixelAtMm(x, y, dpi) != kWhite;
            if (!ink) continue;
            if (first < 0) first = x;
            last = x;
        }
        const int align = static_cast<int>(c.align);
        ASSERT_GE(first, 0) << align;
        EXPECT_GE(first, boxLeft - 0.1) << align;
        EXPECT_LE(last, boxLeft + boxWidth + 0.1) << align;
        if (c.align == Align::Left) {
            EXPECT_LT(first, boxLeft + 0.5);
        }
        if (c.align == Align::Right) {
            EXPECT_GT(last, boxLeft + boxWidth - 0.5);
        }
        // The ellipsis: ink only low in the line, over its last two millimetres or so.
        for (double x = last - 1.5; x <= last; x += step) {
            EXPECT_EQ(image.pixelAtMm(x, c.y + 1, dpi), kWhite) << align << " at " << x;
        }
    }
}

TEST(DrawingPng, PagePathsNumberPagesBeforeTheExtension) {
    struct Case {
        std::string path;
        int number, count;
        std::string expected;
    };
    // Four digits whatever the page count, so that the names of one export are the names of
    // the next; more only past 9999 pages.
    for (const Case& c : std::vector<Case>{{"out.png", 1, 1, "out.png"},
                                           {"out.png", 2, 3, "out-0002.png"},
                                           {"/tmp/a.b/out", 1, 2, "/tmp/a.b/out-0001"},
                                           {"dir/page.x.png", 10, 12, "dir/page.x-0010.png"},
                                           {"all.png", 13, 13, "all-0013.png"},
                                           {"all.png", 7, 100, "all-0007.png"},
                                           {"all.png", 9999, 9999, "all-9999.png"},
                                           {"all.png", 7, 10000, "all-00007.png"},
                                           {"all.png", 10000, 10000, "all-10000.png"}}) {
        EXPECT_EQ(pngPagePath(c.path, c.number, c.count), c.expected) << c.path;
    }
}

Document pagesOfCount(int count) {
    Document document;
    for (int number = 1; number <= count; ++number) document.pages.push_back(Page{number, {}});
    return document;
}

// A PNG of the user's own: a picture, but not one of our pages.
void writeUsersPicture(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// The pages of an export replace those an earlier export to the same name left, whatever
// their count or numbering; every other file stays, the user's own pictures named like
// pages among them.
TEST(DrawingPng, OnlyPagesOfAnEarlierExportOfTheNameAreRemoved) {
    struct Case {
        const char* name;
        int earlierPages;  // of an export to all.png before this one (0: none)
        std::vector<std::pair<std::string, std::string>> copies;  // earlier page, copied to
        int pages;
        std::vector<std::string> after;
    };
    // The user's own: pictures named like pages, and files of other names.
    const std::vector<std::string> users = {"all-2024.png", "all-7.png", "all-0003.png"};
    const std::vector<std::string> others = {"all-0001.txt", "all-1a.png", "all-notes.png", "all.pdf"};
    const std::vector<Case> cases = {
        {"fewer pages", 4, {}, 2, {"all-0001.png", "all-0002.png"}},
        {"numbered to the page count before", 2, {{"all-0001.png", "all-1.png"}, {"all-0002.png", "all-00002.png"}}, 2,
         {"all-0001.png", "all-0002.png"}},
        {"one page before", 1, {}, 2, {"all-0001.png", "all-0002.png"}},
        {"one page now", 2, {}, 1, {"all.png"}},
        {"a page of another export", 0, {{"other.png", "all-0009.png"}}, 2, {"all-0001.png", "all-0002.png", "all-0009.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& name : others) brackwell::testing::writeFile(dir.file(name), "kept");
        if (c.earlierPages > 0) {
            ASSERT_TRUE(renderPng(pagesOfCount(c.earlierPages), dir.file("all.png"), 20));
        }
        for (const std::string& name : users) writeUsersPicture(dir.file(name));
        ASSERT_TRUE(renderPng(pagesOfCount(1), dir.file("other.png"), 20));
        for (const auto& [from, to] : c.copies) fs::copy_file(dir.file(from), dir.file(to), fs::copy_options::overwrite_existing);
        for (const auto& [from, to] : c.copies) {
            if (from != "other.png") fs::remove(dir.file(from));
        }
        EXPECT_TRUE(renderPng(pagesOfCount(c.pages), dir.file("all.png"), 20));
        std::vector<std::string> expected = others;
        for (const std::string& name : users) {
            if (std::find(c.after.begin(), c.after.end(), name) == c.after.end()) expected.push_back(name);
        }
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        expected.push_back("other.png");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesIn(dir.path()), expected);
        for (const std::string& name : c.after) EXPECT_TRUE(Image(dir.file(name)).ok()) << name;
    }
}

// The user's own picture named as the target of a many-page export is not an earlier page.
TEST(DrawingPng, TheUsersOwnPictureOfTheExportsNameStays) {
    TempDir dir;
    writeUsersPicture(dir.file("chart.png"));
    ASSERT_TRUE(renderPng(pagesOfCount(2), dir.file("chart.png"), 20));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"chart-0001.png", "chart-0002.png", "chart.png"}));
    EXPECT_EQ(Image(dir.file("chart.png")).width(), 4);
}

// The mark is text a PNG reader sees: the software, and the export the page belongs to.
TEST(DrawingPng, PagesNameTheSoftwareAndTheExport) {
    TempDir dir;
    ASSERT_TRUE(renderPng(pagesOfCount(2), dir.file("März.png"), 20));
    GError* error = nullptr;
    GdkPixbuf* page = gdk_pixbuf_new_from_file(dir.file("März-0002.png").c_str(), &error);
    ASSERT_NE(page, nullptr) << error->message;
    const char* software = gdk_pixbuf_get_option(page, "tEXt::Software");
    const char* exported = gdk_pixbuf_get_option(page, "tEXt::pagewright export");
    EXPECT_STREQ(software, "pagewright");
    EXPECT_STREQ(exported, "März.png");
    g_object_unref(page);
}

TEST(DrawingPng, ResolutionAndPageSizeMustMakeAnImage) {
    TempDir dir;
    for (double dpi : {0.0, -72.0, 1e9}) {
        EXPECT_THROW(renderPng(onePage({}), dir.file("bad.png"), dpi), brackwell::Error) << dpi;
    }
    Document flat = onePage({});
    flat.heightMm = 0;
    EXPECT_THROW(renderPdf(flat, dir.file("bad.pdf")), brackwell::Error);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// --- Pictures ----------------------------------------------------------------------------

// A 40 x 20 pixel picture of one colour (0xRRGGBBAA, red unless given) saved in the given
// gdk-pixbuf format.
void writeRedPicture(const std::string& path, const char* format, guint32 rgba = 0xFF0000FF) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 20);
    gdk_pixbuf_fill(pixbuf, rgba);
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), format, &error, nullptr);
    g_object_unref(pixbuf);
    ASSERT_TRUE(saved) << format << ": " << (error != nullptr ? error->message : "");
}

TEST(DrawingPictures, ScaledIntoTheBoxKeepingTheAspectAndCentred) {
    for (const char* format : {"bmp", "png", "jpeg"}) {
        TempDir dir;
        const std::string picture = dir.file(std::string("logo.") + format);
        writeRedPicture(picture, format);
        // The 2:1 picture in a square box fills its width (40 x 20 mm, y 20 to 40); in a
        // wide box it fills its height (20 x 10 mm, x 40 to 60).
        renderPng(onePage({PictureItem{{10, 10, 40, 40}, picture}, PictureItem{{10, 60, 80, 10}, picture}}),
                  dir.file("page.png"), 100);
        const Image image(dir.file("page.png"));
        ASSERT_TRUE(image.ok());
        auto isRed = [&](double x, double y) {
            const unsigned pixel = image.pixelAtMm(x, y, 100);
            return (pixel >> 16) > 0xE0 && ((pixel >> 8) & 0xFF) < 0x20 && (pixel & 0xFF) < 0x20;
        };
        for (auto [x, y] : {std::pair{12.0, 22.0}, {48.0, 38.0}, {30.0, 30.0}, {42.0, 61.0}, {58.0, 69.0}}) {
            EXPECT_TRUE(isRed(x, y)) << format << " at " << x << ", " << y;
        }
        for (auto [x, y] : {std::pair{30.0, 15.0}, {30.0, 45.0}, {35.0, 65.0}, {65.0, 65.0}}) {
            EXPECT_EQ(image.pixelAtMm(x, y, 100), kWhite) << format << " at " << x << ", " << y;
        }
    }
}

TEST(DrawingPictures, RepeatedPictureIsEmbeddedOnce) {
    TempDir dir;
    const std::string picture = dir.file("logo.png");
    writeRedPicture(picture, "png");
    Document document;
    for (int number = 1; number <= 3; ++number) {
        document.pages.push_back(Page{number, {PictureItem{{10, 10, 40, 20}, picture}}});
    }
    renderPdf(document, dir.file("logo.pdf"));
    // pdfimages -list: page, num, type, width, height, color, comp, bpc, enc, interp, object, ...
    std::istringstream list(run("pdfimages -list '" + dir.file("logo.pdf") + "'"));
    std::string line;
    std::getline(list, line);
    std::getline(list, line);
    std::map<std::string, int> objects;
    int images = 0;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
        ASSERT_GE(field.size(), 11u) << line;
        if (field[2] != "image") continue;
        ++images;
        ++objects[field[10]];
    }
    EXPECT_EQ(images, 3);
    EXPECT_EQ(objects.size(), 1u) << "one picture object shared by every page";
}

// A picture is decoded once for all the reports drawn while its file is unchanged; one
// rewritten between two reports is drawn as it is now.
TEST(DrawingPictures, PictureChangedOnDiskIsDrawnAsItIsNow) {
    TempDir dir;
    const std::string picture = dir.file("logo.png");
    for (guint32 rgba : {0xFF0000FFu, 0xFF0000FFu, 0x0000FFFFu, 0x00FF00FFu}) {
        writeRedPicture(picture, "png", rgba);
        renderPng(onePage({PictureItem{{10, 10, 40, 20}, picture}}), dir.file("page.png"), 100);
        const Image image(dir.file("page.png"));
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.pixelAtMm(30, 20, 100), rgba >> 8) << std::hex << rgba;
    }
}

TEST(DrawingPictures, UnreadablePictureLeavesTheBoxEmptyAndIsReportedOnce) {
    TempDir dir;
    const std::string garbage = dir.file("garbage.bmp");
    brackwell::testing::writeFile(garbage, "this is not a picture");
    for (const std::string& picture : {dir.file("missing.bmp"), garbage}) {
        Document document;
        for (int number = 1; number <= 2; ++number) {
            document.pages.push_back(Page{number, {PictureItem{{10, 10, 40, 40}, picture}, text("Still drawn", {10, 60, 50, 5})}});
        }
        ::testing::internal::CaptureStderr();
        renderPng(document, dir.file("page.png"), 100);
        renderPdf(document, dir.file("page.pdf"));
        const std::string errors = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(picture), std::string::npos) << errors;
        const Image image(pngPagePath(dir.file("page.png"), 1, 2));
        ASSERT_TRUE(image.ok());
        for (double x = 11; x < 50; x += 3) EXPECT_EQ(image.pixelAtMm(x, 30, 100), kWhite) << picture;
        EXPECT_NE(run("pdftotext '" + dir.file("page.pdf") + "' -").find("Still drawn"), std::string::npos);
    }
}

// A PNG that says it is `width` x `height` pixels of 8-bit RGB, with no pixels after the
// header: what a decoder reads before it takes the memory for the pixels.
void writePngHeader(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::string header;
    for (std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((value >> shift) & 0xFF);
    }
    header += std::string("\x08\x02\x00\x00\x00", 5);
    brackwell::testing::writeFile(path, std::string("\x89PNG\r\n\x1a\n") + pngChunk("IHDR", header) +
                                            pngChunk("IDAT", "") + pngChunk("IEND", ""));
}

// A picture too large for the memory it would take, or not a file to read, is left out
// with the reason, as an unreadable one is, and the page is still drawn.
TEST(DrawingPictures, PicturesRefusedBeforeTheyAreDecodedLeaveTheBoxEmpty) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string reason;  // empty: not refused for its size or kind (cut short, it is unreadable)
    };
    const std::vector<Case> cases = {
        {"30000 x 30000 pixels", [](const std::string& p) { writePngHeader(p, 30000, 30000); },
         "(it is 30000 x 30000 pixels, more than the 50 megapixels a picture may have)"},
        {"just over the most", [](const std::string& p) { writePngHeader(p, 7072, 7072); },
         "(it is 7072 x 7072 pixels, more than the 50 megapixels a picture may have)"},
        {"just under the most", [](const std::string& p) { writePngHeader(p, 7071, 7071); }, ""},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "(it is not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string picture = dir.file("logo.png");
        c.make(picture);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(renderPng(onePage({PictureItem{{10, 10, 40, 40}, picture}, text("Still drawn", {10, 60, 50, 5})}),
                              dir.file("page.png"), 100));
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("picture \"" + picture + "\" cannot be read"), std::string::npos) << errors;
        if (c.reason.empty()) {
            EXPECT_EQ(errors.find("megapixels"), std::string::npos) << errors;
        } else {
            EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        }
        const Image image(dir.file("page.png"));
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.pixelAtMm(30, 30, 100), kWhite);
    }
}

// --- Writing -----------------------------------------------------------------------------

// An interrupt while a document is drawn stops the drawing: nothing is written, and what
// stood at the path stays as it was.
TEST(DrawingWrite, InterruptStopsTheDrawingAndWritesNothing) {
    TempDir dir;
    Document document;
    for (int number = 1; number <= 3; ++number) document.pages.push_back(Page{number, {text("Page", {10, 10, 40, 5})}});
    for (const char* name : {"out.pdf", "out-0001.png"}) brackwell::testing::writeFile(dir.file(name), "earlier");
    const InterruptWatch interrupts;
    noteInterrupt();
    EXPECT_FALSE(renderPdf(document, dir.file("out.pdf")));
    EXPECT_FALSE(renderPng(document, dir.file("out.png"), 20));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"out-0001.png", "out.pdf"}));
    for (const char* name : {"out.pdf", "out-0001.png"}) EXPECT_EQ(brackwell::testing::readFile(dir.file(name)), "earlier");
}

TEST(DrawingWrite, UnwritablePathIsAnErrorNamingItAndLeavesNoFile) {
    TempDir dir;
    fs::create_directory(dir.file("folder"));
    for (const std::string& path : {dir.file("no-such-folder/out.pdf"), dir.file("folder")}) {
        for (bool pdf : {true, false}) {
            try {
                pdf ? renderPdf(onePage({}), path) : renderPng(onePage({}), path);
                ADD_FAILURE() << "no error for " << path;
            } catch (const brackwell::Error& error) {
                EXPECT_EQ(error.number(), 75);
                EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
            }
        }
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
}

// A write that fails half-way (here the file size limit) keeps the previous file whole
// and leaves no temporary file behind.
TEST(DrawingWrite, FailedWriteKeepsThePreviousFile) {
    TempDir dir;
    const std::string pdf = dir.file("out.pdf");
    const std::string png = dir.file("out.png");
    brackwell::testing::writeFile(pdf, "previous pdf");
    brackwell::testing::writeFile(png, "previous png");
    std::vector<Item> items;
    for (int row = 0; row < 50; ++row) items.push_back(text("Line " + std::to_string(row), {20, 20.0 + 5 * row, 60, 5}));
    const Document document = onePage(items);

    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 200;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string pdfError, pngError;
    try {
        renderPdf(document, pdf);
    } catch (const brackwell::Error& error) {
        pdfError = error.description();
    }
    try {
        renderPng(document, png, 100);
    } catch (const brackwell::Error& error) {
        pngError = error.description();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(pdfError.find(pdf), std::string::npos) << pdfError;
    EXPECT_NE(pngError.find(png), std::string::npos) << pngError;
    EXPECT_EQ(brackwell::testing::readFile(pdf), "previous pdf");
    EXPECT_EQ(brackwell::testing::readFile(png), "previous png");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"out.pdf", "out.png"}));
}

// --- Against another system's drawing ----------------------------------------------------

// With BRACKWELL_OTHER_DRAWING naming the folder where another system's build left its
// ReferenceDrawing files (cmake/compare-drawings.sh has the Windows build write them), the
// same statement drawn here has the same pages and texts, every word within half a point
// of where the other put it, and PNG pages of the same size whose pixels differ little.
TEST(DrawingReference, MatchesTheOtherSystemsDrawing) {
    const char* other = std::getenv("BRACKWELL_OTHER_DRAWING");
    if (other == nullptr || *other == '\0') GTEST_SKIP() << "BRACKWELL_OTHER_DRAWING names no other system's drawing";
    const fs::path theirs(other);
    testing::FixedMoment moment;
    TempDir dir;
    const std::string pdf = dir.file("statement.pdf");
    const std::string png = dir.file("statement.png");
    for (const auto& [code, path] : {std::pair{brackwell::destination::kPdfFile, pdf}, std::pair{destination::kPngFiles, png}}) {
        Engine engine(brackwell::EngineOptions{code, path, ""});
        testing::buildOwnerStatement(engine);
        engine.Show();
    }

    testing::expectSamePdf((theirs / "statement.pdf").string(), pdf);

    for (int page = 1; page <= 2; ++page) {
        const Image mine(pngPagePath(png, page, 2));
        const Image yours(pngPagePath((theirs / "statement.png").string(), page, 2));
        ASSERT_TRUE(mine.ok() && yours.ok()) << page;
        ASSERT_EQ(yours.width(), mine.width());
        ASSERT_EQ(yours.height(), mine.height());
        // Glyphs are rasterised by FreeType on Linux and by GDI on Windows: their edges are
        // smoothed differently and may sit a pixel apart, which a missing picture, a line
        // out of place or a shifted column would far exceed.
        double difference = 0;
        long far = 0;
        for (int y = 0; y < mine.height(); ++y) {
            for (int x = 0; x < mine.width(); ++x) {
                const unsigned a = mine.pixel(x, y), b = yours.pixel(x, y);
                int largest = 0;
                for (int shift : {0, 8, 16}) {
                    const int channel = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                    difference += channel;
                    largest = std::max(largest, channel);
                }
                if (largest > 128) ++far;
            }
        }
        const double pixels = static_cast<double>(mine.width()) * mine.height();
        EXPECT_LT(difference / (3 * pixels), 3.0) << "mean difference per channel on page " << page;
        EXPECT_LT(static_cast<double>(far) / pixels, 0.008) << "pixels far apart on page " << page;
    }
}

}  // namespace
}  // namespace pagewright
