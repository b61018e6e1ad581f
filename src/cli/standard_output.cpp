#include "cli/standard_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace brackwell::cli {

StandardOutput::StandardOutput() {
    // Output that is not a terminal is kept until it is 64 KiB long, so that a command's
    // usual output (its help among it) is written, or fails, at the end, where the reason
    // for a failure is still known.
    static char buffer[64 * 1024];
    if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return;
    // Only text added at the end is taken back: ">" and ">>" write there, whereas text
    // written over a file's middle ("1<>") cannot be.
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    const off_t position = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if ((flags >= 0 && (flags & O_APPEND) != 0) || position == status.st_size) start_ = status.st_size;
}

std::optional<std::string> StandardOutput::finish() {
    errno = 0;
    std::cout.flush();
    // Flushed after std::cout, whose text may pass through stdio's buffer.
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    // A write that failed earlier leaves the stream's error flag set even if this last flush
    // succeeds.
    if (flushed && !std::ferror(stdout) && std::cout.good()) return std::nullopt;
    std::string reason = std::string("cannot write to standard output") +
                         (error != 0 ? std::string(": ") + std::strerror(error) : "");
    if (start_ && ::ftruncate(STDOUT_FILENO, *start_) != 0)
        reason += "; the part written is still in the file it goes to";
    return reason;
}

}  // namespace brackwell::cli
