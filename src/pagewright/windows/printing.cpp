#include "pagewright/printing.h"

#include "core/error.h"
#include "pagewright/errors.h"

namespace pagewright {

PrintJob printPdf(const std::string&, const std::string& queue, const std::string&) {
    throw brackwell::Error(errors::kInvalidCall, kErrorSource,
                           "Printing" + (queue.empty() ? std::string() : " to \"" + queue + "\"") +
                               " is not available in this Windows build yet; set Destination to 7 (JSON file) or "
                               "8 (text file)");
}

}  // namespace pagewright
