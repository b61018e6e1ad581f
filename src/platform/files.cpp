#include "platform/files.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace brackwell::platform {

bool isOrdinaryFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::string name = std::filesystem::path(path).filename().string();
    return !name.empty() && name.front() != '.';
}

std::string componentFolder() {
    if (const char* home = std::getenv("BRACKWELL_HOME"); home != nullptr && *home != '\0') return home;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&componentFolder), &info) != 0 && info.dli_fname != nullptr) {
        std::error_code ec;
        auto file = std::filesystem::canonical(info.dli_fname, ec);
        if (!ec) return file.parent_path().string();
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == kPathSeparator) return folder + name;
    return folder + kPathSeparator + name;
}

}  // namespace brackwell::platform
