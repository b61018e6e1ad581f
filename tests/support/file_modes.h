#pragma once
// File permissions and groups as the tests set and read them back (POSIX).

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>

namespace brackwell::testing {

struct FileAttributes {
    unsigned mode = 0;  // the permission bits
    unsigned group = 0;
    bool operator==(const FileAttributes&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const FileAttributes& a) {
        return os << std::oct << a.mode << std::dec << " group " << a.group;
    }
};

FileAttributes attributesOf(const std::string& path);
// Sets a file's permission bits and group; the test fails when they cannot be set.
void setAttributes(const std::string& path, const FileAttributes& attributes);
// A group other than the process's own that it may give its files: any group for the
// superuser, else one it belongs to; nothing when there is none.
std::optional<gid_t> anotherGroup();
// What a new file gets: 0666 less the umask.
unsigned newFileMode();

}  // namespace brackwell::testing
