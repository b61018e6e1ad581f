#include "platform/files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/base_folders.h"

namespace brackwell::platform {

bool isOrdinaryFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts, while the dot test below
    // looks at the link's own name.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::string name = std::filesystem::path(path).filename().string();
    return !name.empty() && name.front() != '.';
}

namespace {

// Where the component's own files are, found once: the folder of the loaded object that
// holds this function (the shared library has its path as its name; the executable, when
// the library is linked into it, has an empty name), or the installation's shared folder
// beside it, BRACKWELL_SHARE_FROM_LIBRARY relative to it, where an installed library's
// layouts are.
struct OwnFolder {
    std::string path;
    bool installed = false;
};

std::string loadedObjectFolder() {
    Dl_info info{};
    link_map* object = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&componentFolder), &info, reinterpret_cast<void**>(&object),
                  RTLD_DL_LINKMAP) != 0 &&
        object != nullptr && object->l_name != nullptr && object->l_name[0] != '\0') {
        std::error_code ec;
        auto file = std::filesystem::canonical(object->l_name, ec);
        if (!ec) return file.parent_path().string();
    }
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

const OwnFolder& ownFolder() {
    static const OwnFolder folder = [] {
        const std::string loaded = loadedObjectFolder();
        std::error_code ec;
        const std::filesystem::path shared =
            std::filesystem::weakly_canonical(std::filesystem::path(loaded) / BRACKWELL_SHARE_FROM_LIBRARY, ec);
        if (!ec && std::filesystem::is_directory(shared, ec)) return OwnFolder{shared.string(), true};
        return OwnFolder{loaded, false};
    }();
    return folder;
}

std::string brackwellHome() {
    const char* home = std::getenv("BRACKWELL_HOME");
    return home != nullptr ? std::string(home) : std::string();
}

}  // namespace

std::string componentFolder() {
    if (std::string home = brackwellHome(); !home.empty()) return home;
    return ownFolder().path;
}

std::string defaultDataFolder() {
    if (std::string home = brackwellHome(); !home.empty() || !ownFolder().installed) return componentFolder();
    const std::string data = userBaseFolder("XDG_DATA_HOME", ".local/share");
    // Without a home folder there is no user's folder: the installation's own is the default.
    return data.empty() ? componentFolder() : data + "/brackwell";
}

std::optional<FileVersion> fileVersion(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    // Whole nanoseconds, so that two changes within one second can differ: 2 s and 5 ns give
    // 2000000005.
    auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return FileVersion{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                       static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                       nanoseconds(status.st_ctim)};
}

int createUniqueFile(const std::string& base, std::string& created) {
    std::string name = base + ".XXXXXX";
    // mkstemp writes the suffix over the six X's in place, so it needs a writable copy of the
    // name.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return errno;
    ::fchmod(fd, 0644);
    ::close(fd);
    created = std::move(name);
    return 0;
}

int createUniqueFolder(const std::string& base, std::string& created) {
    std::string name = base + "XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return errno;
    created = std::move(name);
    return 0;
}

bool appendToTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << text;
    // Closing writes out what is still buffered, so a late write error shows in the check that
    // follows.
    file.close();
    return !file.fail();
}

void flushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void keepAttributes(const std::string& replaced, const std::string& replacement) {
    struct stat info {};
    // A link is replaced by the new file, not written through: its target's owner and mode
    // are not the replaced file's.
    if (::lstat(replaced.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    mode_t mode = info.st_mode & 07777;
    // Only the superuser may give a file away; anyone may pass on a group they belong to.
    if (::chown(replacement.c_str(), info.st_uid, info.st_gid) != 0 &&
        ::chown(replacement.c_str(), static_cast<uid_t>(-1), info.st_gid) != 0)
        mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    ::chmod(replacement.c_str(), mode);
}

}  // namespace brackwell::platform
