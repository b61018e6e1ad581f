#include "settings/store_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace brackwell {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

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

TEST(StoreFile, ReplacesKeepingPermissionsAndLinks) {
    TempDir dir;
    std::string target = dir.file("machine.reg");
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, dir.file("link.reg"));

    ASSERT_EQ(replaceFile(dir.file("link.reg"), "new"), 0);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.reg")));
    EXPECT_EQ(readFile(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(StoreFile, ReportsWhyItCouldNotReadOrWrite) {
    TempDir dir;
    fs::create_directories(dir.file("folder"));
    EXPECT_EQ(replaceFile(dir.file("folder"), "x"), EISDIR);
    EXPECT_EQ(replaceFile(dir.file("missing/x.reg"), "x"), ENOENT);

    StoreFileText missing = readStoreFile(dir.file("none.reg"));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.error, 0);
    EXPECT_EQ(readStoreFile(dir.file("folder")).error, EISDIR);
}

}  // namespace
}  // namespace brackwell
