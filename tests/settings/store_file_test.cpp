/*
 * Exercises the store file functions on real files in temporary directories: whether a path can be
 * replaced, the replacing itself, and reading back. Failures are compared as errno values, with 0
 * for success. The sync switch outlasts the call that sets it, so the test that turns it off turns
 * it on again. Reads are tested in pairs, with a change to the path in between.
 */
#include "settings/store_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brackwell {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Root passes permission checks, so the refusals here rest on what the path names: a missing
// parent, a regular file used as a parent, or a folder as the target.
TEST(StoreFile, KnowsWhereItMayWriteEvenAsRoot) {
    TempDir dir;
    writeFile(dir.file("existing.reg"), "x");
    writeFile(dir.file("blocker"), "a regular file where a folder should be");
    fs::create_directories(dir.file("folder.reg"));
    fs::create_symlink(dir.file("existing.reg"), dir.file("link.reg"));
    struct Case {
        std::string path;
        bool writable;
    };
    const std::vector<Case> cases = {
        {dir.file("existing.reg"), true},
        {dir.file("new.reg"), true},
        {dir.file("link.reg"), true},
        {dir.file("missing/new.reg"), false},
        {dir.file("blocker/machine.reg"), false},
        {dir.file("folder.reg"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(canReplaceFile(c.path), c.writable) << c.path;
}

// Synced or not (a run's private copies), a replacement is the same.
TEST(StoreFile, ReplacesKeepingPermissionsAndLinks) {
    for (bool sync : {true, false}) {
        SCOPED_TRACE(sync ? "synced" : "not synced");
        // A new directory for each pass keeps the final count at two entries, the target and its
        // link.
        TempDir dir;
        std::string target = dir.file("machine.reg");
        writeFile(target, "old");
        ::chmod(target.c_str(), 0640);
        fs::create_symlink(target, dir.file("link.reg"));

        setStoreFileSync(sync);
        // The result is kept and checked only after sync is back on, because a failing ASSERT
        // leaves the test at once and would leave sync off for later tests.
        const int result = replaceFile(dir.file("link.reg"), "new");
        setStoreFileSync(true);
        ASSERT_EQ(result, 0);
        // A rename onto the link's own path would turn it into a regular file and leave the target
        // old.
        EXPECT_TRUE(fs::is_symlink(dir.file("link.reg")));
        EXPECT_EQ(readFile(target), "new");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        // No temporary file is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

TEST(StoreFile, ReportsWhyItCouldNotReadOrWrite) {
    TempDir dir;
    fs::create_directories(dir.file("folder"));
    EXPECT_EQ(replaceFile(dir.file("folder"), "x"), EISDIR);
    EXPECT_EQ(replaceFile(dir.file("missing/x.reg"), "x"), ENOENT);

    // An absent file is no error: exists is false and error stays 0, which tells it apart from a
    // file that could not be read.
    StoreFileText missing = readStoreFile(dir.file("none.reg"));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.error, 0);
    EXPECT_EQ(readStoreFile(dir.file("folder")).error, EISDIR);
}

// The file that was read stays open between reads; each read still sees the file the path
// names as it is now, whatever happened to it since the read before.
TEST(StoreFile, EachReadSeesWhatThePathNamesNow) {
    const bool root = ::geteuid() == 0;
    // A failed read expects exists to be false and the content empty, even when something is still
    // at the path.
    struct Case {
        const char* change;
        std::function<void(const std::string& path, const TempDir& dir)> apply;
        bool exists;
        int error;
        std::string content;
    };
    // A store text of `size` bytes: a section of numbered keys.
    auto sized = [](std::size_t size) {
        // The loop runs until the text is long enough, then the cut may fall inside a line:
        // sized(10) gives "[S]\nk0=v\nk".
        std::string text = "[S]\n";
        for (int key = 0; text.size() < size; ++key) text += "k" + std::to_string(key) + "=v\n";
        text.resize(size);
        return text;
    };
    auto rewriteKeepingTimes = [](const std::string& path, const TempDir&) {
        struct stat before {};
        // A failing ASSERT in here leaves only the lambda, and the case still goes on to its
        // second read.
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        // As long as the first text, 8 bytes, so with the times put back neither size nor
        // modification time shows the change.
        writeFile(path, "[S]\nk=w\n");
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const std::vector<Case> cases = {
        {"rewritten in place, same size and modification time", rewriteKeepingTimes, true, 0, "[S]\nk=w\n"},
        {"grown", [](const std::string& path, const TempDir&) { writeFile(path, "[S]\nk=v\nl=more\n"); }, true, 0,
         "[S]\nk=v\nl=more\n"},
        {"emptied", [](const std::string& path, const TempDir&) { writeFile(path, ""); }, true, 0, ""},
        // Longer than one read: the exact size of a read, and three reads and a bit.
        {"grown to 64 KiB", [&](const std::string& path, const TempDir&) { writeFile(path, sized(65536)); }, true,
         0, sized(65536)},
        {"grown to 200,000 bytes", [&](const std::string& path, const TempDir&) { writeFile(path, sized(200000)); },
         true, 0, sized(200000)},
        {"replaced by another file",
         [](const std::string& path, const TempDir& dir) {
             writeFile(dir.file("other.ini"), "[S]\nk=other\n");
             // The path now names a different file, while a descriptor opened earlier would still
             // give the old text.
             fs::rename(dir.file("other.ini"), path);
         },
         true, 0, "[S]\nk=other\n"},
        {"removed", [](const std::string& path, const TempDir&) { fs::remove(path); }, false, 0, ""},
        {"replaced by a folder",
         [](const std::string& path, const TempDir&) {
             // The file has to go first, since a folder can't be created over it.
             fs::remove(path);
             fs::create_directories(path);
         },
         false, EISDIR, ""},
        // Root reads it still, as a fresh open would let it.
        {"made unreadable", [](const std::string& path, const TempDir&) { ::chmod(path.c_str(), 0); }, root,
         root ? 0 : EACCES, root ? "[S]\nk=v\n" : ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        writeFile(path, "[S]\nk=v\n");
        // This first read gives the reader a file to keep open; without it the second would be a
        // plain first open and prove nothing.
        ASSERT_EQ(readStoreFile(path).content, "[S]\nk=v\n") << c.change;
        c.apply(path, dir);
        const StoreFileText text = readStoreFile(path);
        EXPECT_EQ(text.exists, c.exists) << c.change;
        EXPECT_EQ(text.error, c.error) << c.change;
        EXPECT_EQ(text.content, c.content) << c.change;
    }
}

}  // namespace
}  // namespace brackwell
