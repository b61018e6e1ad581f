/*
 * Draws a page's items in list order, so later ones cover earlier ones. PagePainter passes the
 * page to its Drawer, where std::visit picks the overload for each item's type. Boxes and line
 * ends are converted from millimetres to points there; line widths are in points already.
 */
#include "pagewright/page_painter.h"

#include <algorithm>
#include <variant>

#include "pagewright/font_cache.h"
#include "pagewright/picture.h"

namespace pagewright {

namespace {

void setColor(cairo_t* cairo, const Color& color) { cairo_set_source_rgb(cairo, color.red, color.green, color.blue); }

}  // namespace

// The same code serves every kind of surface.
class PagePainter::Drawer {
public:
    explicit Drawer(cairo_t* cairo) : cairo_(cairo), fonts_(cairo) {}

    void draw(const Page& page) {
        for (const Item& item : page.items) std::visit(*this, item);
    }

    void operator()(const TextItem& item) {
        setColor(cairo_, item.color);
        fonts_.draw(item);
    }

    // Scaled to fit the box, keeping its aspect ratio, and centred in it.
    void operator()(const PictureItem& item) {
        // The negated comparison also skips a box whose size is NaN.
        if (item.path.empty() || !(item.box.width > 0 && item.box.height > 0)) return;
        // The surface stays owned by pictures_, so it is not destroyed here.
        cairo_surface_t* picture = pictures_.picture(item.path);
        if (picture == nullptr) return;
        const double width = cairo_image_surface_get_width(picture);
        const double height = cairo_image_surface_get_height(picture);
        if (width <= 0 || height <= 0) return;
        const double boxWidth = points(item.box.width);
        const double boxHeight = points(item.box.height);
        // The smaller ratio fits both ways: 200 x 100 pixels in a box of 100 x 100 points give
        // 0.5, so 100 x 50 points, moved down by 25.
        const double scale = std::min(boxWidth / width, boxHeight / height);
        // Keeps the shift, scale and picture source from carrying over to the next item.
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
            // Preserving the path lets the outline below reuse it, drawn over the fill's edge.
            cairo_fill_preserve(cairo_);
        }
        if (item.stroke && item.lineWidthPt > 0) {
            setColor(cairo_, *item.stroke);
            cairo_set_line_width(cairo_, item.lineWidthPt);
            cairo_stroke_preserve(cairo_);
        }
        // Drops the path, which is still there even with neither fill nor stroke; the next item's
        // stroke would otherwise include it.
        cairo_new_path(cairo_);
    }

private:
    cairo_t* cairo_;
    FontCache fonts_;
    PictureCache pictures_;
};

const std::vector<Page>& pagesOf(const Document& document) {
    // Static, because a reference to it is returned; otherwise the reference is into the document,
    // which must outlive its use.
    static const std::vector<Page> blank(1);
    return document.pages.empty() ? blank : document.pages;
}

PagePainter::PagePainter(cairo_t* cairo) : drawer_(std::make_unique<Drawer>(cairo)) {}

// Defined here because unique_ptr needs the complete Drawer to delete it.
PagePainter::~PagePainter() = default;

void PagePainter::draw(const Page& page) { drawer_->draw(page); }

}  // namespace pagewright
