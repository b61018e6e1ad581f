#pragma once
// Draws a laid-out document with cairo and pango: a PDF with embedded fonts and
// selectable text, or PNG page images, from the same drawing code.

#include <string>

#include "pagewright/page_model.h"

namespace pagewright {

// Writes the whole document as one PDF file, with its title and creator. Raises
// brackwell::Error when the file cannot be written.
void renderPdf(const Document& document, const std::string& path);

// Writes one PNG per page: `path` for a one-page document, else `path` with "-N" before
// its extension for page N, N padded with zeros to the width of the page count
// ("all-01.png" ... "all-13.png") so that the files sort in page order. Raises brackwell::Error when a file cannot be written.
void renderPng(const Document& document, const std::string& path, double dotsPerInch = 150);

// The PNG file name of page `number` as renderPng names it.
std::string pngPagePath(const std::string& path, int number, int pageCount);

}  // namespace pagewright
