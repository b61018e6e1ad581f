#pragma once
// Writes a laid-out document with cairo: a PDF with embedded fonts and selectable text, or
// PNG page images, drawn by the one page painter.

#include <string>

#include "pagewright/page_model.h"

namespace pagewright {

class AtomicFile;

// Writes the whole document as one PDF file, with its title and creator. Raises
// brackwell::Error when the file cannot be written. An interrupt while it draws, or `step`
// answering false, stops it: false, and nothing is written.
bool renderPdf(const Document& document, const std::string& path, const PageStep& step = {});
// The same into a file opened for it, which is committed, or discarded when the drawing
// is stopped.
bool renderPdf(const Document& document, AtomicFile& file, const PageStep& step = {});

// Writes one PNG per page: `path` for a one-page document, else `path` with "-N" before
// its extension for page N, N of four digits ("all-0001.png" ... "all-0013.png", more
// only past 9999 pages), so that the files sort in page order. The pages appear together
// once all are drawn, and the pages an earlier export to `path` left beside them that
// this one did not write are removed. Each page carries a mark naming the software and the
// export, by which a later export tells its pages from the user's own files. Raises
// brackwell::Error when a file cannot be written, and then nothing beside `path` has
// changed; an interrupt while it draws, or `step` answering false, stops it the same way
// and gives false.
bool renderPng(const Document& document, const std::string& path, double dotsPerInch = 150,
               const PageStep& step = {});

// Whether the output of page `index` (from 0) of `pageCount` is to stop before it: an
// interrupt arrived, or `step`, asked with the page's number, answered false.
bool outputStopped(const PageStep& step, int index, int pageCount);

// The PNG file name of page `number` as renderPng names it.
std::string pngPagePath(const std::string& path, int number, int pageCount);

// Removes the page files that an export to `path` of another page count left in its
// folder: "NAME-DIGITS.png" files, and `path` itself when there are several pages, that are
// not among this export's `pageCount` pages and carry the mark of an export to that name.
// Files without the mark are never touched. Raises brackwell::Error naming a file that
// cannot be removed.
void removeEarlierPages(const std::string& path, int pageCount);

}  // namespace pagewright
