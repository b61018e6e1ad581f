/*
 * Checks how systemLocale turns the C library's current locale into separators and month names,
 * and how setLocale overrides what locale() gives to one thread. The German, Japanese and Persian
 * cases run on locales compiled once for the suite, which setlocale finds through LOCPATH. Both
 * setlocale and the environment belong to the whole process, so the fixture puts them back after
 * each test.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace brackwell::platform {
namespace {

namespace fs = std::filesystem;

TEST(Locale, TheCLocaleGivesTheFallbacks) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    Locale c = systemLocale();
    EXPECT_EQ(c.decimalSeparator, '.');
    EXPECT_EQ(c.dateSeparator, "/");
    EXPECT_EQ(c.timeSeparator, ":");
    EXPECT_EQ(c.abbreviatedMonth(1), "Jan");
    EXPECT_EQ(c.abbreviatedMonth(12), "Dec");
    EXPECT_EQ(c.monthName(4), "April");
}

TEST(Locale, AnInstalledLocaleServesThisThreadOnly) {
    Locale test;
    test.decimalSeparator = ',';
    // The array counts from 0 and monthName() from 1, so index 3 is what monthName(4) returns.
    test.monthNames[3] = "avril";
    setLocale(test);
    EXPECT_EQ(locale().decimalSeparator, ',');
    EXPECT_EQ(locale().monthName(4), "avril");
    char elsewhere = 0;
    // The join comes before elsewhere is read, so the two threads never touch it at once.
    std::thread([&] { elsewhere = locale().decimalSeparator; }).join();
    EXPECT_EQ(elsewhere, '.');
    setLocale(std::nullopt);
    EXPECT_EQ(locale().monthName(4), "April");
}

// Real locales, compiled from the system's locale sources into a temporary folder, so
// that the test needs none installed. Skipped where localedef or the sources are missing.
class SystemLocales : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by a static pointer because the tests share one folder; TearDownTestSuite deletes
        // it even when compiling stopped early.
        folder_ = new testing::TempDir();
        for (const char* name : {"de_DE", "ja_JP", "fa_IR"}) {
            std::string command = "localedef -i " + std::string(name) + " -f UTF-8 " +
                                  folder_->file(std::string(name) + ".UTF-8") + " >/dev/null 2>&1";
            // One failure leaves ready_ false, which skips the whole suite rather than running
            // part of it.
            if (std::system(command.c_str()) != 0) return;
        }
        ready_ = true;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        // The skip returns from SetUp before LOCPATH is set. TearDown still runs then, and
        // unsetting an absent variable does nothing.
        if (!ready_) GTEST_SKIP() << "localedef or the locale sources (package locales) are missing";
        ::setenv("LOCPATH", folder_->path().c_str(), 1);
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }

    static Locale localeOf(const char* name) {
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded and the locale still current is read.
        if (std::setlocale(LC_ALL, name) == nullptr) ADD_FAILURE() << "cannot set " << name;
        return systemLocale();
    }

    static testing::TempDir* folder_;
    static bool ready_;
};

testing::TempDir* SystemLocales::folder_ = nullptr;
bool SystemLocales::ready_ = false;

TEST_F(SystemLocales, German) {
    Locale de = localeOf("de_DE.UTF-8");
    EXPECT_EQ(de.decimalSeparator, ',');
    EXPECT_EQ(de.dateSeparator, ".");  // "%d.%m.%Y"
    EXPECT_EQ(de.timeSeparator, ":");  // "%T" shows none: the fallback
    EXPECT_EQ(de.abbreviatedMonth(3), "Mär");
    EXPECT_EQ(de.monthName(12), "Dezember");
}

TEST_F(SystemLocales, WordsBetweenTheDatePartsAreNoSeparator) {
    Locale ja = localeOf("ja_JP.UTF-8");
    EXPECT_EQ(ja.dateSeparator, "/");  // "%Y年%m月%d日": the fallback, fit for SQL date literals
    EXPECT_EQ(ja.timeSeparator, ":");
}

TEST_F(SystemLocales, ModifiedConversionsAreSteppedOver) {
    Locale fa = localeOf("fa_IR.UTF-8");
    EXPECT_EQ(fa.dateSeparator, "/");  // "%Oy/%Om/%Od"
    EXPECT_EQ(fa.timeSeparator, ":");  // "%OH:%OM:%OS"
}

}  // namespace
}  // namespace brackwell::platform
