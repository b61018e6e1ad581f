/*
 * Draws a laid-out document with one PagePainter on a cairo surface and sends the bytes through
 * AtomicFile, as one PDF or as one PNG per page. Both renderers check the page size first, ask
 * outputStopped before each page, and turn a bad cairo status into an error through checkSurface
 * and finish. The PDF streams straight into its file, which is committed at the end or discarded
 * when stopped. PNG pages are written in a staging folder and committed together, and only then
 * are the pages of an earlier export removed.
 */
#include "pagewright/drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>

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
#include "pagewright/interrupt.h"
#include "pagewright/page_painter.h"
#include "pagewright/png_mark.h"
#include "pagewright/staging_folder.h"

namespace pagewright {

namespace {

constexpr std::int32_t kInvalidArgument = 5;
// The largest image cairo makes, in pixels each way.
constexpr double kMaxImageSide = 32767;
// The digits of a PNG page number, zeros in front.
constexpr std::size_t kPageDigits = 4;

// Drops the reference the create call returned. cairo counts references, so a context still using
// the surface keeps it alive.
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
    // Negated so that NaN, for which every comparison is false, is refused along with zero and
    // negative sizes; infinity passes and needs isfinite.
    if (!(document.widthMm > 0 && document.heightMm > 0) || !std::isfinite(document.widthMm) ||
        !std::isfinite(document.heightMm)) {
        raiseInvalidArgument("the page size " + std::to_string(document.widthMm) + " x " +
                             std::to_string(document.heightMm) + " mm is not a size");
    }
}

// cairo's stream callback. The closure is the AtomicFile given when the surface was made, so that
// file must stay open until the surface is finished.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<AtomicFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t writeMarkedPng(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<MarkedPngStream*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                       : CAIRO_STATUS_WRITE_ERROR;
}

// Renames the finished output into place, or raises with the reason it failed. A write
// error carries its own reason in the file.
void finish(AtomicFile& file, cairo_status_t status) {
    // Any other status means the drawing itself failed, so the file is discarded and commit() is
    // not reached.
    if (status != CAIRO_STATUS_SUCCESS && status != CAIRO_STATUS_WRITE_ERROR) {
        file.discard();
        raiseFileAccessError(file.name(), cairo_status_to_string(status));
    }
    file.commit();
}

// Raises, naming the output, when cairo could not make the surface to draw it on (out of
// memory, most often).
void checkSurface(cairo_surface_t* surface, const std::string& output) {
    // cairo returns a surface object even when it fails, never a null pointer, so the status has
    // to be asked.
    if (const cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS)
        raiseFileAccessError(output, std::string("cannot draw its pages: ") + cairo_status_to_string(status));
}

// The PDF's creation date from the document's, so that the same report printed at the
// same moment gives the same file; cairo would take the moment the file is written.
void setCreationDate(cairo_surface_t* surface, double printedAt) {
    // Zero or less counts as no print moment, and the date is then left to cairo.
    if (printedAt <= 0) return;
    const brackwell::ole::DateTimeParts parts = brackwell::ole::split(printedAt);
    char text[64];
    // cairo takes the date in ISO 8601 form, so month, day and time are padded to two digits
    // (March is 03); the cast drops any fraction of a second.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(parts.date.year()),
                  static_cast<unsigned>(parts.date.month()), static_cast<unsigned>(parts.date.day()), parts.hour,
                  parts.minute, static_cast<int>(parts.second));
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, text);
}

}  // namespace

// The interrupt is asked first, so the step is not called once one has arrived; an empty step
// stops nothing. Index 0 of 3 pages is announced as page 1 of 3.
bool outputStopped(const PageStep& step, int index, int pageCount) {
    return interruptRequested() || (step && !step(index + 1, pageCount));
}

bool renderPdf(const Document& document, const std::string& path, const PageStep& step) {
    // Checked before the file is opened; the overload checks again for callers that bring their
    // own file.
    checkPageSize(document);
    AtomicFile file(path);
    return renderPdf(document, file, step);
}

bool renderPdf(const Document& document, AtomicFile& file, const PageStep& step) {
    checkPageSize(document);
    const SurfacePtr surface(cairo_pdf_surface_create_for_stream(writeToFile, &file, points(document.widthMm),
                                                                 points(document.heightMm)));
    checkSurface(surface.get(), file.name());
    if (!document.title.empty())
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, document.title.c_str());
    if (!document.creator.empty())
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, document.creator.c_str());
    setCreationDate(surface.get(), document.printedAt);
    bool interrupted = false;
    {
        // This scope ends the painter and the context before the surface is finished, so nothing
        // can still draw on it.
        const CairoPtr cairo(cairo_create(surface.get()));
        PagePainter painter(cairo.get());
        const std::vector<Page>& pages = pagesOf(document);
        const int pageCount = static_cast<int>(pages.size());
        for (int index = 0; index < pageCount; ++index) {
            interrupted = outputStopped(step, index, pageCount);
            if (interrupted) break;
            painter.draw(pages[static_cast<std::size_t>(index)]);
            cairo_show_page(cairo.get());
        }
    }
    // Finishing writes the rest of the PDF through writeToFile, so it must come before the status
    // is read and the file committed. A stopped document is finished too, so that cairo makes its
    // last writes before the discard and not from the surface's deleter.
    cairo_surface_finish(surface.get());
    if (interrupted) {
        file.discard();
        return false;
    }
    finish(file, cairo_surface_status(surface.get()));
    return true;
}

