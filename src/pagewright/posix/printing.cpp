#include "pagewright/printing.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/error.h"
#include "pagewright/atomic_file.h"
#include "pagewright/drawing.h"
#include "pagewright/errors.h"
#include "pagewright/interrupt.h"
#include "platform/files.h"

namespace pagewright {

namespace {

constexpr std::int32_t kPrinterError = 482;
constexpr std::int32_t kPathFileAccessError = 75;
constexpr int kConnectTimeoutMs = 30000;

[[noreturn]] void raisePrinterError(const std::string& text) {
    throw brackwell::Error(kPrinterError, kErrorSource, "Printer error: " + text);
}

// What libcups last said went wrong.
std::string lastCupsError() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
struct DestinationFreer {
    void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
};

// A temporary PDF for one print job, removed once the job is handed over.
class PrintFile {
public:
    PrintFile() {
        const std::string base = (std::filesystem::temp_directory_path() / "pagewright-print.pdf").string();
        if (int error = brackwell::platform::createUniqueFile(base, path_))
            raiseFileAccessError(base, std::string("cannot create a temporary file for printing: ") + std::strerror(error));
        removal_.emplace(path_);
    }
    ~PrintFile() { std::remove(path_.c_str()); }
    PrintFile(const PrintFile&) = delete;
    PrintFile& operator=(const PrintFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::optional<RemovedOnInterrupt> removal_;
};

}  // namespace

std::optional<PrintJob> printDocument(const Document& document, const std::string& queue) {
    PrintFile file;
    if (!renderPdf(document, file.path())) return std::nullopt;
    return printPdf(file.path(), queue, document.title);
}

PrintJob printPdf(const std::string& pdfPath, const std::string& queue, const std::string& title) {
    if (!std::ifstream(pdfPath, std::ios::binary)) {
        throw brackwell::Error(kPathFileAccessError, kErrorSource,
                               "Path/File access error: cannot read \"" + pdfPath + "\" to print it: " +
                                   std::strerror(errno));
    }
    const std::string named = queue.empty() ? "the default printer" : "the printer queue \"" + queue + "\"";
    // libcups keeps the server it found for the thread; read CUPS_SERVER afresh, so a
    // change since the last job counts.
    cupsSetServer(nullptr);
    const std::string server = cupsServer();
    const std::unique_ptr<http_t, HttpCloser> http(
        httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
    if (!http) raisePrinterError("cannot reach the print server \"" + server + "\" for " + named + ": " + lastCupsError());

    // No name asks for the user's default: LPDEST or PRINTER, lpoptions, then the server's.
    const std::unique_ptr<cups_dest_t, DestinationFreer> destination(
        cupsGetNamedDest(http.get(), queue.empty() ? nullptr : queue.c_str(), nullptr));
    if (!destination) {
        if (queue.empty()) {
            raisePrinterError("no printer queue was named and the print server \"" + server + "\" has no default printer (" +
                              lastCupsError() + "); name a queue or set a default one with lpoptions -d");
        }
        raisePrinterError("the print server \"" + server + "\" has no printer queue \"" + queue + "\": " + lastCupsError());
    }
    cups_option_t* options = nullptr;
    const int optionCount = cupsAddOption("document-format", CUPS_FORMAT_PDF, 0, &options);
    const int job = cupsPrintFile2(http.get(), destination->name, pdfPath.c_str(), title.c_str(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job <= 0) {
        raisePrinterError("the printer queue \"" + std::string(destination->name) + "\" did not accept \"" + title +
                          "\": " + lastCupsError());
    }
    return {destination->name, job};
}

}  // namespace pagewright
