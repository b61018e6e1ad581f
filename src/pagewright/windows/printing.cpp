/*
 * Prints a document through the Windows spooler and hands back the printer's name and the job
 * number. The job object opens the printer's device context and starts the document; cairo then
 * draws each page on that context between StartPage and EndPage. Only an explicit end() hands the
 * job over, so an error or an interruption before it makes the destructor abandon the job.
 * Failures reach the caller as one kind of error, which carries the system's own description where
 * a Windows call failed.
 */
#include <windows.h>
#include <winspool.h>

#include <cairo-win32.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "pagewright/drawing.h"
#include "pagewright/page_painter.h"
#include "pagewright/errors.h"
#include "pagewright/printing.h"
#include "platform/windows/wide_text.h"

namespace pagewright {

namespace {

constexpr std::int32_t kPrinterError = 482;

[[noreturn]] void raisePrinterError(const std::string& text) {
    throw brackwell::Error(kPrinterError, kErrorSource, "Printer error: " + text);
}

// The system's description of its last error, without the line break it ends in.
std::string lastErrorText() {
    // Read before anything else, since later system calls may overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Falls back to the bare number, such as "error 1234", when the system has no text for it.
    std::wstring message = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    if (text != nullptr) ::LocalFree(text);
    // Also drops the full stop, as callers put the text inside a longer message: "Access is
    // denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
        message.pop_back();
    }
    return brackwell::platform::fromWide(message);
}

std::wstring defaultPrinter() {
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    std::wstring name(size, L'\0');
    if (size == 0 || !::GetDefaultPrinterW(name.data(), &size)) {
        raisePrinterError("no printer was named and the system has no default printer (" + lastErrorText() +
                          "); name one or set a default printer in the system's printer settings");
    }
    // The size counts the terminating null: a name of 5 characters reports 6 and is cut back to 5.
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

// A printer's device context with one document open on it; the document is ended, or
// abandoned when the job failed or was cancelled, when it goes.
class SpoolerJob {
public:
    SpoolerJob(const std::wstring& printer, const std::string& shownName, const std::string& title) {
        HANDLE handle = nullptr;
        // The handle serves only to check that the printer can be opened, with an error that names
        // it; drawing goes through the device context.
        if (!::OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) {
            raisePrinterError("the printer " + shownName + " cannot be opened: " + lastErrorText());
        }
        ::ClosePrinter(handle);
        dc_ = ::CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr);
        if (dc_ == nullptr) raisePrinterError("the printer " + shownName + " cannot be drawn on: " + lastErrorText());
        const std::wstring wideTitle = brackwell::platform::toWide(title);
        DOCINFOW document{};
        document.cbSize = sizeof document;
        document.lpszDocName = wideTitle.c_str();
        id_ = ::StartDocW(dc_, &document);
        if (id_ <= 0) {
            // Saved before DeleteDC can change the last error. The context is deleted by hand here
            // because a constructor that throws never reaches its destructor.
            const std::string reason = lastErrorText();
            ::DeleteDC(dc_);
            raisePrinterError("the printer " + shownName + " did not accept \"" + title + "\": " + reason);
        }
    }
    ~SpoolerJob() {
        if (open_) ::AbortDoc(dc_);
        ::DeleteDC(dc_);
    }
    SpoolerJob(const SpoolerJob&) = delete;
    SpoolerJob& operator=(const SpoolerJob&) = delete;

    HDC dc() const { return dc_; }
    // The spooler's number for the job.
    int id() const { return id_; }
    void end() {
        // Cleared before EndDoc, so that a failure there does not lead the destructor to call
        // AbortDoc as well.
        open_ = false;
        if (::EndDoc(dc_) <= 0) raisePrinterError("the job could not be handed to the spooler: " + lastErrorText());
    }

private:
    HDC dc_ = nullptr;
    int id_ = 0;
    bool open_ = true;
};

}  // namespace

// Drawn with cairo's printing surface, which turns the pages into the printer's own GDI
// calls; the paper's corner is the page's, whatever margin the printer cannot print on.
std::optional<PrintJob> printDocument(const Document& document, const std::string& queue, const PageStep& step) {
    const std::wstring printer = queue.empty() ? defaultPrinter() : brackwell::platform::toWide(queue);
    const std::string printerName = brackwell::platform::fromWide(printer);
    const std::string shownName = "\"" + printerName + "\"";
    SpoolerJob job(printer, shownName, document.title);
    // Device pixels per point: at 600 dpi, 600 / 72 is about 8.33, so 72 points cover 600 pixels.
    const double scaleX = ::GetDeviceCaps(job.dc(), LOGPIXELSX) / 72.0;
    const double scaleY = ::GetDeviceCaps(job.dc(), LOGPIXELSY) / 72.0;
    const double offsetX = ::GetDeviceCaps(job.dc(), PHYSICALOFFSETX);
    const double offsetY = ::GetDeviceCaps(job.dc(), PHYSICALOFFSETY);
    cairo_surface_t* surface = cairo_win32_printing_surface_create(job.dc());
    cairo_t* cairo = cairo_create(surface);
    std::string failure;
    bool interrupted = false;
    {
        // The inner block destroys the painter while the cairo context it was given still exists.
        PagePainter painter(cairo);
        const std::vector<Page>& pages = pagesOf(document);
        const int pageCount = static_cast<int>(pages.size());
        for (int index = 0; index < pageCount; ++index) {
            const Page& page = pages[static_cast<std::size_t>(index)];
            // Asked before StartPage, so stopping never leaves a page open.
            interrupted = outputStopped(step, index, pageCount);
            if (interrupted) break;
            if (::StartPage(job.dc()) <= 0) {
                // Recorded rather than thrown, so that the cairo objects are still released after
                // the loop.
                failure = "the printer refused a page: " + lastErrorText();
                break;
            }
            cairo_save(cairo);
            // The offsets are in pixels, so they are applied before the scale. With an offset of
            // 100 at 600 dpi, x = 72 points lands on 600 - 100 = 500.
            cairo_translate(cairo, -offsetX, -offsetY);
            cairo_scale(cairo, scaleX, scaleY);
            painter.draw(page);
            cairo_restore(cairo);
            cairo_show_page(cairo);
            if (::EndPage(job.dc()) <= 0) {
                failure = "the printer refused a page: " + lastErrorText();
                break;
            }
        }
    }
    // A cairo context keeps its first error, so one check covers all the pages; it must come
    // before the context is destroyed.
    cairo_status_t status = cairo_status(cairo);
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (failure.empty() && status != CAIRO_STATUS_SUCCESS) {
        failure = std::string("the pages could not be drawn: ") + cairo_status_to_string(status);
    }
    if (!failure.empty()) raisePrinterError(failure + " (printer " + shownName + ")");
    if (interrupted) return std::nullopt;
    job.end();
    return PrintJob{printerName, job.id()};
}

}  // namespace pagewright
