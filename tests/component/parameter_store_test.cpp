// The parameter store of clsReport as the host and the statement use it: values set once
// by name in any letter case, read back as text that converts back to what was given.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "component/clsReport.h"
#include "core/error.h"
#include "core/ole_date.h"
#include "platform/clock.h"
#include "support/error_of.h"

namespace brackwell {
namespace {

using namespace std::chrono;

using testing::errorNumberOf;

// How a caller reads a parameter back: the text, converted to what it needs.
using ReadBack = std::function<Variant(const std::string& text)>;
// Each reader goes from text to the wanted type and back into a Variant of that type, so the
// result can be compared with the given value directly. Dates go through fromDate because a plain
// double would make a number and not a date.
const ReadBack asDate = [](const std::string& t) { return Variant::fromDate(Variant(t).toDate()); };
const ReadBack asBoolean = [](const std::string& t) { return Variant(Variant(t).toBoolean()); };
const ReadBack asInteger = [](const std::string& t) { return Variant(Variant(t).toInteger()); };
const ReadBack asLong = [](const std::string& t) { return Variant(Variant(t).toLong()); };
const ReadBack asSingle = [](const std::string& t) { return Variant(Variant(t).toSingle()); };
const ReadBack asDouble = [](const std::string& t) { return Variant(Variant(t).toDouble()); };
const ReadBack asText = [](const std::string& t) { return Variant(t); };

// One value, the reader that restores it and the name under which the test is listed.
struct RoundTripCase {
    const char* name;
    Variant given;
    ReadBack readBack;
};

class GetParamRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GetParamRoundTrip, RestoresTheValueTheHostGave) {
    clsReport report;
    report.SetParam("Value", GetParam().given);
    Variant text = report.GetParam("Value", Variant(""));
    ASSERT_EQ(text.type(), VarType::String);
    // The comparison is between values and not texts: the stored text may take any form as long as
    // converting it gives back exactly what went in.
    EXPECT_EQ(GetParam().readBack(text.toText()), GetParam().given) << text.toText();
}

// The values sit where a text form easily loses something: the last second of a day, parts of a
// second, the limits of the number types. In -1.25 the fraction counts forward from the day even
// though the number is negative, so it means 29 December 1899 at 06:00, not 18:00 the day before.
// 0.1f and 5e-324 need enough digits in the text to come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetParamRoundTrip,
    ::testing::Values(
        RoundTripCase{"Day", Variant::fromDate(38078), asDate},
        RoundTripCase{"DayWithTime", Variant::fromDate(ole::fromCivil(2004y / 4 / 1, 14, 35, 17)), asDate},
        RoundTripCase{"LastSecondOfDay", Variant::fromDate(ole::fromCivil(2005y / 3 / 31, 23, 59, 59)), asDate},
        RoundTripCase{"BeforeEpochWithTime", Variant::fromDate(-1.25), asDate},
        RoundTripCase{"FarBeforeEpoch", Variant::fromDate(ole::fromCivil(1753y / 1 / 1, 8, 0, 0)), asDate},
        RoundTripCase{"SubSecondTime", Variant::fromDate(38078.123456789), asDate},
        RoundTripCase{"True", Variant(true), asBoolean}, RoundTripCase{"False", Variant(false), asBoolean},
        RoundTripCase{"Integer", Variant(std::int16_t{-32768}), asInteger},
        RoundTripCase{"Long", Variant(std::int32_t{2147483647}), asLong},
        RoundTripCase{"Single", Variant(0.1f), asSingle}, RoundTripCase{"SingleThird", Variant(1.0f / 3), asSingle},
        RoundTripCase{"Double", Variant(2.675), asDouble}, RoundTripCase{"DoubleTiny", Variant(5e-324), asDouble},
        RoundTripCase{"DoubleLarge", Variant(1.7976931348623157e308), asDouble},
        RoundTripCase{"Selection", Variant("('P1','O''Brien')"), asText},
        RoundTripCase{"DisplayText", Variant("1 April 2004"), asText}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads through GetParam as the statement does, with the defaults it gives for each name.
class StatementParameters : public ::testing::Test {
protected:
    // 38078.75 is 1 April 2004 at 18:00. The time of day is there on purpose: today() must drop
    // it, or the default dates would not read as plain "2004-04-01".
    void SetUp() override { platform::setClock(std::make_shared<platform::FixedClock>(38078.75)); }
    // The clock is shared by the process, so the fixed one must not stay behind for later tests.
    void TearDown() override { platform::setClock(nullptr); }

    std::string read(const std::string& name) const {
        // bTax falls back to False, the two dates to today and every other name to empty text. The
        // comparison is exact, so callers of read must spell these names as here.
        Variant fallback = name == "bTax"                         ? Variant(false)
                           : name == "DateFrom" || name == "DateTo" ? Variant::fromDate(platform::today())
                                                                    : Variant(std::string());
        return report.GetParam(name, fallback).toText();
    }

    clsReport report;
};

TEST_F(StatementParameters, NamesNeverSetGiveTheirDefaults) {
    EXPECT_EQ(read("sPropertySelect"), "");
    EXPECT_EQ(read("sFrom"), "");
    EXPECT_EQ(read("sTo"), "");
    EXPECT_EQ(read("DateFrom"), "2004-04-01");
    EXPECT_EQ(read("DateTo"), "2004-04-01");
    EXPECT_EQ(read("bTax"), "False");
    // The statement works with the text, so the defaults too must convert back: "False" to false
    // and "2004-04-01" to 38078.
    EXPECT_FALSE(Variant(read("bTax")).toBoolean());
    EXPECT_EQ(Variant(read("DateTo")).toDate(), 38078);
}

// Null counts as not given, while an empty Variant counts as given. DateTo shows the difference:
// its default is today, yet after an empty value it reads as "".
TEST_F(StatementParameters, ANullValueGivesTheDefaultAndAnEmptyOneEmptyText) {
    report.SetParam("DateFrom", Variant::null());
    report.SetParam("bTax", Variant::null());
    report.SetParam("sFrom", Variant());
    report.SetParam("DateTo", Variant());
    EXPECT_EQ(read("DateFrom"), "2004-04-01");
    EXPECT_EQ(read("bTax"), "False");
    EXPECT_EQ(read("sFrom"), "");
    EXPECT_EQ(read("DateTo"), "");
}

TEST_F(StatementParameters, ValuesGivenAreReadInAnyCase) {
    // Set in one letter case and read in another, in both directions: upper case is stored and
    // mixed case read, then the other way round.
    report.SetParam("DATEFROM", Variant::fromDate(38078));
    report.SetParam("btax", Variant(true));
    report.SetParam("sPropertySelect", Variant("('P1')"));
    EXPECT_EQ(read("DateFrom"), "2004-04-01");
    EXPECT_EQ(read("bTax"), "True");
    EXPECT_EQ(report.GetParam("SPROPERTYSELECT", Variant("")).toText(), "('P1')");
}

TEST_F(StatementParameters, ANameThatLooksLikeANumberIsAKeyNotAPosition) {
    // "2" is set before "1" so that key and position disagree. If "1" were taken as a position it
    // would give "second", and "0" must give the default and not an element or an error.
    report.SetParam("2", Variant("second"));
    report.SetParam("1", Variant("first"));
    EXPECT_EQ(report.GetParam("1", Variant("")).toText(), "first");
    EXPECT_EQ(report.GetParam("0", Variant("none")).toText(), "none");
}

// Two spellings that the store must treat as the same name.
struct DuplicateCase {
    const char* first;
    const char* second;
};

class DuplicateNames : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateNames, TheSecondSetFailsAndTheFirstValueStays) {
    clsReport report;
    report.SetParam(GetParam().first, Variant::fromDate(38078));
    // The second date is 38443, 1 April 2005, so an overwrite would show up in the reads below.
    // Reading by both spellings shows that they lead to the one stored value.
    std::optional<Error> e = testing::errorOf([&] { report.SetParam(GetParam().second, Variant::fromDate(38443)); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), errors::kDuplicateKey);
    EXPECT_EQ(e->description(), "This key is already associated with an element of this collection");
    EXPECT_EQ(report.GetParam(GetParam().first, Variant("")).toText(), "2004-04-01");
    EXPECT_EQ(report.GetParam(GetParam().second, Variant("")).toText(), "2004-04-01");
}

// Besides changes of letter case the list holds the empty name, which is a key like any other and
// can be set once.
INSTANTIATE_TEST_SUITE_P(Cases, DuplicateNames,
                         ::testing::Values(DuplicateCase{"DateFrom", "DateFrom"}, DuplicateCase{"DateFrom", "datefrom"},
                                           DuplicateCase{"DateFrom", "DATEFROM"}, DuplicateCase{"bTax", "BtAX"},
                                           DuplicateCase{"", ""}));

TEST(ParameterNames, DifferOnlyBeyondLetterCase) {
    clsReport report;
    report.SetParam("sFrom", Variant("a"));
    // A trailing space or an underscore makes a different name: nothing is trimmed or normalized
    // except letter case. If two of these names were the same key, SetParam would throw here.
    report.SetParam("sFrom ", Variant("b"));
    report.SetParam("s_From", Variant("c"));
    report.SetParam("Größe", Variant("d"));
    EXPECT_EQ(report.GetParam("SFROM", Variant("")).toText(), "a");
    EXPECT_EQ(report.GetParam("sfrom ", Variant("")).toText(), "b");
    EXPECT_EQ(report.GetParam("S_FROM", Variant("")).toText(), "c");
    // Only the R changes case; the ö and ß are the same in both spellings, so this says nothing
    // about the case of letters outside ASCII.
    EXPECT_EQ(report.GetParam("GRöße", Variant("")).toText(), "d");
}

TEST(UseParameter, AnswersExactlyTheFiveSwitches) {
    clsReport report;
    // Unlike the parameter names, these switches are compared exactly, so the second list has
    // "bowner" and " bOwner" among the names that must be refused. "bTax" is a parameter name and
    // not a switch.
    for (const char* name : {"bFromEnabled", "bToEnabled", "bPropertyEnabled", "bTaxEnabled", "bOwner"})
        EXPECT_TRUE(report.UseParameter(name)) << name;
    for (const char* name : {"bowner", "BOWNER", "bOwner ", " bOwner", "bOwnerEnabled", "bTaxenabled", "bTax",
                             "DateFrom", "sPropertySelect", "bFrom", ""})
        EXPECT_FALSE(report.UseParameter(name)) << name;
}

TEST(UseParameter, DoesNotLookAtTheParameters) {
    clsReport report;
    // The stored values contradict the expected answers: bOwner is set to false but still used,
    // and bSomething is set to true but not a switch.
    report.SetParam("bOwner", Variant(false));
    report.SetParam("bSomething", Variant(true));
    EXPECT_TRUE(report.UseParameter("bOwner"));
    EXPECT_FALSE(report.UseParameter("bSomething"));
}

TEST(NumberFormatWithComma, IsAlwaysTwoDecimals) {
    clsReport report;
    EXPECT_EQ(report.NumberFormatWithComma(), "0.00");
    // A parameter with a tempting name must not change the format.
    report.SetParam("NumberFormat", Variant("#,##0.00"));
    EXPECT_EQ(report.NumberFormatWithComma(), "0.00");
}

// A stored value without a text form gives the default's text, and nothing is raised.
TEST(GetParam, NeverFailsForAStoredValue) {
    // Null has no text, and the dates fall outside the calendar or are not finite. The day after
    // 31 December 9999 is the nearest one past the upper end, so it catches a limit that is off by
    // one.
    const std::pair<const char*, Variant> withoutText[] = {
        {"Null", Variant::null()},
        {"DateFarAhead", Variant::fromDate(1e10)},
        {"DateFarBack", Variant::fromDate(-1e10)},
        {"DateJustPastTheCalendar", Variant::fromDate(ole::fromCivil(9999y / 12 / 31) + 1)},
        {"DateNotANumber", Variant::fromDate(std::numeric_limits<double>::quiet_NaN())},
        {"DateInfinite", Variant::fromDate(std::numeric_limits<double>::infinity())},
    };
    clsReport report;
    // All are stored before any is read: SetParam must accept them, and one bad value must not
    // disturb the reading of another.
    for (const auto& [name, value] : withoutText) report.SetParam(name, value);
    for (const auto& [name, value] : withoutText) {
        SCOPED_TRACE(name);
        Variant text;
        // The number 0 stands for no error. The default here is a date, so the result also shows
        // that the default is turned into text as a stored date would be.
        EXPECT_EQ(errorNumberOf([&] { text = report.GetParam(name, Variant::fromDate(38078)); }), 0);
        EXPECT_EQ(text, Variant("2004-04-01"));
    }
}

}  // namespace
}  // namespace brackwell
