#include "pagewright/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pagewright {

namespace {

// Whether commit() syncs the file it writes (setSyncOnCommit).
thread_local bool syncOnCommit = true;

}  // namespace

int AtomicFile::openNew(const std::string& path) {
    // Mode 0666 less the umask, as the target would get if written directly.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool AtomicFile::syncToDisk(int fd) { return !syncOnCommit || ::fsync(fd) == 0 || errno == EINVAL; }

bool AtomicFile::replace(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void AtomicFile::remove(const std::string& path) { ::unlink(path.c_str()); }

void setSyncOnCommit(bool sync) { syncOnCommit = sync; }

void syncFileSystem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) raiseFileAccessError(path, std::strerror(errno));
    const int synced = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0) raiseFileAccessError(path, std::strerror(error));
}

}  // namespace pagewright
