/*
 * Collects output in memory, writes it to a uniquely named file in the target's folder and moves
 * that file onto the target once commit has flushed, synced and closed it. A failed write is kept
 * in writeErrno_ and raised only by commit, whose errors go through fail, so that the temporary
 * file is discarded before the throw.
 */
#include "pagewright/atomic_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/error.h"
#include "pagewright/errors.h"
#include "platform/files.h"

namespace pagewright {

namespace {

constexpr std::int32_t kPathFileAccessError = 75;
constexpr std::size_t kBufferSize = 1 << 16;

// A name in the target's folder that no other writer in this or another process picks:
// the process id, a per-process counter and a retry on collision.
std::string temporaryName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path(target);
    std::string name(1, '.');
    // For target out/a.pdf, process 4711, counter 0 and attempt 0 this gives
    // out/.a.pdf.4711.0.0.tmp. The counter is atomic, so threads writing the same target get
    // different names.
    for (const std::string& part : {path.filename().string(), std::to_string(::getpid()), std::to_string(counter++)}) {
        name += part;
        name += '.';
    }
    name += std::to_string(attempt);
    name += ".tmp";
    return (path.parent_path() / name).string();
}

}  // namespace

void raiseFileAccessError(const std::string& path, const std::string& reason) {
    throw brackwell::Error(kPathFileAccessError, kErrorSource,
                           "Path/File access error: cannot write \"" + path + "\": " + reason);
}

AtomicFile::AtomicFile(std::string target, std::string shownAs)
    : target_(std::move(target)), name_(shownAs.empty() ? target_ : std::move(shownAs)) {
    buffer_.reserve(kBufferSize);
    if (target_.empty()) raiseFileAccessError(name_, "no file name was given");
    if (std::filesystem::is_directory(target_)) raiseFileAccessError(name_, "it is a folder");
    for (unsigned attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = temporaryName(target_, attempt);
        fd_ = openNew(temporary_);
        // Only a name already taken is tried again, up to attempt 101; another cause is raised at
        // once.
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) raiseFileAccessError(name_, std::strerror(errno));
    }
    removal_.emplace(temporary_);
    // Before anything is written, so that what replaces a private file is never readable by more.
    brackwell::platform::keepAttributes(target_, temporary_);
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::write(const void* data, std::size_t size) {
    // With 65,530 bytes held, 10 more would pass 65,536, so the buffer is emptied first. A single
    // larger block is still taken whole, and the buffer grows for it.
    if (buffer_.size() + size > kBufferSize && !flush()) return false;
    const char* bytes = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return writeErrno_ == 0;
}

bool AtomicFile::flush() {
    const char* bytes = buffer_.data();
    std::size_t size = buffer_.size();
    while (size > 0 && writeErrno_ == 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            // An interrupted call wrote nothing and is repeated; another error ends the loop and
            // stays set, so later writes return false.
            if (errno != EINTR) writeErrno_ = errno;
            continue;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    buffer_.clear();
    return writeErrno_ == 0;
}

void AtomicFile::commit() {
    if (fd_ < 0) fail("the file was already closed");
    if (!flush()) fail(std::strerror(writeErrno_));
    if (!syncToDisk(fd_)) fail(std::strerror(errno));
    const int fd = fd_;
    // Cleared before the close, so that discard, called by fail, does not close a number that may
    // by then belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) fail(std::strerror(errno));
    if (!replace(temporary_, target_)) fail(std::strerror(errno));
    temporary_.clear();
    removal_.reset();
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) remove(temporary_);
    temporary_.clear();
    removal_.reset();
}

void writeFileAtomically(const std::string& path, const std::string& content) {
    AtomicFile file(path);
    file.write(content.data(), content.size());
    file.commit();
}

// The reason is already a string, so what discard does to errno cannot change the message.
void AtomicFile::fail(const std::string& reason) {
    discard();
    raiseFileAccessError(name_, reason);
}

}  // namespace pagewright
