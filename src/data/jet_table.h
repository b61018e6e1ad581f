#pragma once
// A table of a Jet file: its definition (the columns, read from its definition pages) and its
// rows, each split into the stored bytes of its fields. The rows are those of the data pages
// its usage map names, in the order of their pages and their places there; a page the map
// names that is not a data page of the table is damage.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "data/jet_file.h"

namespace brackwell::dao {

// Column types as the definition stores them.
namespace jet_type {
inline constexpr unsigned kBoolean = 0x01;
inline constexpr unsigned kByte = 0x02;
inline constexpr unsigned kInteger = 0x03;
inline constexpr unsigned kLong = 0x04;
inline constexpr unsigned kCurrency = 0x05;
inline constexpr unsigned kSingle = 0x06;
inline constexpr unsigned kDouble = 0x07;
inline constexpr unsigned kDateTime = 0x08;
inline constexpr unsigned kBinary = 0x09;
inline constexpr unsigned kText = 0x0A;
inline constexpr unsigned kOle = 0x0B;
inline constexpr unsigned kMemo = 0x0C;
inline constexpr unsigned kGuid = 0x0F;
inline constexpr unsigned kNumeric = 0x10;
inline constexpr unsigned kComplex = 0x12;  // the id of a multi-valued or attachment column's values
}  // namespace jet_type

struct JetColumn {
    std::string name;
    unsigned type;
    unsigned number;       // its place in a row's null mask, deleted columns counted
    bool fixed;            // stored in the row's fixed part, else in its variable part
    unsigned fixedOffset;  // where in the fixed part
    unsigned varIndex;     // which entry of the row's table of variable fields
    unsigned length;       // the stored length of a fixed column
    unsigned scale;        // the decimal places of a numeric column
};

// A field of a row as stored: its bytes, and whether it has a value. A Boolean column's value
// is `present` itself.
struct JetField {
    const unsigned char* data;
    std::size_t size;
    bool present;
};

class JetTable {
public:
    // Reads the definition that starts on `definitionPage` (and may go on to further pages).
    JetTable(const JetFile& file, std::uint32_t definitionPage, std::string name);

    const std::string& name() const { return name_; }
    const std::vector<JetColumn>& columns() const { return columns_; }

    // Calls `visit` with every row's fields, one for each column in the order of columns().
    void forEachRow(const std::function<void(std::span<const JetField>)>& visit) const;

private:
    void readDefinition(const std::vector<unsigned char>& definition);
    // The fields of row `index` of `page`; `offsets` is room for the row's variable fields.
    void split(const JetRow& row, std::vector<JetField>& fields, std::vector<std::size_t>& offsets, std::uint32_t page,
               unsigned index) const;
    JetRow moved(const JetRow& pointer, const JetDataPage& page, unsigned index) const;

    const JetFile& file_;
    std::uint32_t definitionPage_;
    std::string name_;
    std::vector<JetColumn> columns_;
    unsigned varColumns_ = 0;  // how many variable columns the definition counts
    std::uint32_t usageMap_ = 0;
};

}  // namespace brackwell::dao
