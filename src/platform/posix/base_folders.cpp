/*
 * Works out the user's and the system's base folders from environment variables, falling back to
 * the password database and to fixed paths. HOME is taken as it stands, while the other variables
 * count only when they begin with a slash. No folder is created or looked up on disk, and nothing
 * is cached, so a changed environment shows at the next call.
 */
#include "platform/posix/base_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace brackwell::platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool isAbsolute(const std::string& folder) { return !folder.empty() && folder.front() == '/'; }

}  // namespace

std::string homeFolder() {
    if (std::string home = environment("HOME"); !home.empty()) return home;
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

std::string userBaseFolder(const char* variable, const char* underHome) {
    if (std::string folder = environment(variable); isAbsolute(folder)) return folder;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/" + underHome;
}

std::vector<std::string> systemConfigFolders() {
    std::vector<std::string> folders;
    const std::string list = environment("XDG_CONFIG_DIRS");
    // Empty and relative entries drop out: "/a::b:/c" gives "/a" and "/c". An unset variable makes
    // one empty entry, which leaves the default to line up below.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        if (isAbsolute(folder)) folders.push_back(std::move(folder));
        start = end + 1;
    }
    if (folders.empty()) folders.push_back("/etc/xdg");
    return folders;
}

}  // namespace brackwell::platform
