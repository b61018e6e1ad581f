#include "pagewright/drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/error.h"
#include "pagewright/atomic_file.h"
#include "pagewright/errors.h"
#include "pagewright/font_cache.h"
#include "pagewright/picture.h"

namespace pagewright {

namespace {

constexpr std::int32_t kInvalidArgument = 5;
// The largest image cairo makes, in pixels each way.
constexpr double kMaxImageSide = 32767;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDeleter {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;

[[noreturn]] void raiseInvalidArgument(const std::string& what) {
    throw brackwell::Error(kInvalidArgument, kErrorSource, "Invalid procedure call or argument: " + what);
}

void checkPageSize(const Document& document) {
    if (!(document.widthMm > 0 && document.heightMm > 0) || !std::isfinite(document.widthMm) ||
        !std::isfinite(document.heightMm)) {
        raiseInvalidArgument("the page size " + std::to_string(document.widthMm) + " x " +
                             std::to_string(document.heightMm) + " mm is not a size");
    }
}

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<AtomicFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Renames the finished output into place, or raises with the reason it failed. A write
// error carries its own reason in the file.
void finish(AtomicFile& file, cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS && status != CAIRO_STATUS_WRITE_ERROR) {
        file.discard();
        raiseFileAccessError(file.target(), cairo_status_to_string(status));
    }
    file.commit();
}

void setColor(cairo_t* cairo, const Color& color) { cairo_set_source_rgb(cairo, color.red, color.green, color.blue); }

}  // namespace

// Draws the items of a page onto a cairo context whose user space is in points from the
// top-left corner of the page. The same code serves every kind of surface.
class PageDrawer {
public:
    PageDrawer(cairo_t* cairo, PictureCache& pictures) : cairo_(cairo), fonts_(cairo), pictures_(pictures) {}

    void draw(const Page& page) {
        for (const Item& item : page.items) std::visit(*this, item);
    }

    void operator()(const TextItem& item) {
        setColor(cairo_, item.color);
        fonts_.draw(item);
    }

    // Scaled to fit the box, keeping its aspect ratio, and centred in it.
    void operator()(const PictureItem& item) {
        if (item.path.empty() || !(item.box.width > 0 && item.box.height > 0)) return;
        cairo_surface_t* picture = pictures_.picture(item.path);
        if (picture == nullptr) return;
        const double width = cairo_image_surface_get_width(picture);
        const double height = cairo_image_surface_get_height(picture);
        if (width <= 0 || height <= 0) return;
        const double boxWidth = points(item.box.width);
        const double boxHeight = points(item.box.height);
        const double scale = std::min(boxWidth / width, boxHeight / height);
        cairo_save(cairo_);
        cairo_translate(cairo_, points(item.box.x) + (boxWidth - width * scale) / 2,
                        points(item.box.y) + (boxHeight - height * scale) / 2);
        cairo_scale(cairo_, scale, scale);
        cairo_set_source_surface(cairo_, picture, 0, 0);
        cairo_paint(cairo_);
        cairo_restore(cairo_);
    }

    void operator()(const LineItem& item) {
        if (!(item.widthPt > 0)) return;
        setColor(cairo_, item.color);
        cairo_set_line_width(cairo_, item.widthPt);
        cairo_move_to(cairo_, points(item.x1), points(item.y1));
        cairo_line_to(cairo_, points(item.x2), points(item.y2));
        cairo_stroke(cairo_);
    }

    void operator()(const RectItem& item) {
        cairo_rectangle(cairo_, points(item.box.x), points(item.box.y), points(item.box.width), points(item.box.height));
        if (item.fill) {
            setColor(cairo_, *item.fill);
            cairo_fill_preserve(cairo_);
        }
        if (item.stroke && item.lineWidthPt > 0) {
            setColor(cairo_, *item.stroke);
            cairo_set_line_width(cairo_, item.lineWidthPt);
            cairo_stroke_preserve(cairo_);
        }
        cairo_new_path(cairo_);
    }

private:
    cairo_t* cairo_;
    FontCache fonts_;
    PictureCache& pictures_;
};

const std::vector<Page>& pagesOf(const Document& document) {
    static const std::vector<Page> blank(1);
    return document.pages.empty() ? blank : document.pages;
}

PagePainter::PagePainter(cairo_t* cairo) : pictures_(std::make_unique<PictureCache>()), drawer_(std::make_unique<PageDrawer>(cairo, *pictures_)) {}

PagePainter::~PagePainter() = default;

void PagePainter::draw(const Page& page) { drawer_->draw(page); }

void renderPdf(const Document& document, const std::string& path) {
    checkPageSize(document);
    AtomicFile file(path);
    const SurfacePtr surface(cairo_pdf_surface_create_for_stream(writeToFile, &file, points(document.widthMm),
                                                                 points(document.heightMm)));
    {
        const CairoPtr cairo(cairo_create(surface.get()));
        PagePainter painter(cairo.get());
        for (const Page& page : pagesOf(document)) {
            painter.draw(page);
            cairo_show_page(cairo.get());
        }
    }
    cairo_surface_finish(surface.get());
    finish(file, cairo_surface_status(surface.get()));
}

void renderPng(const Document& document, const std::string& path, double dotsPerInch) {
    checkPageSize(document);
    if (!(dotsPerInch > 0) || !std::isfinite(dotsPerInch)) {
        raiseInvalidArgument("the resolution " + std::to_string(dotsPerInch) + " dpi is not a resolution");
    }
    const double width = std::round(document.widthMm / 25.4 * dotsPerInch);
    const double height = std::round(document.heightMm / 25.4 * dotsPerInch);
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        raiseInvalidArgument("a page of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is outside 1 to 32767 pixels each way");
    }
    const std::vector<Page>& pages = pagesOf(document);
    const int pageCount = static_cast<int>(pages.size());
    PictureCache pictures;
    for (int index = 0; index < pageCount; ++index) {
        AtomicFile file(pngPagePath(path, index + 1, pageCount));
        const SurfacePtr surface(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
        {
            const CairoPtr cairo(cairo_create(surface.get()));
            cairo_set_source_rgb(cairo.get(), 1, 1, 1);
            cairo_paint(cairo.get());
            cairo_scale(cairo.get(), dotsPerInch / 72, dotsPerInch / 72);
            PageDrawer drawer(cairo.get(), pictures);
            drawer.draw(pages[static_cast<std::size_t>(index)]);
        }
        const cairo_status_t drawn = cairo_surface_status(surface.get());
        finish(file, drawn != CAIRO_STATUS_SUCCESS ? drawn
                                                   : cairo_surface_write_to_png_stream(surface.get(), writeToFile, &file));
    }
}

std::string pngPagePath(const std::string& path, int number, int pageCount) {
    if (pageCount <= 1) return path;
    const std::filesystem::path original(path);
    std::filesystem::path numbered = original;
    // Padded to the width of the page count, so that the files sort in page order.
    const std::size_t width = std::to_string(pageCount).size();
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    numbered.replace_filename(original.stem().string() + "-" + digits + original.extension().string());
    return numbered.string();
}

}  // namespace pagewright
