#pragma once
// Sends a finished PDF to a CUPS print queue. The server is the one libcups is pointed at:
// CUPS_SERVER, the client configuration, or the local default.

#include <string>

namespace pagewright {

// Submits `pdfPath` as one job titled `title` to `queue`, or to the default destination
// when `queue` is empty, and returns once the server has accepted the job. Raises
// brackwell::Error naming the queue and the server's reason when there is no such printer,
// no default one, or the job is refused, and naming the file when it cannot be read.
void printPdf(const std::string& pdfPath, const std::string& queue, const std::string& title);

}  // namespace pagewright
