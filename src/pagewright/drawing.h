#pragma once
// Draws a laid-out document with cairo: a PDF with embedded fonts and selectable text,
// PNG page images, or the pages of a print job, from the same drawing code.

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "pagewright/page_model.h"

namespace pagewright {

class PageDrawer;
class PictureCache;

// Draws pages onto one cairo context whose user space is in points from the top-left
// corner of the page, each picture decoded once for all of them: the one drawing code of
// the PDF, the PNG images, the printer and the preview window.
class PagePainter {
public:
    explicit PagePainter(cairo_t* cairo);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    void draw(const Page& page);

private:
    std::unique_ptr<PictureCache> pictures_;
    std::unique_ptr<PageDrawer> drawer_;
};

// The pages a document draws: one blank page for a document without pages, so that the
// output exists.
const std::vector<Page>& pagesOf(const Document& document);

// Writes the whole document as one PDF file. Raises brackwell::Error when the file
// cannot be written.
void renderPdf(const Document& document, const std::string& path);

// Writes one PNG per page: `path` for a one-page document, else `path` with "-N" before
// its extension for page N, N padded with zeros to the width of the page count
// ("all-01.png" ... "all-13.png") so that the files sort in page order. Raises brackwell::Error when a file cannot be written.
void renderPng(const Document& document, const std::string& path, double dotsPerInch = 150);

// The PNG file name of page `number` as renderPng names it.
std::string pngPagePath(const std::string& path, int number, int pageCount);

}  // namespace pagewright
