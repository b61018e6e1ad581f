#pragma once
// A value as the host passes parameters and the database returns columns: empty, Null,
// Boolean, 16-bit and 32-bit integers, single and double, a date or UTF-8 text, with the
// host language's conversions between them.

#include <cstdint>
#include <string>
#include <variant>

namespace brackwell {

enum class VarType { Empty, Null, Boolean, Integer, Long, Single, Double, Date, String };

class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool value) : value_(value) {}
    Variant(std::int16_t value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(float value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(const char* value) : value_(std::string(value)) {}

    static Variant null();
    static Variant fromDate(double oleDate);

    VarType type() const;
    bool isEmpty() const { return type() == VarType::Empty; }
    bool isNull() const { return type() == VarType::Null; }
    bool isNumeric() const;

    // Conversions; each raises error 94 for Null and 13 for a value without that form.
    // Text: numbers in shortest round-trip form with a period, dates "YYYY-MM-DD" or
    // "YYYY-MM-DD HH:MM:SS" (a date whose time of day is finer than whole seconds: its
    // day number), Booleans "True"/"False", Empty the empty text. Text made from a
    // number, date or Boolean converts back to the same value exactly.
    std::string toText() const;
    double toDouble() const;
    float toSingle() const;           // error 6 when out of range
    std::int16_t toInteger() const;   // rounds half to even; error 6 when out of range
    std::int32_t toLong() const;      // rounds half to even; error 6 when out of range
    bool toBoolean() const;
    double toDate() const;  // error 6 outside the valid date range

    bool operator==(const Variant& other) const = default;

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    struct DateValue {
        double value;
        bool operator==(const DateValue&) const = default;
    };
    explicit Variant(NullTag) : value_(NullTag{}) {}
    explicit Variant(DateValue d) : value_(d) {}

    std::variant<std::monostate, NullTag, bool, std::int16_t, std::int32_t, float, double, DateValue, std::string>
        value_;
};

// Text conversions shared with the rest of the component.
namespace text {
std::string fromDouble(double value);  // shortest round-trip form, period as separator
std::string fromSingle(float value);
// Text to numbers: error 13 when the text is not a finite number, 6 beyond the type's range.
double toNumber(const std::string& text);
float toSingle(const std::string& text);
// Text to a date: "YYYY-MM-DD" with an optional time of day (see ole::parseIso), or a day
// number; error 13 for other text, 6 for a day number outside the valid range.
double toDate(const std::string& text);
// "True" or "False" in any case, or a number (non-zero is true); error 13 otherwise.
bool toBoolean(const std::string& text);
double roundHalfEven(double value);        // to a whole number
// Appends the decimal digits of a value, leading zeros making at least `width` of them.
void appendPadded(std::string& out, unsigned long long value, std::size_t width);
void appendUtf8(std::string& out, char32_t character);
}  // namespace text

}  // namespace brackwell
