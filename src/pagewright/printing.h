#pragma once
// Printing a laid-out document as one job: on Linux a PDF handed to a CUPS queue, on
// Windows the pages drawn on the printer through the spooler.

#include <string>

#include "pagewright/page_model.h"

namespace pagewright {

// Prints the document as one job titled `title` on the printer `queue`, or on the default
// printer when `queue` is empty, and returns once the job is handed over. Raises
// brackwell::Error naming the printer and the system's reason when it cannot be opened,
// there is no default one, or the job is refused.
void printDocument(const Document& document, const std::string& queue, const std::string& title);

// Linux: the server is the one libcups is pointed at: CUPS_SERVER, the client
// configuration, or the local default.

// Submits `pdfPath` as one job titled `title` to `queue`, or to the default destination
// when `queue` is empty, and returns once the server has accepted the job. Raises
// brackwell::Error naming the queue and the server's reason when there is no such printer,
// no default one, or the job is refused, and naming the file when it cannot be read.
void printPdf(const std::string& pdfPath, const std::string& queue, const std::string& title);

}  // namespace pagewright
