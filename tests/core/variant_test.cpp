/*
 * Checks how a Variant is turned into text, numbers, booleans and dates, and which error a value
 * that cannot be converted raises. Small helper functions build the rows of one shared conversion
 * table, which is filled in four groups. A fixture with a seeded generator then sends many values
 * through text and back and expects the same value. Throughout, text that cannot be read is a type
 * mismatch, while a readable value that does not fit is an overflow.
 */
#include "core/variant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <regex>

#include "core/error.h"
#include "core/ole_date.h"
#include "support/error_of.h"

namespace brackwell {
namespace {

using testing::errorNumberOf;
using testing::errorOf;

struct TextCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // within its table.
    const char* name;
    Variant value;
    std::string text;
};

class VariantToText : public ::testing::TestWithParam<TextCase> {};

TEST_P(VariantToText, WritesTheHostLanguagesText) { EXPECT_EQ(GetParam().value.toText(), GetParam().text); }

// Numbers get the shortest text that reads back as the same value in their own type: the single
// 0.1f is "0.1", although widened to a double it would need 0.10000000149011612. Dates use the ISO
// text if that loses nothing, and their day number otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantToText,
    ::testing::Values(TextCase{"Empty", Variant(), ""}, TextCase{"True", Variant(true), "True"},
                      TextCase{"False", Variant(false), "False"},
                      TextCase{"IntegerMin", Variant(std::int16_t{-32768}), "-32768"},
                      TextCase{"LongMax", Variant(std::int32_t{2147483647}), "2147483647"},
                      TextCase{"SingleTenth", Variant(0.1f), "0.1"},
                      TextCase{"DoubleTenth", Variant(0.1), "0.1"},
                      TextCase{"DoubleWhole", Variant(1234.0), "1234"},
                      TextCase{"DoubleThird", Variant(1.0 / 3), "0.3333333333333333"},
                      TextCase{"DoubleLarge", Variant(1e21), "1e+21"},
                      TextCase{"DoubleNegative", Variant(-2.675), "-2.675"},
                      TextCase{"Day", Variant::fromDate(38078), "2004-04-01"},
                      TextCase{"DayAndTime", Variant::fromDate(38078.75), "2004-04-01 18:00:00"},
                      TextCase{"BeforeEpoch", Variant::fromDate(-1.25), "1899-12-29 06:00:00"},
                      TextCase{"Epoch", Variant::fromDate(0), "1899-12-30"},
                      TextCase{"FirstValidDay", Variant::fromDate(-657434), "0100-01-01"},
                      // 30 December 1899 06:00 written with a minus: the day number keeps the sign.
                      TextCase{"NegativeFractionOfDayZero", Variant::fromDate(-0.25), "-0.25"},
                      // Half a second past midnight has no whole-second text.
                      TextCase{"SubSecond", Variant::fromDate(38078 + 0.5 / 86400), "38078.000005787035"},
                      TextCase{"Text", Variant("a 'text'"), "a 'text'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Variant, NullHasNoText) {
    // Null differs from Empty here: Empty has the text "", while Null raises an error. The ASSERT
    // that follows guards the reads through `e`.
    std::optional<Error> e = errorOf([] { (void)Variant::null().toText(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), errors::kInvalidUseOfNull);
    EXPECT_EQ(e->description(), "Invalid use of Null");
}

struct ConversionCase {
    const char* name;
    // Each conversion is brought to a double so that one table serves them all; 16-bit and 32-bit
    // integers and singles fit a double exactly, so nothing is lost on the way.
    std::function<double()> convert;
    double expected;  // ignored when an error is expected
    int error;        // 0: none
};

class VariantConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(VariantConversion, GivesTheValueOrTheError) {
    const ConversionCase& c = GetParam();
    if (c.error != 0) {
        // The converted value is dropped here, so rows with an error carry 0 or false only as a
        // filler.
        EXPECT_EQ(errorNumberOf([&] { (void)c.convert(); }), c.error);
    } else {
        EXPECT_EQ(c.convert(), c.expected);
    }
}

ConversionCase integer(const char* name, Variant v, double expected, int error = 0) {
    // The Variant is captured by value because the lambda runs long after this function has
    // returned; a reference to the parameter would dangle.
    return {name, [v] { return static_cast<double>(v.toInteger()); }, expected, error};
}
ConversionCase longInt(const char* name, Variant v, double expected, int error = 0) {
    return {name, [v] { return static_cast<double>(v.toLong()); }, expected, error};
}
ConversionCase number(const char* name, Variant v, double expected, int error = 0) {
    return {name, [v] { return v.toDouble(); }, expected, error};
}
ConversionCase single(const char* name, Variant v, double expected, int error = 0) {
    // An expected value such as 0.1f is widened in the same way, so both sides hold the same
    // double. Writing 0.1 in the table instead would not match.
    return {name, [v] { return static_cast<double>(v.toSingle()); }, expected, error};
}
ConversionCase boolean(const char* name, Variant v, bool expected, int error = 0) {
    // True is mapped to 1 for the table only; as a number a true Variant gives -1, as the integer
    // and double rows show.
    return {name, [v] { return v.toBoolean() ? 1.0 : 0.0; }, expected ? 1.0 : 0.0, error};
}
ConversionCase date(const char* name, Variant v, double expected, int error = 0) {
    return {name, [v] { return v.toDate(); }, expected, error};
}

constexpr int kOverflow = errors::kOverflow;
constexpr int kMismatch = errors::kTypeMismatch;
constexpr int kNull = errors::kInvalidUseOfNull;

// Rounding to even comes before the range check. 32767.5 becomes 32768 and overflows, while
// -32768.5 becomes -32768 and just fits; -32768.6 goes to -32769 and fails. Text takes the same
// way, so "-7.5" gives -8. NaN counts as an overflow, not as a type mismatch.
INSTANTIATE_TEST_SUITE_P(
    Integers, VariantConversion,
    ::testing::Values(integer("IntegerHalfToEvenDown", 2.5, 2), integer("IntegerHalfToEvenUp", 3.5, 4),
                      integer("IntegerNegativeHalf", -2.5, -2), integer("IntegerBelowHalf", 2.4999, 2),
                      integer("IntegerMax", 32767.4, 32767), integer("IntegerMaxRoundsOver", 32767.5, 0, kOverflow),
                      integer("IntegerMinHalfIsEven", -32768.5, -32768), integer("IntegerBelowMin", -32768.6, 0, kOverflow),
                      integer("IntegerFromText", "2.5", 2), integer("IntegerFromBadText", "two", 0, kMismatch),
                      integer("IntegerFromTrue", true, -1), integer("IntegerFromEmpty", Variant(), 0),
                      integer("IntegerFromNull", Variant::null(), 0, kNull),
                      integer("IntegerFromNaN", std::nan(""), 0, kOverflow),
                      longInt("LongHalfToEven", 4.5, 4), longInt("LongMax", 2147483647.0, 2147483647.0),
                      longInt("LongMaxRoundsOver", 2147483647.5, 0, kOverflow),
                      longInt("LongMinHalfIsEven", -2147483648.5, -2147483648.0),
                      longInt("LongFar", 1e10, 0, kOverflow), longInt("LongFromText", "-7.5", -8),
                      longInt("LongFromSingle", 1.5f, 2)),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks around a number, a leading plus, an exponent and a missing zero before the point are
// accepted. Hexadecimal, "inf", "nan", a decimal comma and trailing letters are not, although C
// library parsers would take some of them. Empty text is a mismatch, whereas an Empty Variant is
// 0. "1e400" is well formed but too large, hence overflow.
INSTANTIATE_TEST_SUITE_P(
    Numbers, VariantConversion,
    ::testing::Values(number("DoubleBlanks", " 12.5 ", 12.5), number("DoublePlus", "+3", 3), number("DoubleExponent", "1e3", 1000),
                      number("DoubleLeadingPoint", ".5", 0.5), number("DoubleEmpty", Variant(), 0), number("DoubleTrue", true, -1),
                      number("DoubleDate", Variant::fromDate(38078.5), 38078.5),
                      number("DoubleEmptyText", "", 0, kMismatch), number("DoubleComma", "1,5", 0, kMismatch),
                      number("DoubleHex", "0x10", 0, kMismatch), number("DoubleTrailing", "12abc", 0, kMismatch),
                      number("DoubleInfinity", "inf", 0, kMismatch), number("DoubleNotANumber", "nan", 0, kMismatch),
                      number("DoubleTwoSigns", "+-1", 0, kMismatch), number("DoubleTooLarge", "1e400", 0, kOverflow),
                      number("DoubleNull", Variant::null(), 0, kNull), single("SingleTenth", "0.1", 0.1f),
                      single("SingleTooLargeText", "3.5e38", 0, kOverflow), single("SingleTooLarge", 1e39, 0, kOverflow)),
    [](const auto& info) { return std::string(info.param.name); });

// Text may be the word True or False in any case, or a number, where zero is false and the rest
// true. Other words such as "yes" are refused rather than read as false.
INSTANTIATE_TEST_SUITE_P(
    Booleans, VariantConversion,
    ::testing::Values(boolean("BooleanTrueText", "True", true), boolean("BooleanAnyCase", "tRUE", true),
                      boolean("BooleanFalseText", " false ", false), boolean("BooleanZeroText", "0", false),
                      boolean("BooleanMinusOneText", "-1", true), boolean("BooleanYes", "yes", false, kMismatch),
                      boolean("BooleanEmptyText", "", false, kMismatch), boolean("BooleanEmpty", Variant(), false),
                      boolean("BooleanZero", 0.0, false), boolean("BooleanTwo", std::int16_t{2}, true),
                      boolean("BooleanNull", Variant::null(), false, kNull)),
    [](const auto& info) { return std::string(info.param.name); });

// Text is read either as an ISO date or as a plain day number. A badly formed date is a mismatch,
// but "1e7" is a good number past the last valid day and so an overflow. Hour 24 and second 60 are
// refused here, though ole::fromCivil accepts hours past 24. A Boolean is refused even though it
// converts to a number, and Empty gives day 0.
INSTANTIATE_TEST_SUITE_P(
    Dates, VariantConversion,
    ::testing::Values(date("DateDay", "2004-04-01", 38078), date("DateMinutes", "2004-04-01 18:00", 38078.75),
                      date("DateISOSeparator", "2004-04-01T18:00:00", 38078.75),
                      date("DateBeforeEpoch", "1899-12-29 06:00:00", -1.25), date("DateDayNumber", "38078.5", 38078.5),
                      date("DateBlanks", " 2004-04-01 ", 38078), date("DateNoSuchDay", "2004-02-30", 0, kMismatch),
                      date("DateShortFields", "2004-4-1", 0, kMismatch), date("DateHour24", "2004-04-01 24:00:00", 0, kMismatch),
                      date("DateSeconds60", "2004-04-01 12:00:60", 0, kMismatch),
                      date("DateHourOnly", "2004-04-01 12", 0, kMismatch), date("DateSlashes", "01/04/2004", 0, kMismatch),
                      date("DateYear99", "0099-12-31", 0, kMismatch), date("DateWords", "today", 0, kMismatch),
                      date("DateDayNumberTooLarge", "1e7", 0, kOverflow), date("DateDoubleTooLarge", 1e7, 0, kOverflow),
                      date("DateDoubleTooSmall", -657435.0, 0, kOverflow), date("DateDouble", 38078.25, 38078.25),
                      date("DateEmpty", Variant(), 0), date("DateBoolean", true, 0, kMismatch),
                      date("DateNull", Variant::null(), 0, kNull)),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Variant, TypeMismatchSaysWhatWasRead) {
    std::optional<Error> e = errorOf([] { (void)Variant("12abc").toDouble(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), errors::kTypeMismatch);
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the wording free.
    EXPECT_EQ(e->description().rfind("Type mismatch", 0), 0u) << e->description();
    EXPECT_NE(e->description().find("12abc"), std::string::npos) << e->description();
}

// Text made from a value reads back as exactly that value.
class VariantRoundTrip : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts from the same seed and its
    // values do not depend on which tests ran before.
    std::mt19937_64 random{20040401};

    // Comparing bits also tells -0.0 from 0.0, which == treats as equal; the sign of zero must
    // survive the text.
    static std::uint64_t bitsOf(double d) { return std::bit_cast<std::uint64_t>(d); }
};

TEST_F(VariantRoundTrip, Doubles) {
    std::vector<double> values = {0.0, -0.0, 0.1, 1.0 / 3, 2.675, 1183.325, -1e-300, 5e-324,
                                  std::numeric_limits<double>::max(), -123456789.125, 1e15 + 0.3};
    for (int i = 0; i < 20000; ++i) {
        // Random bits reach all exponents, very small numbers included, where a uniform
        // distribution would hardly go. Infinities and NaN are skipped because their text is not
        // accepted as a number.
        double d = std::bit_cast<double>(random());
        if (std::isfinite(d)) values.push_back(d);
    }
    for (double d : values) {
        std::string text = Variant(d).toText();
        EXPECT_EQ(bitsOf(Variant(text).toDouble()), bitsOf(d)) << text;
    }
}

TEST_F(VariantRoundTrip, Singles) {
    // 16777217 is 2 to the power 24 plus 1, the first whole number a single cannot hold; the
    // literal is already 16777216 when it is stored.
    std::vector<float> values = {0.1f, 1.0f / 3, 16777217.0f, std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::denorm_min(), -2.675f};
    for (int i = 0; i < 20000; ++i) {
        // The cast keeps the low 32 bits of the draw, which may form any single.
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(f)) values.push_back(f);
    }
    for (float f : values) {
        std::string text = Variant(f).toText();
        EXPECT_EQ(std::bit_cast<std::uint32_t>(Variant(text).toSingle()), std::bit_cast<std::uint32_t>(f)) << text;
    }
}

TEST_F(VariantRoundTrip, WholeSecondDatesKeepTheirDateText) {
    // The time group is optional because midnight is written as the date alone. A text that fell
    // back to the day number would fail this pattern.
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?)");
    std::uniform_int_distribution<long> day(static_cast<long>(ole::kMinDate), static_cast<long>(ole::kMaxDate));
    std::uniform_int_distribution<int> second(0, 86399);
    for (int i = 0; i < 20000; ++i) {
        long d = day(random);
        // Every tenth value is exactly midnight, which a random second would hit only about once
        // in 86400 draws.
        int s = i % 10 == 0 ? 0 : second(random);
        // The second of the day is split into fields: 45296 gives 12, 34 and 56. fromCivil then
        // sets the sign of the fraction correctly for days before 1899-12-30 as well.
        double date = ole::fromCivil(ole::civil(static_cast<double>(d)), s / 3600, s / 60 % 60, s % 60);
        std::string text = Variant::fromDate(date).toText();
        EXPECT_TRUE(std::regex_match(text, iso)) << text;
        EXPECT_EQ(Variant(text).toDate(), date) << text;
    }
}

TEST_F(VariantRoundTrip, AnyDate) {
    // On the first valid day the fraction lies below kMinDate, so the lower bound goes down by
    // almost one day, just as the upper bound goes up.
    std::uniform_real_distribution<double> any(ole::kMinDate - 0.999, ole::kMaxDate + 0.999);
    // These lie at the edges between the two text forms: 38078.6 is 14:24, the next is day zero
    // with a minus, two are close to 23:59:59 on the first and last valid days, and the last is a
    // tenth of a second.
    std::vector<double> values = {38078.6, -0.25, -657434.999988426, 2958465.999988426, 0.1 / 86400};
    // Nearly all random dates fall between whole seconds, so this mainly exercises the day-number
    // text.
    for (int i = 0; i < 20000; ++i) values.push_back(any(random));
    for (double date : values) {
        std::string text = Variant::fromDate(date).toText();
        EXPECT_EQ(bitsOf(Variant(text).toDate()), bitsOf(date)) << text;
    }
}

TEST_F(VariantRoundTrip, BooleansIntegersAndText) {
    for (bool b : {true, false}) EXPECT_EQ(Variant(Variant(b).toText()).toBoolean(), b);
    for (std::int16_t i : {std::int16_t{-32768}, std::int16_t{0}, std::int16_t{32767}})
        EXPECT_EQ(Variant(Variant(i).toText()).toInteger(), i);
    for (std::int32_t i : {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(Variant(Variant(i).toText()).toLong(), i);
    // Text comes back unchanged, with its quotes not doubled and its non-ASCII letters kept.
    EXPECT_EQ(Variant(std::string("Größe 'x'")).toText(), "Größe 'x'");
}

TEST(Variant, TypesAndEquality) {
    EXPECT_EQ(Variant().type(), VarType::Empty);
    EXPECT_EQ(Variant::null().type(), VarType::Null);
    EXPECT_EQ(Variant(std::int16_t{1}).type(), VarType::Integer);
    // A plain int becomes a Long; an Integer needs an explicit 16-bit value.
    EXPECT_EQ(Variant(1).type(), VarType::Long);
    EXPECT_EQ(Variant(1.0f).type(), VarType::Single);
    EXPECT_EQ(Variant::fromDate(1).type(), VarType::Date);
    // In C++ a string literal converts to bool more readily than to std::string, so this also
    // guards against text being stored as a Boolean.
    EXPECT_EQ(Variant("x").type(), VarType::String);
    // A date and a double of the same number are different values.
    EXPECT_NE(Variant::fromDate(38078), Variant(38078.0));
    EXPECT_EQ(Variant::fromDate(38078), Variant::fromDate(38078));
    EXPECT_TRUE(Variant(2.0).isNumeric());
    EXPECT_FALSE(Variant("2").isNumeric());
    EXPECT_FALSE(Variant::fromDate(2).isNumeric());
}

}  // namespace
}  // namespace brackwell
