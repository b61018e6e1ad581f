#pragma once
// The one drawing code of the PDF, the PNG images, the printer and the preview window:
// the items of a page drawn onto a cairo context.

#include <cairo.h>

#include <memory>
#include <vector>

#include "pagewright/page_model.h"

namespace pagewright {

// Draws pages onto one cairo context whose user space is in points from the top-left
// corner of the page, with the context's fonts, each picture decoded once for all pages.
class PagePainter {
public:
    explicit PagePainter(cairo_t* cairo);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    void draw(const Page& page);

private:
    class Drawer;
    std::unique_ptr<Drawer> drawer_;
};

// The pages a document draws: one blank page for a document without pages, so that the
// output exists.
const std::vector<Page>& pagesOf(const Document& document);

}  // namespace pagewright
