// The user's regional settings on Windows, as GetLocaleInfoEx gives them (the tests run in
// en-US).

#include <gtest/gtest.h>

#include "platform/locale.h"

namespace brackwell::platform {
namespace {

TEST(WindowsLocale, ComesFromTheUsersRegionalSettings) {
    const Locale read = systemLocale();
    EXPECT_EQ(read.decimalSeparator, '.');
    EXPECT_EQ(read.dateSeparator, "/");
    EXPECT_EQ(read.timeSeparator, ":");
    EXPECT_EQ(read.monthName(1), "January");
    EXPECT_EQ(read.monthName(12), "December");
    EXPECT_EQ(read.abbreviatedMonth(9), "Sep");
}

}  // namespace
}  // namespace brackwell::platform
