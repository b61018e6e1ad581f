#include "pagewright/drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/ole_date.h"
#include "pagewright/atomic_file.h"
#include "pagewright/errors.h"
#include "pagewright/font_cache.h"
#include "pagewright/interrupt.h"
#include "pagewright/picture.h"
#include "pagewright/staging_folder.h"

namespace pagewright {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr std::int32_t kInvalidArgument = 5;
// The largest image cairo makes, in pixels each way.
constexpr double kMaxImageSide = 32767;
// The digits of a PNG page number, zeros in front.
constexpr std::size_t kPageDigits = 4;

double points(double mm) { return mm * kPointsPerMm; }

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

// A document without pages still gives one blank page, so that the output exists.
const std::vector<Page>& pagesOf(const Document& document) {
    static const std::vector<Page> blank(1);
    return document.pages.empty() ? blank : document.pages;
}

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<AtomicFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Renames the finished output into place, or raises with the reason it failed. A write
// error carries its own reason in the file.
void finish(AtomicFile& file, cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS && status != CAIRO_STATUS_WRITE_ERROR) {
        file.discard();
        raiseFileAccessError(file.name(), cairo_status_to_string(status));
    }
    file.commit();
}

// The PDF's creation date from the document's, so that the same report printed at the
// same moment gives the same file; cairo would take the moment the file is written.
void setCreationDate(cairo_surface_t* surface, double printedAt) {
    if (printedAt <= 0) return;
    const brackwell::ole::DateTimeParts parts = brackwell::ole::split(printedAt);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(parts.date.year()),
                  static_cast<unsigned>(parts.date.month()), static_cast<unsigned>(parts.date.day()), parts.hour,
                  parts.minute, static_cast<int>(parts.second));
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, text);
}

void setColor(cairo_t* cairo, const Color& color) { cairo_set_source_rgb(cairo, color.red, color.green, color.blue); }

PangoAlignment pangoAlignment(Align align) {
    switch (align) {
        case Align::Centre: return PANGO_ALIGN_CENTER;
        case Align::Right: return PANGO_ALIGN_RIGHT;
        case Align::Left: break;
    }
    return PANGO_ALIGN_LEFT;
}

// Draws the items of a page onto a cairo context whose user space is in points from the
// top-left corner of the page. The same code serves every kind of surface.
class PageDrawer {
public:
    PageDrawer(cairo_t* cairo, PictureCache& pictures) : cairo_(cairo), fonts_(cairo), pictures_(pictures) {}

    void draw(const Page& page) {
        for (const Item& item : page.items) std::visit(*this, item);
    }

    // A text sits at the top of its box, against the left edge, the middle or the right
    // edge. A text wider than its box is shortened to end in an ellipsis inside it, so it
    // never runs into its neighbours or off the page.
    void operator()(const TextItem& item) {
        if (item.text.empty()) return;
        PangoLayout* layout = fonts_.layout(item.font, item.text.data(), static_cast<int>(item.text.size()));
        pango_layout_set_alignment(layout, pangoAlignment(item.align));
        pango_layout_set_width(layout, item.box.width > 0 ? pango_units_from_double(points(item.box.width)) : -1);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_extents(layout, &ink, &logical);
        double x = points(item.box.x);
        if (item.align != Align::Left && pango_layout_is_ellipsized(layout)) {
            // Pango leaves the width the shortened text does not use after the ellipsis;
            // moving the text over by it keeps the text against its edge or middle.
            const double unused = static_cast<double>(logical.x + logical.width - ink.x - ink.width) / PANGO_SCALE;
            x += item.align == Align::Right ? unused : unused / 2;
        }
        const double y = points(item.box.y) - static_cast<double>(logical.y) / PANGO_SCALE;
        setColor(cairo_, item.color);
        cairo_move_to(cairo_, x, y);
        pango_cairo_show_layout(cairo_, layout);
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

}  // namespace

bool renderPdf(const Document& document, const std::string& path) {
    checkPageSize(document);
    AtomicFile file(path);
    const SurfacePtr surface(cairo_pdf_surface_create_for_stream(writeToFile, &file, points(document.widthMm),
                                                                 points(document.heightMm)));
    if (!document.title.empty())
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, document.title.c_str());
    if (!document.creator.empty())
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, document.creator.c_str());
    setCreationDate(surface.get(), document.printedAt);
    bool interrupted = false;
    {
        const CairoPtr cairo(cairo_create(surface.get()));
        PictureCache pictures;
        PageDrawer drawer(cairo.get(), pictures);
        for (const Page& page : pagesOf(document)) {
            interrupted = interruptRequested();
            if (interrupted) break;
            drawer.draw(page);
            cairo_show_page(cairo.get());
        }
    }
    cairo_surface_finish(surface.get());
    if (interrupted) {
        file.discard();
        return false;
    }
    finish(file, cairo_surface_status(surface.get()));
    return true;
}

bool renderPng(const Document& document, const std::string& path, double dotsPerInch) {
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
    StagingFolder staging(path, "pagewright-pages");
    PictureCache pictures;
    for (int index = 0; index < pageCount; ++index) {
        if (interruptRequested()) return false;
        const std::string page = pngPagePath(path, index + 1, pageCount);
        AtomicFile file(staging.inside(std::filesystem::path(page).filename().string()), page);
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
    staging.commit();
    removeEarlierPages(path, pageCount);
    return true;
}

std::string pngPagePath(const std::string& path, int number, int pageCount) {
    if (pageCount <= 1) return path;
    const std::filesystem::path original(path);
    std::filesystem::path numbered = original;
    std::string digits = std::to_string(number);
    const std::size_t width = std::max(kPageDigits, std::to_string(pageCount).size());
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    numbered.replace_filename(original.stem().string() + "-" + digits + original.extension().string());
    return numbered.string();
}

void removeEarlierPages(const std::string& path, int pageCount) {
    namespace fs = std::filesystem;
    const fs::path target = fs::absolute(path);
    const std::string stem = target.stem().string() + "-";
    const std::string extension = target.extension().string();
    const std::size_t width = std::max(kPageDigits, std::to_string(pageCount).size());
    // This export's own page numbered `digits`.
    const auto ours = [&](const std::string& digits) {
        if (pageCount <= 1 || digits.size() != width) return false;
        const unsigned long long number = std::stoull(digits);
        return number >= 1 && number <= static_cast<unsigned long long>(pageCount);
    };
    std::vector<fs::path> earlier;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const fs::file_status status = entry.symlink_status(ec);
        if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;
        const std::string name = entry.path().filename().string();
        if (name == target.filename().string()) {
            if (pageCount > 1) earlier.push_back(entry.path());
            continue;
        }
        if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) || !name.ends_with(extension))
            continue;
        const std::string digits = name.substr(stem.size(), name.size() - stem.size() - extension.size());
        if (std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }) && !ours(digits))
            earlier.push_back(entry.path());
    }
    for (const fs::path& page : earlier) {
        if (!fs::remove(page, ec) && ec)
            raiseFileAccessError(page.string(), "it is a page of an earlier export and cannot be removed: " + ec.message());
    }
}

}  // namespace pagewright
