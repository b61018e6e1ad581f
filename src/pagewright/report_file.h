#pragma once
// A built report written as a file, all or nothing: the PDF, JSON, text or PNG pages that
// an export destination writes and that the preview saves a copy as.

#include <cstdint>
#include <optional>
#include <string>

#include "pagewright/atomic_file.h"
#include "pagewright/composer.h"

namespace pagewright {

class ReportFile {
public:
    // Opens the file a report of the destination `kind` (6 PDF, 7 JSON, 8 text, 9 PNG
    // pages) is written to at `path`, which proves that its folder can be written; PNG pages
    // are files of their own, so for them the file opened is only the proof. Raises
    // brackwell::Error (75) naming the path when it cannot be opened.
    ReportFile(std::int32_t kind, std::string path);

    // Writes the composer's report, a PDF named with `title` and `creator`, and commits it;
    // false, with nothing written, when `step` stopped it at a page (or an interrupt did).
    // Raises brackwell::Error when it cannot be written whole. Once only.
    bool write(const Composer& composer, const std::string& title, const std::string& creator, const PageStep& step);

private:
    std::int32_t kind_;
    std::string path_;
    std::optional<AtomicFile> file_;
};

// Whether `kind` is a destination that writes a file.
bool isFileDestination(std::int32_t kind);

}  // namespace pagewright
