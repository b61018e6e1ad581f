#include "settings/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace brackwell {

namespace {

// The file a path names, symbolic links followed; the path itself while nothing is there.
std::string targetOf(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string folderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

bool mayAccess(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the errno of a failed close (data not written) or 0.
    int close() {
        int result = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

int writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A name in the file's folder that no other writer in this or another process uses.
std::string temporaryNameFor(const std::string& target) {
    static std::atomic<unsigned long> counter{0};
    std::filesystem::path file(target);
    return (file.parent_path() / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter.fetch_add(1))))
        .string();
}

}  // namespace

StoreFileText readStoreFile(const std::string& path) {
    StoreFileText result;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A folder on the way that is missing or is a file: there is no such file.
        result.error = errno == ENOENT || errno == ENOTDIR ? 0 : errno;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return result;
    }
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            result.content.clear();
            return result;
        }
        if (got == 0) break;
        result.content.append(buffer, static_cast<std::size_t>(got));
    }
    result.exists = true;
    return result;
}

bool canReplaceFile(const std::string& path) {
    std::string target = targetOf(path);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || !mayAccess(target, W_OK)) return false;
    } else if (errno != ENOENT) {
        return false;
    }
    std::string folder = folderOf(target);
    struct stat folderInfo {};
    return ::stat(folder.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) && mayAccess(folder, W_OK | X_OK);
}

int replaceFile(const std::string& path, std::string_view content) {
    std::string target = targetOf(path);
    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;

    std::string temporary = temporaryNameFor(target);
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return errno;
    auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        return error;
    };
    if (replacing) {
        // Owner first: changing it may clear the set-id bits that the mode then restores.
        // Only root may give a file away; for anyone else the file stays theirs, as it was.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(errno);
    }
    if (int error = writeAll(fd.get(), content)) return fail(error);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (int error = fd.close()) return fail(error);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

    FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        [[maybe_unused]] int ignored = ::fsync(folder.get());  // makes the rename durable; best effort
    }
    return 0;
}

std::string describeError(int error) { return std::generic_category().message(error); }

}  // namespace brackwell
