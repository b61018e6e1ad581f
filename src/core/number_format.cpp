#include "core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/error.h"

namespace brackwell {

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kDecimals = 2;
constexpr int kMostDecimals = 1074;     // the smallest double is 2^-1074
constexpr int kMostIntegerDigits = 309;  // the largest is below 10^309

// Adds one to a string of decimal digits, in place ("0999" becomes "1000").
void incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Amounts below this take the quick way of formatAmount: a cent count below 2^53, and the
// rounding to 15 significant digits moves a hundredth count by less than 5e-4.
constexpr double kQuickLimit = 1e9;
// How far a hundredth count's fraction must lie from one half for the quick way: beyond the
// 5e-4 the 15-digit rounding moves it and the 1.1e-5 that scaling by 100 costs.
constexpr double kQuickMargin = 1e-3;

// The amount's hundredths rounded as formatAmount rounds them, where that follows from the
// double scaled by 100 alone: the 15-digit decimal lies on the same side of the half-way
// mark as the double does.
std::optional<std::uint64_t> quickHundredths(double magnitude) {
    if (!(magnitude < kQuickLimit)) return std::nullopt;
    const double scaled = magnitude * 100;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= kQuickMargin) return std::nullopt;
    return static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
}

// "-", the whole part, the separator and two digits of a count of hundredths.
std::string fromHundredths(bool negative, std::uint64_t hundredths, char decimalSeparator) {
    char text[32];
    char* end = text;
    if (negative && hundredths != 0) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, hundredths / 100).ptr;
    *end++ = decimalSeparator;
    *end++ = static_cast<char>('0' + hundredths % 100 / 10);
    *end++ = static_cast<char>('0' + hundredths % 10);
    return std::string(text, end);
}

}  // namespace

std::string formatAmount(double value, char decimalSeparator) {
    if (!std::isfinite(value)) throw errors::overflow();
    if (std::optional<std::uint64_t> hundredths = quickHundredths(std::fabs(value)))
        return fromHundredths(value < 0, *hundredths, decimalSeparator);
    // The magnitude's 15 significant digits d.dddddddddddddd and its decimal exponent.
    char buffer[32] = {};
    std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value), std::chars_format::scientific,
                  kSignificantDigits - 1);
    std::string mantissa(1, buffer[0]);
    mantissa.append(buffer + 2, kSignificantDigits - 1);
    int exponent = std::atoi(buffer + kSignificantDigits + 2);

    // The digits stand for mantissa * 10^(exponent - 14). Dropping all but two decimals
    // drops the last `dropped` digits, rounding on the first digit dropped.
    int dropped = kSignificantDigits - 1 - exponent - kDecimals;
    std::string hundredths;
    if (dropped <= 0) {
        hundredths = mantissa + std::string(static_cast<std::size_t>(-dropped), '0');
    } else {
        std::string padded = static_cast<std::size_t>(dropped) >= mantissa.size()
                                 ? std::string(static_cast<std::size_t>(dropped) + 1 - mantissa.size(), '0') + mantissa
                                 : mantissa;
        hundredths = padded.substr(0, padded.size() - static_cast<std::size_t>(dropped));
        if (padded[hundredths.size()] >= '5') incrementDigits(hundredths);
    }
    if (hundredths.size() < kDecimals + 1) hundredths.insert(0, kDecimals + 1 - hundredths.size(), '0');
    hundredths.erase(0, std::min(hundredths.find_first_not_of('0'), hundredths.size() - (kDecimals + 1)));

    bool negative = value < 0 && hundredths.find_first_not_of('0') != std::string::npos;
    std::string result = negative ? "-" : "";
    result += hundredths.substr(0, hundredths.size() - kDecimals);
    result += decimalSeparator;
    result += hundredths.substr(hundredths.size() - kDecimals);
    return result;
}

double roundHalfEvenTo(double value, int decimals) {
    if (decimals < 0) throw errors::invalidProcedureCall("cannot round to " + std::to_string(decimals) + " decimals");
    // A double has at most this many decimals; it is its own rounding to more.
    if (decimals > kMostDecimals || !std::isfinite(value)) return value;
    // Fixed notation with that many decimals is the double's exact value rounded
    // correctly, a tie going to the even digit; the nearest double to that text is the
    // rounded value. Scaling by 10^decimals first would round the product instead
    // (2.675 * 100 gives exactly 267.5) and so take the wrong way at near-halves.
    std::string digits(static_cast<std::size_t>(kMostIntegerDigits + decimals + 3), '\0');
    auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    double rounded = value;
    std::from_chars(digits.data(), written.ptr, rounded);
    return rounded;
}

}  // namespace brackwell
