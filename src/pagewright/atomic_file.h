#pragma once
// An output file written beside its target under a temporary name and renamed into place
// on commit, so that a reader never sees a partial file and a failed write leaves none (nor
// does an interrupt that ends the program meanwhile).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pagewright/interrupt.h"

namespace pagewright {

class AtomicFile {
public:
    // Opens the temporary file, with the owner, group and permissions of the file at the
    // target when there is one (else as the umask gives a new file); raises
    // brackwell::Error (75) naming the target and the reason when its folder cannot be written. `shownAs`, when given, is the path that
    // errors name instead: where the file ends up when it is written somewhere meanwhile.
    explicit AtomicFile(std::string target, std::string shownAs = {});
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes, buffered; false after a failed write (the error is raised by commit).
    bool write(const void* data, std::size_t size);
    // Flushes, closes and renames the file onto its target; raises brackwell::Error (75)
    // when any write, the flush or the rename failed.
    void commit();
    // Gives up: the temporary file is removed and the target left as it was.
    void discard();

    // The path its errors name.
    const std::string& name() const { return name_; }

private:
    // The system's part (posix/, windows/), each setting errno when it fails: creates a new
    // file for writing (-1 when it exists or cannot be made), writes a file through to the
    // disk, renames a file over another, removes one.
    static int openNew(const std::string& path);
    static bool syncToDisk(int fd);
    static bool replace(const std::string& from, const std::string& to);
    static void remove(const std::string& path);

    [[noreturn]] void fail(const std::string& reason);
    // Writes out the buffer; false after a failed write.
    bool flush();

    std::string target_;
    std::string name_;
    std::string temporary_;
    std::optional<RemovedOnInterrupt> removal_;
    int fd_ = -1;
    int writeErrno_ = 0;
    // Cairo hands over output in pieces of a few bytes: collect them into large writes.
    std::vector<char> buffer_;
};

// Whether commit() syncs a file to the disk before it renames it (the default), for the
// files committed on this thread. A host that writes many files into a private folder
// first turns it off and syncs them all at once with syncFileSystem() before it moves them
// into place, rather than waiting on the disk for each.
void setSyncOnCommit(bool sync);
// Syncs the file system that holds `path`; raises brackwell::Error (75) naming it when
// that fails.
void syncFileSystem(const std::string& path);

// Writes `content` as the whole of the file at `path`, atomically; raises as commit() does.
void writeFileAtomically(const std::string& path, const std::string& content);

// The error raised when an output file cannot be written: number 75, the path and why.
[[noreturn]] void raiseFileAccessError(const std::string& path, const std::string& reason);

}  // namespace pagewright
