/*
 * Checks two roundings that differ on purpose: formatAmount reads the amount at 15 significant
 * digits and takes halves away from zero, while roundHalfEvenTo judges the exact binary value and
 * takes true halves to the even digit. So 2.675 becomes "2.68" in the first and 2.67 in the
 * second. Tables fix single values, and amountByTheRule works out the amount text a second way, on
 * decimal digits, for comparison over a large generated set.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <limits>

#include "core/error.h"
#include "core/variant.h"
#include "support/error_of.h"

namespace brackwell {
namespace {

struct AmountCase {
    double value;
    const char* text;
};

class FormatAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(FormatAmount, WritesTwoDecimals) {
    EXPECT_EQ(formatAmount(GetParam().value, '.'), GetParam().text) << text::fromDouble(GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatAmount,
    ::testing::Values(AmountCase{0, "0.00"}, AmountCase{-0.0, "0.00"}, AmountCase{1, "1.00"},
                      AmountCase{-1, "-1.00"}, AmountCase{0.1, "0.10"}, AmountCase{12.3456, "12.35"},
                      // Halves are taken at 15 significant digits, then away from zero.
                      AmountCase{2.675, "2.68"}, AmountCase{-2.675, "-2.68"}, AmountCase{1183.325, "1183.33"},
                      AmountCase{-1183.325, "-1183.33"}, AmountCase{0.125, "0.13"}, AmountCase{1.005, "1.01"},
                      AmountCase{0.005, "0.01"}, AmountCase{-0.005, "-0.01"}, AmountCase{0.0049999, "0.00"},
                      // A negative amount that rounds to zero is written without its sign.
                      AmountCase{-0.004, "0.00"}, AmountCase{-1e-300, "0.00"}, AmountCase{0.0005, "0.00"},
                      AmountCase{9.995, "10.00"}, AmountCase{-99.995, "-100.00"}, AmountCase{0.995, "1.00"},
                      AmountCase{1234567.891, "1234567.89"}, AmountCase{1e15, "1000000000000000.00"},
                      // Past 15 significant digits the rest is zeros.
                      AmountCase{1234567890123456.7, "1234567890123460.00"},
                      AmountCase{999999999999999.5, "1000000000000000.00"},
                      AmountCase{-123456789012.345, "-123456789012.35"},
                      AmountCase{0.1 + 0.2, "0.30"}, AmountCase{1e20, "100000000000000000000.00"}));

// The rule itself, written out on the decimal text: the amount to 15 significant digits as
// printf writes them, then half away from zero to two decimals.
std::string amountByTheRule(double value) {
    // The text has fixed places: one digit, the point, 14 digits, then 'e' at index 16 and the
    // signed exponent from index 17. Taking fabs first keeps a minus from shifting them.
    char scientific[64];
    std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(value));
    const std::string digits = std::string(1, scientific[0]) + std::string(scientific + 2, 14);
    // digits * 10^(exponent - 14) is digits * 10^(exponent - 12) hundredths: `after` of the
    // digits fall behind the point.
    const int after = 12 - std::atoi(scientific + 17);
    // For 1183.325 the digits are 118332500000000 and the exponent is 3, so `after` is 9. The
    // first six digits, 118332, are whole hundredths and the first dropped digit is 5, which gives
    // 118333 and the text 1183.33.
    std::string whole = digits;
    char firstDropped = '0';
    if (after > 0) {
        // Small amounts need zeros in front so that one digit is left before the cut. For 0.005
        // `after` is 15, the padded text is 0500000000000000, and the cut leaves "0" with a 5
        // dropped: one hundredth.
        const std::string padded = std::string(static_cast<std::size_t>(std::max(0, after - 14)), '0') + digits;
        whole = padded.substr(0, padded.size() - static_cast<std::size_t>(after));
        firstDropped = padded[whole.size()];
    } else {
        // From 1e12 upwards no digit is dropped, so nothing is rounded here; zeros fill the places
        // down to hundredths. For 1e15 three zeros are added.
        whole += std::string(static_cast<std::size_t>(-after), '0');
    }
    // The hundredths must fit 64 bits, which holds for the amounts generated below, as they stay
    // under 1e10.
    unsigned long long hundredths = whole.empty() ? 0 : std::stoull(whole);
    if (firstDropped >= '5') ++hundredths;
    const std::string cents = std::to_string(hundredths % 100);
    // The sign depends on the rounded count, so -0.004 with 0 hundredths loses its minus.
    return (value < 0 && hundredths != 0 ? "-" : "") + std::to_string(hundredths / 100) + "." +
           (cents.size() < 2 ? "0" : "") + cents;
}

// Near every half cent, where the two roundings decide, and across the magnitudes amounts
// take, the text follows the rule.
TEST(FormatAmountRule, HoldsNearHalfCentsAndAcrossMagnitudes) {
    std::vector<double> values;
    for (int cents = 0; cents < 20000; ++cents) {
        for (double scale : {1.0, 1000.0, 100000.0}) {
            double half = (cents + 0.5) / 100 * scale;
            values.push_back(half);
            // The neighbouring doubles on either side still read as the same 15 digits and must
            // round like the half itself.
            values.push_back(std::nextafter(half, 0.0));
            values.push_back(std::nextafter(half, 1e300));
            // This shift sometimes survives the 15 digits and sometimes not. At 1.005 it is about
            // 4e-15, less than half a unit of the last digit (5e-15), and vanishes; at 9.995 it is
            // about 4e-14 and stays.
            values.push_back(half + half * 4e-15);
            values.push_back(half - half * 4e-15);
        }
    }
    // A SplitMix64 generator with a fixed start, so each run tests the same amounts and a failure
    // can be repeated.
    std::uint64_t state = 1;
    for (int i = 0; i < 50000; ++i) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits divided by 2 to the power 53 give an exact double from 0 up to but not
        // including 1.
        const double unit = static_cast<double>(z >> 11) / 9007199254740992.0;
        // The exponent runs from -4 to 10, which spreads the amounts evenly over magnitudes
        // instead of crowding them near the top.
        values.push_back(std::pow(10.0, unit * 14 - 4));
    }
    for (double value : values) {
        // ASSERT stops at the first mismatch; with 700,000 comparisons, EXPECT could flood the
        // log.
        for (double signed_ : {value, -value})
            ASSERT_EQ(formatAmount(signed_, '.'), amountByTheRule(signed_)) << text::fromDouble(signed_);
    }
}

TEST(FormatAmountSeparator, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(formatAmount(1183.325, ','), "1183,33");
    EXPECT_EQ(formatAmount(-0.5, ','), "-0,50");
}

TEST(FormatAmountSeparator, UndefinedAmountsAreOverflow) {
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(testing::errorNumberOf([v] { (void)formatAmount(v, '.'); }), errors::kOverflow) << v;
}

struct RoundCase {
    double value;
    int decimals;
    double rounded;
};

class RoundHalfEvenTo : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTo, RoundsTheDoublesOwnValue) {
    EXPECT_EQ(roundHalfEvenTo(GetParam().value, GetParam().decimals), GetParam().rounded)
        << text::fromDouble(GetParam().value);
}

// The result is the double nearest to the rounded decimal. Near 1e15 doubles lie 0.125 apart, so
// 1e15 + 0.125 rounds to .12 and lands on itself again. The smallest double, 5e-324, has 1074
// decimals, so asking for 1100 must leave it as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundHalfEvenTo,
    ::testing::Values(RoundCase{0.125, 2, 0.12}, RoundCase{0.375, 2, 0.38}, RoundCase{-0.125, 2, -0.12},
                      // The double of 2.675 lies below it (and 2.675 * 100 would give exactly 267.5).
                      RoundCase{2.675, 2, 2.67}, RoundCase{-2.675, 2, -2.67}, RoundCase{1.005, 2, 1.0},
                      RoundCase{0.015, 2, 0.01},
                      // The doubles of these lie above them.
                      RoundCase{1183.325, 2, 1183.33}, RoundCase{0.005, 2, 0.01}, RoundCase{-0.005, 2, -0.01},
                      RoundCase{2.5, 0, 2}, RoundCase{3.5, 0, 4}, RoundCase{-0.5, 0, 0},
                      RoundCase{1234.5678, 2, 1234.57}, RoundCase{0.1 + 0.2, 2, 0.3},
                      RoundCase{1e15 + 0.125, 2, 1e15 + 0.125}, RoundCase{1e15 + 0.375, 2, 1e15 + 0.375},
                      RoundCase{123456789012345.67, 2, 123456789012345.67}, RoundCase{1e300, 2, 1e300},
                      RoundCase{5e-324, 2, 0}, RoundCase{5e-324, 1100, 5e-324}, RoundCase{-0.001, 2, 0}));

TEST(RoundHalfEvenToEdges, KeepsNegativeZeroAddingAsZero) {
    double r = roundHalfEvenTo(-0.001, 2);
    // Negative zero compares equal to 0, so this line accepts either sign; the next two show that
    // a sign would do no harm in text or in a sum.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(formatAmount(r, '.'), "0.00");
    EXPECT_EQ(10.5 + r, 10.5);
}

TEST(RoundHalfEvenToEdges, NegativeDecimalsAreAnInvalidCall) {
    EXPECT_EQ(testing::errorNumberOf([] { (void)roundHalfEvenTo(12.5, -1); }), errors::kInvalidProcedureCall);
}

TEST(RoundHalfEvenWhole, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(text::roundHalfEven(0.5), 0);
    EXPECT_EQ(text::roundHalfEven(1.5), 2);
    EXPECT_EQ(text::roundHalfEven(-2.5), -2);
    EXPECT_EQ(text::roundHalfEven(2.5000001), 3);
}

}  // namespace
}  // namespace brackwell
