#include "pagewright/printing.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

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

// The libcups functions printing uses. The library is loaded at the first print job rather
// than with the program: it brings some twenty libraries of its own (TLS, Kerberos, D-Bus),
// whose loading every run that prints nothing would pay for.
struct Cups {
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsLastError) lastError;
    decltype(&::ippErrorString) errorString;
    decltype(&::cupsSetServer) setServer;
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) connect;
    decltype(&::httpClose) close;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsPrintFile2) printFile;
};

constexpr const char* kCupsLibrary = "libcups.so.2";

// Sets `function` to the library's `name`; false when the library lacks it.
template <typename Function>
bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// libcups's functions, loaded once, or why they could not be.
struct LoadedCups {
    std::optional<Cups> functions;
    std::string error;
};

LoadedCups loadCups() {
    void* library = ::dlopen(kCupsLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return {std::nullopt, ::dlerror()};
    Cups f{};
    if (bind(library, "cupsLastErrorString", f.lastErrorString) && bind(library, "cupsLastError", f.lastError) &&
        bind(library, "ippErrorString", f.errorString) && bind(library, "cupsSetServer", f.setServer) &&
        bind(library, "cupsServer", f.server) && bind(library, "ippPort", f.port) &&
        bind(library, "cupsEncryption", f.encryption) && bind(library, "httpConnect2", f.connect) &&
        bind(library, "httpClose", f.close) && bind(library, "cupsGetNamedDest", f.getNamedDest) &&
        bind(library, "cupsFreeDests", f.freeDests) && bind(library, "cupsAddOption", f.addOption) &&
        bind(library, "cupsFreeOptions", f.freeOptions) && bind(library, "cupsPrintFile2", f.printFile))
        return {f, {}};
    return {std::nullopt, ::dlerror()};
}

// libcups's functions; raises the printer error when the library cannot be loaded.
const Cups& cups() {
    static const LoadedCups loaded = loadCups();
    if (!loaded.functions) {
        raisePrinterError(std::string("cannot load the printing library ") + kCupsLibrary + " (" + loaded.error +
                          "); install the CUPS client library (libcups2)");
    }
    return *loaded.functions;
}

// What libcups last said went wrong.
std::string lastCupsError() {
    const char* text = cups().lastErrorString();
    return text != nullptr && *text != '\0' ? text : cups().errorString(cups().lastError());
}

struct HttpCloser {
    void operator()(http_t* http) const { cups().close(http); }
};
struct DestinationFreer {
    void operator()(cups_dest_t* destination) const { cups().freeDests(1, destination); }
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

std::optional<PrintJob> printDocument(const Document& document, const std::string& queue, const PageStep& step) {
    PrintFile file;
    if (!renderPdf(document, file.path(), step)) return std::nullopt;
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
    const Cups& library = cups();
    library.setServer(nullptr);
    const std::string server = library.server();
    const std::unique_ptr<http_t, HttpCloser> http(
        library.connect(server.c_str(), library.port(), nullptr, AF_UNSPEC, library.encryption(), 1, kConnectTimeoutMs, nullptr));
    if (!http) raisePrinterError("cannot reach the print server \"" + server + "\" for " + named + ": " + lastCupsError());

    // No name asks for the user's default: LPDEST or PRINTER, lpoptions, then the server's.
    const std::unique_ptr<cups_dest_t, DestinationFreer> destination(
        library.getNamedDest(http.get(), queue.empty() ? nullptr : queue.c_str(), nullptr));
    if (!destination) {
        if (queue.empty()) {
            raisePrinterError("no printer queue was named and the print server \"" + server + "\" has no default printer (" +
                              lastCupsError() + "); name a queue or set a default one with lpoptions -d");
        }
        raisePrinterError("the print server \"" + server + "\" has no printer queue \"" + queue + "\": " + lastCupsError());
    }
    cups_option_t* options = nullptr;
    const int optionCount = library.addOption("document-format", CUPS_FORMAT_PDF, 0, &options);
    const int job = library.printFile(http.get(), destination->name, pdfPath.c_str(), title.c_str(), optionCount, options);
    library.freeOptions(optionCount, options);
    if (job <= 0) {
        raisePrinterError("the printer queue \"" + std::string(destination->name) + "\" did not accept \"" + title +
                          "\": " + lastCupsError());
    }
    return {destination->name, job};
}

}  // namespace pagewright
