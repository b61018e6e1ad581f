/*
 * Checks how an installed clock and the system clock answer now(), today() and
 * secondsSinceMidnight(). The installed clock is state of the calling thread that outlasts a test,
 * so the fixture clears it after each one.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "core/ole_date.h"

namespace brackwell::platform {
namespace {

using namespace std::chrono;

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { setClock(nullptr); }
};

TEST_F(ClockTest, AnInstalledClockSetsTheMoment) {
    auto fixed = std::make_shared<FixedClock>(ole::fromCivil(2004y / 4 / 1, 18, 30, 15.5));
    setClock(fixed);
    EXPECT_EQ(now(), ole::fromCivil(2004y / 4 / 1, 18, 30, 15.5));
    EXPECT_EQ(today(), 38078);
    EXPECT_FLOAT_EQ(secondsSinceMidnight(), 18 * 3600 + 30 * 60 + 15.5f);
    // In a negative OLE date only the whole part carries the sign, and the fraction still counts
    // forward from midnight: -1.25 is day -1 at a quarter of a day, 06:00, not 18:00 of day -2.
    fixed->set(-1.25);
    EXPECT_EQ(today(), -1);
    EXPECT_FLOAT_EQ(secondsSinceMidnight(), 6 * 3600.0f);
}

TEST_F(ClockTest, TheSystemClockReadsLocalTime) {
    setClock(std::make_shared<FixedClock>(0));
    setClock(nullptr);
    // The same clock as the one read, so that before <= moment <= after holds exactly.
    std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    double moment = now();
    std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &before);
#else
    localtime_r(&before, &local);
#endif
    double expected = ole::fromCivil(year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec);
    EXPECT_GE(moment, expected);
    // Both bounds are cut to whole seconds while the moment may carry a fraction, hence the extra
    // second; dividing by 86400 turns seconds into days.
    EXPECT_LE(moment, expected + (static_cast<double>(after - before) + 1) / 86400);
    EXPECT_EQ(today(), ole::datePart(moment));
}

TEST_F(ClockTest, ClocksArePerThread) {
    setClock(std::make_shared<FixedClock>(38078.5));
    double elsewhere = 0;
    std::thread([&] { elsewhere = now(); }).join();
    EXPECT_EQ(now(), 38078.5);
    EXPECT_NE(elsewhere, 38078.5);
}

}  // namespace
}  // namespace brackwell::platform
