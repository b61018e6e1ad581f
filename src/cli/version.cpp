#include "cli/version.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>

#include "data/error_report.h"

namespace brackwell::cli {

std::string brackwellVersion() {
    // Any function of the library finds its file; the build names the file after the version.
    Dl_info info{};
    link_map* object = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&errorLogPath), &info, reinterpret_cast<void**>(&object),
                  RTLD_DL_LINKMAP) == 0 ||
        object == nullptr || object->l_name == nullptr) {
        return "unknown";
    }
    std::error_code ec;
    const std::string name = std::filesystem::canonical(object->l_name, ec).filename().string();
    const std::string prefix = "libbrackwell.so.";
    if (ec || name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return "unknown";
    return name.substr(prefix.size());
}

}  // namespace brackwell::cli
