#include "pagewright/drawing.h"

#include "core/error.h"
#include "pagewright/errors.h"

namespace pagewright {

namespace {

[[noreturn]] void notAvailable(const char* what, const std::string& path) {
    throw brackwell::Error(errors::kInvalidCall, kErrorSource,
                           std::string(what) + " output (\"" + path +
                               "\") is not available in this Windows build yet; set Destination to 7 (JSON file) or "
                               "8 (text file)");
}

}  // namespace

// The drawing of PDF and PNG pages needs cairo, which this build does not have yet.
bool renderPdf(const Document&, const std::string& path) { notAvailable("PDF", path); }

bool renderPng(const Document&, const std::string& path, double) { notAvailable("PNG", path); }

}  // namespace pagewright
