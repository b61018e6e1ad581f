/*
 * Checks three path helpers: isOrdinaryFile against a real folder of files, links and folders,
 * componentFolder under different values of BRACKWELL_HOME, and joinPath on plain strings. The
 * fixture builds its folder anew for each table row, and the row supplies a function that turns
 * that folder into the path to test. The componentFolder tests change the process environment, so
 * they do it through a guard object that restores the old value when the test ends.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace brackwell::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct FileCase {
    const char* name;
    // A function rather than a string: the rows are built when the suite is registered, before the
    // fixture has a TempDir to take the path from.
    std::string (*path)(const TempDir&);
    bool ordinary;
};

class OrdinaryFile : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override {
        testing::writeFile(folder.file("owner.rdn"), "<layout/>");
        testing::writeFile(folder.file(".hidden.rdn"), "<layout/>");
        testing::writeFile(folder.file("empty.rdn"), "");
        fs::create_directory(folder.file("layouts.rdn"));
        fs::create_symlink(folder.file("owner.rdn"), folder.file("link.rdn"));
        // gone.rdn is never created, so this link exists while its target does not; a check that
        // follows links finds nothing there.
        fs::create_symlink(folder.file("gone.rdn"), folder.file("dangling.rdn"));
    }
    TempDir folder;
};

TEST_P(OrdinaryFile, CountsOnlyVisibleRegularFiles) {
    EXPECT_EQ(isOrdinaryFile(GetParam().path(folder)), GetParam().ordinary);
}

// The last argument takes the test's name from the row, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrdinaryFile,
    ::testing::Values(FileCase{"Regular", [](const TempDir& d) { return d.file("owner.rdn"); }, true},
                      FileCase{"Empty", [](const TempDir& d) { return d.file("empty.rdn"); }, true},
                      FileCase{"LinkToRegular", [](const TempDir& d) { return d.file("link.rdn"); }, true},
                      FileCase{"Folder", [](const TempDir& d) { return d.file("layouts.rdn"); }, false},
                      FileCase{"Hidden", [](const TempDir& d) { return d.file(".hidden.rdn"); }, false},
                      FileCase{"Missing", [](const TempDir& d) { return d.file("missing.rdn"); }, false},
                      FileCase{"DanglingLink", [](const TempDir& d) { return d.file("dangling.rdn"); }, false},
                      FileCase{"TrailingSlash", [](const TempDir& d) { return d.file("owner.rdn") + "/"; }, false},
                      FileCase{"EmptyPath", [](const TempDir&) { return std::string(); }, false},
                      FileCase{"Device", [](const TempDir&) { return std::string("/dev/null"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets or clears BRACKWELL_HOME for one test and puts back what was there.
class HomeVariable {
public:
    explicit HomeVariable(const char* value) {
        // The old value is copied into a string first, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv("BRACKWELL_HOME")) previous_ = old;
        if (value) {
            ::setenv("BRACKWELL_HOME", value, 1);
        } else {
            ::unsetenv("BRACKWELL_HOME");
        }
    }
    ~HomeVariable() {
        if (previous_) {
            ::setenv("BRACKWELL_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("BRACKWELL_HOME");
        }
    }

private:
    // Empty means the variable was not set, which differs from set to an empty text: the
    // destructor unsets it in the first case and writes "" back in the second.
    std::optional<std::string> previous_;
};

TEST(ComponentFolder, IsBrackwellHomeWhenSet) {
    HomeVariable home("/opt/brackwell");
    EXPECT_EQ(componentFolder(), "/opt/brackwell");
}

TEST(ComponentFolder, IsTheSharedLibrarysFolderOtherwise) {
    HomeVariable home(nullptr);
    // The library lands beside the test programs, not where the test runs from.
    EXPECT_EQ(fs::path(componentFolder()), fs::canonical(BRACKWELL_BINARY_DIR));
    EXPECT_TRUE(fs::exists(fs::path(componentFolder()) / "libbrackwell.so"));
}

TEST(ComponentFolder, AnEmptyHomeCountsAsUnset) {
    // Here getenv returns a pointer to an empty text, not null, so a null check alone would not
    // give this result.
    HomeVariable home("");
    EXPECT_EQ(fs::path(componentFolder()), fs::canonical(BRACKWELL_BINARY_DIR));
}

TEST(JoinPath, PutsOneSeparatorBetween) {
    EXPECT_EQ(joinPath("/opt/brackwell", "owner.rdn"), "/opt/brackwell/owner.rdn");
    EXPECT_EQ(joinPath("/opt/brackwell/", "owner.rdn"), "/opt/brackwell/owner.rdn");
    // An empty folder still gets the separator, so the result starts at the root.
    EXPECT_EQ(joinPath("", "owner.rdn"), "/owner.rdn");
}

}  // namespace
}  // namespace brackwell::platform
