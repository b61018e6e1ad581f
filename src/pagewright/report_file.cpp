/*
 * Writes a composed report in the format its destination kind selects. The constructor opens the
 * target, so an unwritable path fails before any rendering. JSON and text then go piece by piece
 * into that open file and are committed at the end, while the PDF and PNG renderers take a whole
 * Document and their result is returned directly.
 */
#include "pagewright/report_file.h"

#include <string_view>

#include "pagewright/drawing.h"
#include "pagewright/engine.h"
#include "pagewright/json_renderer.h"
#include "pagewright/text_renderer.h"

namespace pagewright {

namespace codes = brackwell::destination;

bool isFileDestination(std::int32_t kind) {
    return kind == codes::kPdfFile || kind == codes::kJsonFile || kind == codes::kTextFile ||
           kind == destination::kPngFiles;
}

ReportFile::ReportFile(std::int32_t kind, std::string path)
    : kind_(kind), path_(std::move(path)), file_(std::in_place, path_) {
    // renderPng gets the path rather than this file, so the file is dropped uncommitted; file_ is
    // empty from here on and must not be used for this kind.
    if (kind_ == destination::kPngFiles) file_.reset();
}

bool ReportFile::write(const Composer& composer, const std::string& title, const std::string& creator,
                       const PageStep& step) {
    const auto document = [&] {
        Document document = composer.document();
        document.title = title;
        document.creator = creator;
        return document;
    };
    const auto write = [&](std::string_view piece) { file_->write(piece.data(), piece.size()); };
    switch (kind_) {
        case codes::kPdfFile: return renderPdf(document(), *file_, step);
        case codes::kJsonFile: writeJson(composer, write); break;
        case codes::kTextFile: {
            // Page by page, as each is laid out, form feeds between them.
            const int pages = composer.pageCount();
            int index = 0;
            bool stopped = false;
            composer.forEachPage([&](Page& page) {
                // Once stopped, later pages return at once without asking `step` again.
                stopped = stopped || outputStopped(step, index, pages);
                if (stopped) return;
                if (index++ > 0) write("\f");
                write(renderTextPage(page));
            });
            if (stopped) {
                file_->discard();
                return false;
            }
            break;
        }
        default: return renderPng(document(), path_, 150, step);
    }
    file_->commit();
    return true;
}

}  // namespace pagewright
