#include "data/jet_value.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace brackwell::dao {

namespace {

constexpr std::size_t kLongValueHeader = 12;  // length and kind, the first row, four unused bytes
constexpr std::uint32_t kLongValueLength = 0x00FFFFFF;
constexpr unsigned kInline = 0x80;    // the value follows the header in the row
constexpr unsigned kOneRow = 0x40;    // the value is one row of another page
constexpr unsigned kRowChain = 0x00;  // the value is a chain of rows, each starting with the next one's place

constexpr std::size_t kNumericSize = 17;  // a sign byte, then 16 bytes of the scaled integer
constexpr std::size_t kGuidSize = 16;

std::uint64_t readU64(const unsigned char* p) { return readU32(p) | std::uint64_t{readU32(p + 4)} << 32; }

double readDouble(const unsigned char* p) { return std::bit_cast<double>(readU64(p)); }
float readFloat(const unsigned char* p) { return std::bit_cast<float>(readU32(p)); }

// A decimal: the sign (0x80 for negative), then the unsigned integer as four 32-bit words,
// the most significant first, each little-endian; the value is the integer over 10^scale.
// Taken to the nearest double through its decimal text, so that it reads as its digits say.
double readNumeric(const unsigned char* p, unsigned scale) {
    std::array<std::uint32_t, 4> words{readU32(p + 1), readU32(p + 5), readU32(p + 9), readU32(p + 13)};
    std::string digits;
    for (;;) {
        std::uint64_t remainder = 0;
        bool zero = true;
        for (std::uint32_t& word : words) {
            const std::uint64_t part = remainder << 32 | word;
            word = static_cast<std::uint32_t>(part / 10);
            remainder = part % 10;
            zero = zero && word == 0;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
        if (zero) break;
    }
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    if (scale > 0) digits.insert(digits.size() - scale, 1, '.');
    if (p[0] & 0x80) digits.insert(0, 1, '-');
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The usual text of a GUID: its first three parts little-endian, the rest as stored.
std::string guidText(const unsigned char* g) {
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

UnreadableJetFile columnFailure(const JetColumn& column, const std::string& what) {
    return UnreadableJetFile("column '" + column.name + "' " + what);
}

}  // namespace

void JetValueReader::read(const JetColumn& column, const JetField& field, JetValue& value) {
    using Kind = JetValue::Kind;
    if (column.type == jet_type::kBoolean) {  // held in the null mask: a set bit is true
        value.kind = Kind::Integer;
        value.integer = field.present ? -1 : 0;
        return;
    }
    value.kind = Kind::Null;
    if (!field.present) return;
    const unsigned char* p = field.data;
    auto need = [&](std::size_t width) {
        if (field.size < width) throw columnFailure(column, "is too short");
    };
    auto integer = [&](std::int64_t number) {
        value.kind = Kind::Integer;
        value.integer = number;
    };
    auto real = [&](double number) {
        value.kind = Kind::Real;
        value.real = number;
    };
    switch (column.type) {
        case jet_type::kByte:
            need(1);
            return integer(p[0]);
        case jet_type::kInteger:
            need(2);
            return integer(static_cast<std::int16_t>(readU16(p)));
        case jet_type::kLong:
        case jet_type::kComplex:
            need(4);
            return integer(static_cast<std::int32_t>(readU32(p)));
        case jet_type::kCurrency:  // ten-thousandths
            need(8);
            return real(static_cast<double>(static_cast<std::int64_t>(readU64(p))) / 10000.0);
        case jet_type::kSingle:
            need(4);
            return real(readFloat(p));
        case jet_type::kDouble:
        case jet_type::kDateTime:  // OLE Automation days
            need(8);
            return real(readDouble(p));
        case jet_type::kNumeric:
            need(kNumericSize);
            return real(readNumeric(p, column.scale));
        case jet_type::kText:
            value.kind = Kind::Text;
            file_.text().decode(p, field.size, value.bytes);
            return;
        case jet_type::kMemo: {
            const std::string bytes = longValue(column, field);
            value.kind = Kind::Text;
            file_.text().decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), value.bytes);
            return;
        }
        case jet_type::kGuid:
            value.kind = Kind::Text;
            if (field.size == 0) {
                value.bytes.clear();
                return;
            }
            need(kGuidSize);
            value.bytes = guidText(p);
            return;
        case jet_type::kBinary:
            value.kind = Kind::Blob;
            value.bytes.assign(reinterpret_cast<const char*>(p), field.size);
            return;
        case jet_type::kOle:
            value.kind = Kind::Blob;
            value.bytes = longValue(column, field);
            return;
        default:
            return;
    }
}

// The row holds a header (the length, the kind in its top byte, then the page and row of the
// value) and, for the inline kind, the value behind it. The value is as long as the header
// says, wherever it is held; a place that holds less is damage.
std::string JetValueReader::longValue(const JetColumn& column, const JetField& field) {
    if (field.size == 0) return {};
    if (field.size < kLongValueHeader) throw columnFailure(column, "is too short");
    const std::uint32_t lengthAndKind = readU32(field.data);
    const std::size_t length = lengthAndKind & kLongValueLength;
    JetRowPointer next = JetRowPointer::from(readU32(field.data + 4));
    const auto cutShort = [&] { return columnFailure(column, "holds a long value that is cut short"); };
    switch (lengthAndKind >> 24) {
        case kInline:
            if (length > field.size - kLongValueHeader) throw cutShort();
            return std::string(reinterpret_cast<const char*>(field.data + kLongValueHeader), length);
        case kOneRow: {
            const std::string_view row = longValueRow(column, next);
            if (length > row.size()) throw cutShort();
            return std::string(row.substr(0, length));
        }
        case kRowChain: {
            std::string value;
            std::unordered_set<std::uint32_t> seen;
            while (value.size() < length && next.page != 0) {
                if (!seen.insert(next.page << 8 | next.row).second)
                    throw columnFailure(column, "holds a long value whose rows run in a loop");
                const std::string_view row = longValueRow(column, next);
                if (row.size() <= 4) throw columnFailure(column, "holds a long value with an empty part");
                next = JetRowPointer::from(readU32(reinterpret_cast<const unsigned char*>(row.data())));
                value.append(row.substr(4, length - value.size()));
            }
            if (value.size() < length) throw cutShort();
            return value;
        }
        default:
            throw columnFailure(column, "holds a long value of an unknown kind");
    }
}

std::string_view JetValueReader::longValueRow(const JetColumn& column, JetRowPointer pointer) {
    auto nowhere = [&] {
        return columnFailure(column,
                             "points to a long value on page " + std::to_string(pointer.page) + " that is not there");
    };
    if (pointer.page >= file_.pageCount() || file_.page(pointer.page, "a long value")[0] != kDataPage) throw nowhere();
    const JetDataPage page(file_, pointer.page, "a long value");
    if (pointer.row >= page.rowCount()) throw nowhere();
    const JetRow row = page.row(pointer.row);
    if (row.size > longBytesLeft_)
        throw columnFailure(column, "holds long values that add up to more than the file holds");
    longBytesLeft_ -= row.size;
    return {reinterpret_cast<const char*>(row.data), row.size};
}

}  // namespace brackwell::dao
