#pragma once
// Sends a finished PDF to a CUPS print queue. The server is the one libcups is pointed at:
// CUPS_SERVER, the client configuration, or the local default.

#include <string>

namespace pagewright {

// A job the print server accepted: the queue that took it and the job's number there.
struct PrintJob {
    std::string queue;
    int id = 0;
};

// Submits `pdfPath` as one job titled `title` to `queue`, or to the default destination
// when `queue` is empty, and returns the job once the server has accepted it. Raises
// brackwell::Error naming the queue and the server's reason when there is no such printer,
// no default one, or the job is refused, and naming the file when it cannot be read.
PrintJob printPdf(const std::string& pdfPath, const std::string& queue, const std::string& title);

}  // namespace pagewright
