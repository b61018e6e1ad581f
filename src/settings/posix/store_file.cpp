#include "settings/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace brackwell {

namespace {

// Whether replaceFile syncs on this thread (setStoreFileSync).
thread_local bool storeFileSync = true;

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
    // Hands the descriptor over: it is no longer closed here.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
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

// Reads a whole file from its start through `fd`, leaving the descriptor's offset alone;
// 0 or the errno of a failed read.
int readWhole(int fd, std::string& content) {
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(content.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            content.clear();
            return errno;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        // A regular file reads short only at its end: no further read to find it.
        if (static_cast<std::size_t>(got) < sizeof buffer) return 0;
    }
}

// The same file with the same attributes: any change of its owner, its permissions or its
// contents moves its change time, and a file put in its place has another inode.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
           a.st_gid == b.st_gid && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The store files a thread read last, kept open: a read of a file that is still the one
// held (by its path, as open would find it) reads it afresh through the open descriptor,
// which spares opening it again. A held file's descriptor keeps its inode from being reused.
class HeldFiles {
public:
    HeldFiles() = default;
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    ~HeldFiles() {
        for (const Held& held : files_) ::close(held.fd);
    }

    // The descriptor held for `path` when the path still names that file unchanged, else -1
    // (and the descriptor held for it, if any, is closed).
    int find(const std::string& path) {
        auto held = std::find_if(files_.begin(), files_.end(), [&](const Held& h) { return h.path == path; });
        if (held == files_.end()) return -1;
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && sameFile(now, held->info)) return held->fd;
        ::close(held->fd);
        files_.erase(held);
        return -1;
    }

    // Keeps `fd`, open on the regular file at `path`, in place of the oldest beyond a few.
    void keep(const std::string& path, int fd, const struct stat& info) {
        constexpr std::size_t kFiles = 4;
        if (files_.size() == kFiles) {
            ::close(files_.front().fd);
            files_.erase(files_.begin());
        }
        files_.push_back(Held{path, fd, info});
    }

private:
    struct Held {
        std::string path;
        int fd;
        struct stat info;
    };
    std::vector<Held> files_;
};

thread_local HeldFiles heldFiles;

}  // namespace

StoreFileText readStoreFile(const std::string& path) {
    StoreFileText result;
    if (const int held = heldFiles.find(path); held >= 0) {
        result.error = readWhole(held, result.content);
        result.exists = result.error == 0;
        return result;
    }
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
    result.error = readWhole(fd.get(), result.content);
    if (result.error != 0) return result;
    result.exists = true;
    heldFiles.keep(path, fd.release(), info);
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

int replaceFile(const std::string& path, std::string_view content, std::optional<unsigned> newMode) {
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
    } else if (newMode && ::fchmod(fd.get(), static_cast<mode_t>(*newMode)) != 0) {
        return fail(errno);
    }
    if (int error = writeAll(fd.get(), content)) return fail(error);
    if (storeFileSync && ::fsync(fd.get()) != 0) return fail(errno);
    if (int error = fd.close()) return fail(error);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

    if (!storeFileSync) return 0;
    FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        [[maybe_unused]] int ignored = ::fsync(folder.get());  // makes the rename durable; best effort
    }
    return 0;
}

void setStoreFileSync(bool sync) { storeFileSync = sync; }

std::string describeError(int error) { return std::generic_category().message(error); }

}  // namespace brackwell
