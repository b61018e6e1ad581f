#include <gtest/gtest.h>

#include "core/error.h"
#include "core/ole_date.h"
#include "core/variant.h"

namespace brackwell {
namespace {

TEST(OleDate, KnownValues) {
    EXPECT_EQ(ole::fromCivil(1899, 12, 30), 0.0);
    EXPECT_EQ(ole::fromCivil(2004, 4, 1), 38078.0);
    auto parts = ole::split(-1.25);
    EXPECT_EQ(parts.date, std::chrono::year{1899} / 12 / 29);
    EXPECT_EQ(parts.hour, 6);
    EXPECT_EQ(ole::fromCivil(std::chrono::year{1899} / 12 / 29, 6, 0, 0), -1.25);
}

}  // namespace
}  // namespace brackwell
