#pragma once
// Printing a laid-out document as one job: on Linux a PDF handed to a CUPS queue, on
// Windows the pages drawn on the printer through the spooler.

#include <optional>
#include <string>

#include "pagewright/page_model.h"

namespace pagewright {

// A job the printer accepted: the printer (queue) that took it and the job's number there.
struct PrintJob {
    std::string queue;
    int id = 0;
};

// What the user chose to print: the printer (empty: the one the host configured), how many
// copies, and the pages, from `firstPage` to `lastPage` (counting from 1; 0 for all).
struct PrintChoice {
    std::string printer;
    int copies = 1;
    int firstPage = 0;
    int lastPage = 0;
};

// The pages of `document` that `choice` prints: those of its range (all when it names none,
// and at least the last when it starts beyond it), and those `copies` times over, one whole
// copy after the other.
Document chosenPages(const Document& document, const PrintChoice& choice);

// Prints the document as one job titled with the document's title on the printer `queue`,
// or on the default printer when `queue` is empty, and returns the job once it is handed
// over. An interrupt while the pages are drawn, or `step` answering false, stops it:
// nothing, and no job is left. Raises brackwell::Error naming the printer and the system's
// reason when it cannot be opened, there is no default one, or the job is refused.
std::optional<PrintJob> printDocument(const Document& document, const std::string& queue, const PageStep& step = {});

#ifndef _WIN32
// Submits `pdfPath` as one job titled `title` to `queue`, or to the default destination
// when `queue` is empty, and returns the job once the server has accepted it. Raises
// brackwell::Error naming the queue and the server's reason when there is no such printer,
// no default one, or the job is refused, and naming the file when it cannot be read. The
// server is the one libcups is pointed at: CUPS_SERVER, the client configuration, or the
// local default.
PrintJob printPdf(const std::string& pdfPath, const std::string& queue, const std::string& title);
#endif

}  // namespace pagewright
