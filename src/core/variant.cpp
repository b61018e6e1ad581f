#include "core/variant.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/error.h"
#include "core/ole_date.h"

namespace brackwell {

namespace text {

namespace {

std::string trimmed(const std::string& s) {
    auto begin = std::find_if_not(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(s.rbegin(), s.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return begin < end ? std::string(begin, end) : std::string();
}

bool equalsNoCase(const std::string& a, const char* b) {
    std::size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool parseNumber(const std::string& raw, double& out) {
    std::string s = trimmed(raw);
    if (s.empty()) return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+') ++first;
    if (first == last) return false;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

// Reads exactly `width` digits at `pos`.
bool digits(const std::string& s, std::size_t pos, std::size_t width, int& out) {
    if (pos + width > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

bool parseIsoDate(const std::string& s, double& out) {
    int y, m, d;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, m) || !digits(s, 8, 2, d)) return false;
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                    std::chrono::day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || y < 100) return false;
    if (s.size() == 10) {
        out = ole::fromCivil(ymd);
        return true;
    }
    int h, mi, sec = 0;
    if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2, h) || s.size() < 16 || s[13] != ':' ||
        !digits(s, 14, 2, mi))
        return false;
    std::size_t pos = 16;
    if (pos < s.size()) {
        if (s[pos] != ':' || !digits(s, pos + 1, 2, sec)) return false;
        pos += 3;
    }
    if (pos != s.size() || h > 23 || mi > 59 || sec > 59) return false;
    out = ole::fromCivil(ymd, h, mi, sec);
    return true;
}

}  // namespace

std::string fromDouble(double value) {
    std::array<char, 64> buffer{};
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

double toDate(const std::string& raw) {
    std::string s = trimmed(raw);
    double value;
    if (parseIsoDate(s, value) || parseNumber(s, value)) return value;
    throw errors::typeMismatch("\"" + raw + "\" is not a date (expected YYYY-MM-DD)");
}

bool toBoolean(const std::string& raw) {
    std::string s = trimmed(raw);
    if (equalsNoCase(s, "true")) return true;
    if (equalsNoCase(s, "false")) return false;
    double value;
    if (parseNumber(s, value)) return value != 0;
    throw errors::typeMismatch("\"" + raw + "\" is not True or False");
}

double roundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace text

Variant Variant::null() { return Variant(NullTag{}); }
Variant Variant::fromDate(double oleDate) { return Variant(DateValue{oleDate}); }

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
            double d = std::get<DateValue>(value_).value;
            std::string iso = ole::formatIso(d);
            // A time of day finer than whole seconds has no ISO text here; the day
            // number keeps it exact.
            return text::toDate(iso) == d ? iso : text::fromDouble(d);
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
    double d = toDouble();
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
        default: return toDouble();
    }
}

}  // namespace brackwell
