#include "core/variant.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/error.h"
#include "core/ole_date.h"

namespace brackwell {

namespace text {

namespace {

std::string_view trimmed(std::string_view s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, const char* b) {
    std::size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        // Equal bytes fold alike; only others need the locale's folding.
        if (a[i] != b[i] &&
            std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Reads a whole text as a number of type T; the text must be a finite decimal number,
// blanks around it and a leading plus allowed. A number beyond T's range is error 6.
template <typename T>
bool parseNumber(std::string_view raw, T& out) {
    const std::string_view s = trimmed(raw);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // std::from_chars takes a minus but no plus, so the plus is skipped by hand; a minus after it
    // is refused here, or "+-5" would read as -5.
    if (first != last && *first == '+') ++first;
    if (first == last || (first != s.data() && *first == '-')) return false;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // The leftover check comes before the range check, so a huge number with trailing characters,
    // such as "1e999x", is not a number rather than an overflow.
    if (ptr != last) return false;
    if (ec == std::errc::result_out_of_range) throw errors::overflow();
    // std::from_chars also accepts "inf" and "nan"; the finite test turns them away.
    return ec == std::errc() && std::isfinite(out);
}

}  // namespace

std::string fromDouble(double value) {
    std::array<char, 64> buffer{};
    // to_chars without a precision writes the fewest digits that read back to the same value,
    // whatever the locale; a double needs at most 24 characters, so the buffer can't run out.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string fromSingle(float value) {
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

double toNumber(const std::string& s) {
    double value;
    if (!parseNumber(s, value)) throw errors::typeMismatch("\"" + s + "\" is not a number");
    return value;
}

float toSingle(const std::string& s) {
    float value;
    if (!parseNumber(s, value)) throw errors::typeMismatch("\"" + s + "\" is not a number");
    return value;
}

double toDate(const std::string& raw) {
    const std::string_view s = trimmed(raw);
    // "2024-02-30" names no real day, and as a number it stops at the first hyphen, so it ends as
    // error 13; "45000" is no ISO text but passes as a day number.
    if (std::optional<double> date = ole::parseIso(s)) return *date;
    double value;
    if (!parseNumber(s, value)) throw errors::typeMismatch("\"" + raw + "\" is not a date (expected YYYY-MM-DD)");
    if (!ole::isValid(value)) throw errors::overflow();
    return value;
}

bool toBoolean(const std::string& raw) {
    const std::string_view s = trimmed(raw);
    if (equalsNoCase(s, "true")) return true;
    if (equalsNoCase(s, "false")) return false;
    double value;
    if (parseNumber(s, value)) return value != 0;
    throw errors::typeMismatch("\"" + raw + "\" is not True or False");
}

// Relies on the default rounding mode, in which a tie goes to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
double roundHalfEven(double value) { return std::nearbyint(value); }

void appendPadded(std::string& out, unsigned long long value, std::size_t width) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    // The width is a minimum: 7 at width 3 becomes "007", while 1234 at width 2 keeps its four
    // digits.
    if (count < width) out.append(width - count, '0');
    out.append(digits, count);
}

// Expects a Unicode code point; the branch sets how many six-bit groups follow the lead byte.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace text

Variant Variant::null() { return Variant(NullTag{}); }
Variant Variant::fromDate(double oleDate) { return Variant(DateValue{oleDate}); }

// The enumerators of VarType must stand in the same order as the alternatives of value_, because
// the index is cast straight to the enum.
VarType Variant::type() const { return static_cast<VarType>(value_.index()); }

bool Variant::isNumeric() const {
    switch (type()) {
        case VarType::Integer:
        case VarType::Long:
        case VarType::Single:
        case VarType::Double:
            return true;
        default:
            return false;
    }
}

std::string Variant::toText() const {
    switch (type()) {
        case VarType::Empty: return {};
        case VarType::Null: throw errors::invalidUseOfNull();
        case VarType::Boolean: return std::get<bool>(value_) ? "True" : "False";
        case VarType::Integer: return std::to_string(std::get<std::int16_t>(value_));
        case VarType::Long: return std::to_string(std::get<std::int32_t>(value_));
        case VarType::Single: return text::fromSingle(std::get<float>(value_));
        case VarType::Double: return text::fromDouble(std::get<double>(value_));
        case VarType::Date: {
            // The text is read back and compared: 1.5 gives "1899-12-31 12:00:00", which returns
            // as 1.5, so the ISO form stands. A failed read is an empty optional, which equals no
            // number and so leads to the day number too.
            double d = std::get<DateValue>(value_).value;
            std::string iso = ole::formatIso(d);
            // A time of day finer than whole seconds has no ISO text; the day number
            // keeps it exact, and reads back as a date.
            return ole::parseIso(iso) == d ? iso : text::fromDouble(d);
        }
        case VarType::String: return std::get<std::string>(value_);
    }
    return {};
}

double Variant::toDouble() const {
    switch (type()) {
        case VarType::Empty: return 0;
        case VarType::Null: throw errors::invalidUseOfNull();
        case VarType::Boolean: return std::get<bool>(value_) ? -1 : 0;
        case VarType::Integer: return std::get<std::int16_t>(value_);
        case VarType::Long: return std::get<std::int32_t>(value_);
        case VarType::Single: return std::get<float>(value_);
        case VarType::Double: return std::get<double>(value_);
        case VarType::Date: return std::get<DateValue>(value_).value;
        case VarType::String: return text::toNumber(std::get<std::string>(value_));
    }
    return 0;
}

float Variant::toSingle() const {
    // Text is read as a single directly, so that a single's shortest text gives it back.
    if (type() == VarType::String) return text::toSingle(std::get<std::string>(value_));
    double d = toDouble();
    // Infinity and NaN pass through; a finite double too large for a float is refused first, since
    // casting it has no defined result.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) throw errors::overflow();
    return static_cast<float>(d);
}

namespace {
template <typename T>
T roundedInRange(double d) {
    double r = text::roundHalfEven(d);
    if (!(r >= std::numeric_limits<T>::min() && r <= std::numeric_limits<T>::max())) throw errors::overflow();
    return static_cast<T>(r);
}
}  // namespace

std::int16_t Variant::toInteger() const { return roundedInRange<std::int16_t>(toDouble()); }
std::int32_t Variant::toLong() const { return roundedInRange<std::int32_t>(toDouble()); }

bool Variant::toBoolean() const {
    switch (type()) {
        case VarType::Null: throw errors::invalidUseOfNull();
        case VarType::Boolean: return std::get<bool>(value_);
        case VarType::String: return text::toBoolean(std::get<std::string>(value_));
        default: return toDouble() != 0;
    }
}

double Variant::toDate() const {
    switch (type()) {
        case VarType::Null: throw errors::invalidUseOfNull();
        case VarType::Boolean: throw errors::typeMismatch("a Boolean is not a date");
        case VarType::String: return text::toDate(std::get<std::string>(value_));
        default: {
            double d = toDouble();
            if (!ole::isValid(d)) throw errors::overflow();
            return d;
        }
    }
}

}  // namespace brackwell
