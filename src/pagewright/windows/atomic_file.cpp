#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "pagewright/atomic_file.h"
#include "platform/windows/wide_text.h"

namespace pagewright {

namespace {

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

}  // namespace

int AtomicFile::openNew(const std::string& path) {
    // Binary, so that the bytes written are the bytes in the file.
    return ::_wopen(brackwell::platform::toWide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

bool AtomicFile::syncToDisk(int fd) { return ::_commit(fd) == 0; }

bool AtomicFile::replace(const std::string& from, const std::string& to) {
    if (::MoveFileExW(brackwell::platform::toWide(from).c_str(), brackwell::platform::toWide(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    errno = errnoOf(::GetLastError());
    return false;
}

void AtomicFile::remove(const std::string& path) { ::_wunlink(brackwell::platform::toWide(path).c_str()); }

// Windows syncs no whole file system at once: each file is synced as it is committed.
void setSyncOnCommit(bool) {}

void syncFileSystem(const std::string&) {}

}  // namespace pagewright
