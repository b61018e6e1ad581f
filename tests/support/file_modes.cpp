/*
 * Reads and sets file permissions and groups through POSIX calls, reporting file failures to the
 * running gtest test without stopping it.
 */
#include "support/file_modes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace brackwell::testing {

FileAttributes attributesOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        ADD_FAILURE() << "cannot stat " << path;
        return {};
    }
    return {static_cast<unsigned>(info.st_mode & 07777), static_cast<unsigned>(info.st_gid)};
}

void setAttributes(const std::string& path, const FileAttributes& attributes) {
    // Group first, since chown may clear the set-ID bits that chmod then restores; an owner of -1
    // means unchanged.
    EXPECT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), attributes.group), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), attributes.mode), 0) << path;
}

std::optional<gid_t> anotherGroup() {
    if (::geteuid() == 0) return ::getegid() + 4242;
    // A size of 0 only asks for the count.
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    groups.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
    for (gid_t group : groups) {
        if (group != ::getegid()) return group;
    }
    return std::nullopt;
}

unsigned newFileMode() {
    // umask() tells the old mask only by replacing it, so it is put back at once; 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace brackwell::testing
