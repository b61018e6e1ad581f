// Drawing on Windows from input that is not as the layout meant: a font the system lacks and
// a logo that cannot be read still give the pages, each said once on standard error.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pagewright/drawing.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using brackwell::testing::TempDir;

TextItem text(std::string content, FontSpec font = {}) {
    TextItem item;
    item.text = std::move(content);
    item.box = {10, 60, 80, 5};
    item.font = std::move(font);
    return item;
}

// Two pages of the same items, so that a warning given per page would show twice.
Document twoPages(const std::vector<Item>& items) {
    Document document;
    for (int number = 1; number <= 2; ++number) document.pages.push_back(Page{number, items});
    return document;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(WindowsDrawing, AFontTheSystemLacksIsReplacedAndSaidOnce) {
    TempDir dir;
    const Document document = twoPages({text("Rent received", {"Brackwell Missing Sans", 10})});
    ::testing::internal::CaptureStderr();
    renderPdf(document, dir.file("statement.pdf"));
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(lines(errors), 1) << errors;
    EXPECT_NE(errors.find("\"Brackwell Missing Sans\" is not installed; its texts are drawn in \"DejaVu Sans\""),
              std::string::npos)
        << errors;
    EXPECT_NE(brackwell::testing::readFile(dir.file("statement.pdf")).find("DejaVuSans"), std::string::npos)
        << "the fallback font is embedded";
}

TEST(WindowsDrawing, ALogoThatCannotBeReadIsLeftOutAndSaidOnce) {
    TempDir dir;
    const std::string garbage = dir.file("garbage.bmp");
    brackwell::testing::writeFile(garbage, "this is not a picture");
    for (const std::string& picture : {dir.file("missing.bmp"), garbage}) {
        const Document document = twoPages({PictureItem{{10, 10, 40, 40}, picture}, text("Still drawn")});
        ::testing::internal::CaptureStderr();
        renderPng(document, dir.file("page.png"), 100);
        renderPdf(document, dir.file("page.pdf"));
        const std::string errors = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(lines(errors), 1) << errors;
        EXPECT_NE(errors.find(picture), std::string::npos) << errors;
        // The logo's box stays white on the page.
        cairo_surface_t* page = cairo_image_surface_create_from_png(pngPagePath(dir.file("page.png"), 1, 2).c_str());
        ASSERT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS) << picture;
        const unsigned char* row = cairo_image_surface_get_data(page) + 118 * cairo_image_surface_get_stride(page);
        for (int x = 43; x < 195; x += 10)
            EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF, 0xFFFFFFu) << picture << " at " << x;
        cairo_surface_destroy(page);
    }
}

}  // namespace
}  // namespace pagewright
