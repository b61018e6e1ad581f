/*
 * Joins names to folders and carries UTF-8 text into and out of std::filesystem paths by way of
 * char8_t strings, which the library takes as UTF-8 on every platform.
 */
#include "platform/files.h"

namespace brackwell::platform {

std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == kPathSeparator) return folder + name;
    return folder + kPathSeparator + name;
}

std::filesystem::path filePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace brackwell::platform