bool renderPng(const Document& document, const std::string& path, double dotsPerInch, const PageStep& step) {
    checkPageSize(document);
    if (!(dotsPerInch > 0) || !std::isfinite(dotsPerInch)) {
        raiseInvalidArgument("the resolution " + std::to_string(dotsPerInch) + " dpi is not a resolution");
    }
    // There are 25.4 mm to the inch: a page 210 mm wide at 150 dpi gives 210 / 25.4 * 150 =
    // 1240.16, rounded to 1240 pixels.
    const double width = std::round(document.widthMm / 25.4 * dotsPerInch);
    const double height = std::round(document.heightMm / 25.4 * dotsPerInch);
    // Compared as doubles, before the casts below: converting a double that does not fit an int is
    // undefined.
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        raiseInvalidArgument("a page of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is outside 1 to 32767 pixels each way");
    }
    const std::vector<Page>& pages = pagesOf(document);
    const int pageCount = static_cast<int>(pages.size());
    const std::string exportName = std::filesystem::path(path).filename().string();
    StagingFolder staging(path, "pagewright-pages");
    // One image and one painter for all pages, each page painted white before it is drawn.
    const SurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
    checkSurface(surface.get(), path);
    const CairoPtr cairo(cairo_create(surface.get()));
    // The painter draws in points of 1/72 inch, as on the PDF; at 150 dpi one point becomes 150 /
    // 72 = 2.08 pixels.
    cairo_scale(cairo.get(), dotsPerInch / 72, dotsPerInch / 72);
    PagePainter painter(cairo.get());
    for (int index = 0; index < pageCount; ++index) {
        if (outputStopped(step, index, pageCount)) return false;
        const std::string page = pngPagePath(path, index + 1, pageCount);
        AtomicFile file(staging.inside(std::filesystem::path(page).filename().string()), page);
        MarkedPngStream stream(file, exportName);
        cairo_set_source_rgb(cairo.get(), 1, 1, 1);
        cairo_paint(cairo.get());
        painter.draw(pages[static_cast<std::size_t>(index)]);
        cairo_surface_flush(surface.get());
        // An error in a cairo context stays and turns later drawing into nothing, so one check per
        // page is enough. It goes before the PNG writing, so that a half-drawn page is not
        // committed.
        const cairo_status_t drawn = cairo_status(cairo.get());
        finish(file, drawn != CAIRO_STATUS_SUCCESS ? drawn
                                                   : cairo_surface_write_to_png_stream(surface.get(), writeMarkedPng, &stream));
    }
    staging.commit();
    // Comes after the commit, so a drawing that fails or is stopped leaves the earlier pages in
    // place.
    removeEarlierPages(path, pageCount);
    return true;
}

// Page 7 of 12 of "report.png" is "report-0007.png"; of 12000 pages it is "report-00007.png". The
// width follows the page count, so the numbers of one export are equally long.
std::string pngPagePath(const std::string& path, int number, int pageCount) {
    if (pageCount <= 1) return path;
    const std::filesystem::path original(path);
    std::filesystem::path numbered = original;
    const std::size_t width = std::max(kPageDigits, std::to_string(pageCount).size());
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    numbered.replace_filename(original.stem().string() + "-" + digits + original.extension().string());
    return numbered.string();
}

void removeEarlierPages(const std::string& path, int pageCount) {
    namespace fs = std::filesystem;
    // Made absolute because a bare file name has an empty parent path, which is no folder to list.
    const fs::path target = fs::absolute(path);
    const std::string exportName = target.filename().string();
    const std::string stem = target.stem().string() + "-";
    const std::string extension = target.extension().string();
    const std::size_t width = std::max(kPageDigits, std::to_string(pageCount).size());
    // This export's own page numbered `digits`.
    const auto ours = [&](const std::string& digits) {
        // With 12 pages, "0012" is ours, but "0013" is past the end and "00012" has the wrong
        // width.
        if (pageCount <= 1 || digits.size() != width) return false;
        // Cannot throw: the caller has found digits only, and the width test keeps them as short
        // as an int's.
        const unsigned long long number = std::stoull(digits);
        return number >= 1 && number <= static_cast<unsigned long long>(pageCount);
    };
    // Named as a page of an export to `path` that is not one of this export's pages.
    const auto earlierName = [&](const std::string& name) {
        // With several pages, `path` itself is left over from a one-page export; with one page it
        // is the file just written.
        if (name == exportName) return pageCount > 1;
        // Asks for at least one character between stem and extension, which also keeps the substr
        // length below from wrapping.
        if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) || !name.ends_with(extension))
            return false;
        const std::string digits = name.substr(stem.size(), name.size() - stem.size() - extension.size());
        return std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }) &&
               !ours(digits);
    };
    // Collected first and removed later, since it is unspecified what an iterator sees of a folder
    // that changes meanwhile.
    std::vector<fs::path> earlier;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path(), ec)) {
        // Only a page that says it was written by an export to this name: any other file of
        // such a name is the user's, and so is a page written before pages were marked.
        if (!fs::is_regular_file(entry.symlink_status(ec))) continue;
        if (earlierName(entry.path().filename().string()) && isPageOfExport(entry.path(), exportName))
            earlier.push_back(entry.path());
    }
    for (const fs::path& page : earlier) {
        // A file already gone gives false with `ec` clear, which is no failure.
        if (!fs::remove(page, ec) && ec)
            raiseFileAccessError(page.string(), "it is a page of an earlier export and cannot be removed: " + ec.message());
    }
}

}  // namespace pagewright
