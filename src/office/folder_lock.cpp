/*
 * Takes a non-blocking exclusive flock on a folder's own descriptor and keeps that descriptor open
 * for as long as the lock is to last. When another holder is in the way, it looks up that process
 * in the system's lock list by the folder's device and inode, then gives up its descriptor.
 */
#include "office/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace brackwell::office {

namespace {

// The process holding a flock on the file of that device and inode, from the system's list
// of locks ("1: FLOCK  ADVISORY  WRITE 2276 08:01:1234567 0 EOF").
std::optional<long> flockHolder(const struct stat& file) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, id;
        long pid = 0;
        // A waiting request has "->" before its kind, so it is skipped here and only a granted
        // lock can match.
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> id)) continue;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        // Device numbers are hexadecimal and the inode decimal: "08:01:1234567" gives 8, 1 and
        // 1234567.
        if (std::sscanf(id.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3 && major == ::major(file.st_dev) &&
            minor == ::minor(file.st_dev) && inode == file.st_ino)
            return pid;
    }
    return std::nullopt;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) {
    // Close-on-exec matters because a flock belongs to the open file description: a program
    // started from here would otherwise inherit the descriptor and could keep the folder locked
    // after this object is gone.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        reason_ = std::strerror(errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        return;
    }
    // Saved at once, since the calls below may change errno.
    const int error = errno;
    if (error == EWOULDBLOCK) {
        state_ = State::Busy;
        struct stat file {};
        if (::fstat(fd_, &file) == 0) holder_ = flockHolder(file);
    } else {
        reason_ = std::strerror(error);
    }
    ::close(fd_);
    // Keeps the destructor from closing this number again, which might by then belong to another
    // file.
    fd_ = -1;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace brackwell::office
