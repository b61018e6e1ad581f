#include "data/jet_table.h"

#include <algorithm>
#include <unordered_set>

#include "data/jet_usage_map.h"

namespace brackwell::dao {

namespace {

constexpr std::size_t kPageHeader = 8;  // of a definition page: type, a byte, two bytes, the next page
constexpr unsigned kFixedColumn = 0x01;

// Where the two formats keep what the import reads of a table definition.
struct DefinitionLayout {
    std::size_t varColumns, columnCount, realIndexCount, usageMap, blockEnd;
    std::size_t realIndexSize, columnSize;
    // Within a column's entry.
    std::size_t number, varIndex, scale, flags, fixedOffset, length;
    std::size_t nameLengthSize;
};
constexpr DefinitionLayout kJet3{23, 25, 31, 35, 43, 8, 18, 1, 3, 10, 13, 14, 16, 1};
constexpr DefinitionLayout kJet4{43, 45, 51, 55, 63, 12, 25, 5, 7, 12, 15, 21, 23, 2};

// Reads a definition's bytes in order, each read checked against their end.
class DefinitionReader {
public:
    explicit DefinitionReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    const unsigned char* at(std::uint64_t offset, std::size_t size) const {
        if (offset > bytes_.size() || size > bytes_.size() - offset)
            throw UnreadableJetFile("its definition ends after " + std::to_string(bytes_.size()) +
                                    " bytes, before all its columns are described");
        return bytes_.data() + offset;
    }

private:
    const std::vector<unsigned char>& bytes_;
};

// The definition's bytes: its first page whole, then each further page after its header.
std::vector<unsigned char> definitionBytes(const JetFile& file, std::uint32_t first) {
    std::vector<unsigned char> bytes;
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t number = first; number != 0;) {
        if (!seen.insert(number).second)
            throw UnreadableJetFile("the pages of its definition run in a loop (page " + std::to_string(number) + ")");
        const unsigned char* page = file.page(number, "its definition");
        if (page[0] != kTableDefinitionPage)
            throw UnreadableJetFile("its definition is on page " + std::to_string(number) +
                                    ", which is not a table definition page");
        const std::size_t skip = bytes.empty() ? 0 : kPageHeader;
        bytes.insert(bytes.end(), page + skip, page + file.pageSize());
        number = readU32(page + 4);
    }
    return bytes;
}

}  // namespace

JetTable::JetTable(const JetFile& file, std::uint32_t definitionPage, std::string name)
    : file_(file), definitionPage_(definitionPage), name_(std::move(name)) {
    readDefinition(definitionBytes(file, definitionPage));
}

void JetTable::readDefinition(const std::vector<unsigned char>& definition) {
    const DefinitionLayout& layout = file_.jet3() ? kJet3 : kJet4;
    const DefinitionReader in(definition);
    varColumns_ = readU16(in.at(layout.varColumns, 2));
    const unsigned count = readU16(in.at(layout.columnCount, 2));
    const std::uint64_t realIndexes = readU32(in.at(layout.realIndexCount, 4));
    usageMap_ = readU32(in.at(layout.usageMap, 4));
    if (count == 0) throw UnreadableJetFile("its definition gives it no columns");

    std::uint64_t at = layout.blockEnd + realIndexes * layout.realIndexSize;
    columns_.resize(count);
    for (JetColumn& column : columns_) {
        const unsigned char* entry = in.at(at, layout.columnSize);
        column.type = entry[0];
        column.number = readU16(entry + layout.number);
        column.varIndex = readU16(entry + layout.varIndex);
        column.scale = entry[layout.scale];
        column.fixed = (entry[layout.flags] & kFixedColumn) != 0;
        column.fixedOffset = readU16(entry + layout.fixedOffset);
        column.length = readU16(entry + layout.length);
        at += layout.columnSize;
    }
    for (JetColumn& column : columns_) {
        const unsigned char* lengthField = in.at(at, layout.nameLengthSize);
        const std::size_t length = layout.nameLengthSize == 1 ? lengthField[0] : readU16(lengthField);
        column.name = file_.text()(in.at(at + layout.nameLengthSize, length), length);
        at += layout.nameLengthSize + length;
    }
    // A row keeps its columns in the order of their numbers.
    std::stable_sort(columns_.begin(), columns_.end(),
                     [](const JetColumn& a, const JetColumn& b) { return a.number < b.number; });
}

void JetTable::forEachRow(const std::function<void(std::span<const JetField>)>& visit) const {
    std::vector<JetField> fields(columns_.size());
    std::vector<std::size_t> offsets;
    for (const std::uint32_t number : usageMapPages(file_, JetRowPointer::from(usageMap_))) {
        // Every page a table's map names is a data page of that table: one that is not was
        // damaged (its rows would be lost without a word), and so is the file.
        const unsigned char* page = file_.page(number, "a page of its rows");
        if (page[0] != kDataPage)
            throw UnreadableJetFile("its usage map names page " + std::to_string(number) +
                                    ", which is not a data page");
        if (const std::uint32_t owner = readU32(page + 4); owner != definitionPage_)
            throw UnreadableJetFile("its usage map names page " + std::to_string(number) +
                                    ", which is a data page of the table defined on page " + std::to_string(owner));
        const JetDataPage data(file_, number, "a page of its rows");
        for (unsigned index = 0; index < data.rowCount(); ++index) {
            if (data.deleted(index)) continue;
            JetRow row = data.row(index);
            if (row.overflow) row = moved(row, data, index);
            split(row, fields, offsets, data.number(), index);
            visit(fields);
        }
    }
}

// A row that has moved holds where it went: its row number, then its page (three bytes). The
// row there is marked deleted, so that it is met only through this pointer; it may have moved
// on again, and its pointer is followed in turn until a row that holds the fields.
JetRow JetTable::moved(const JetRow& pointer, const JetDataPage& page, unsigned index) const {
    const std::string from = "row " + std::to_string(index) + " of page " + std::to_string(page.number());
    std::unordered_set<std::uint32_t> seen{page.number() << 8 | index};
    JetRow row = pointer;
    while (row.overflow) {
        if (row.size < 4) throw UnreadableJetFile(from + " moved, but holds no pointer to where");
        const JetRowPointer to{readU24(row.data + 1), row.data[0]};
        if (!seen.insert(to.page << 8 | to.row).second)
            throw UnreadableJetFile(from + " moved in a loop (back to row " + std::to_string(to.row) + " of page " +
                                    std::to_string(to.page) + ")");
        const JetDataPage target(file_, to.page, "the new place of " + from);
        if (target.owner() != definitionPage_ || to.row >= target.rowCount())
            throw UnreadableJetFile(from + " moved to row " + std::to_string(to.row) + " of page " +
                                    std::to_string(to.page) + ", which is not one of its rows");
        row = target.row(to.row);
    }
    return row;
}

void JetTable::split(const JetRow& row, std::vector<JetField>& fields, std::vector<std::size_t>& offsets,
                     std::uint32_t page, unsigned index) const {
    auto damaged = [&](const std::string& what) {
        return UnreadableJetFile("row " + std::to_string(index) + " of page " + std::to_string(page) + " " + what);
    };
    const unsigned char* d = row.data;
    const std::size_t size = row.size;
    // The row: the count of its columns, the fixed fields, the variable fields, then from the
    // end backwards: the null mask, the count of variable fields and their offsets (in Jet 3
    // one byte each, with a table of the fields at which they pass each 256 bytes).
    const std::size_t countSize = file_.jet3() ? 1 : 2;
    if (size < countSize) throw damaged("is too short to count its columns");
    const unsigned rowColumns = file_.jet3() ? d[0] : readU16(d);
    const std::size_t maskSize = (rowColumns + 7) / 8;
    if (size < countSize + maskSize) throw damaged("is too short for its null mask");
    const unsigned char* mask = d + size - maskSize;
    std::size_t dataEnd = size - maskSize;

    unsigned rowVarFields = 0;
    offsets.clear();
    if (varColumns_ > 0) {
        if (file_.jet3()) {
            if (dataEnd < countSize + 1) throw damaged("is too short for its variable fields");
            rowVarFields = d[dataEnd - 1];
            const std::size_t jumps = (size - 1) / 256;
            const std::size_t jumpsEnd = dataEnd - 1;
            if (jumpsEnd < countSize + jumps + rowVarFields + 1) throw damaged("is too short for its variable fields");
            const std::size_t tableEnd = jumpsEnd - jumps;
            dataEnd = tableEnd - (rowVarFields + 1);
            // The last jump may stand for no field, when the fields end before it.
            const std::size_t usedJumps = std::min(jumps, dataEnd / 256);
            for (unsigned i = 0; i <= rowVarFields; ++i) {
                std::size_t offset = d[tableEnd - 1 - i];
                for (std::size_t j = 0; j < usedJumps; ++j)
                    if (d[jumpsEnd - 1 - j] <= i) offset += 256;
                offsets.push_back(offset);
            }
        } else {
            if (dataEnd < countSize + 2) throw damaged("is too short for its variable fields");
            rowVarFields = readU16(d + dataEnd - 2);
            const std::size_t tableEnd = dataEnd - 2;
            if (tableEnd < countSize + 2 * (static_cast<std::size_t>(rowVarFields) + 1))
                throw damaged("is too short for its variable fields");
            dataEnd = tableEnd - 2 * (static_cast<std::size_t>(rowVarFields) + 1);
            for (unsigned i = 0; i <= rowVarFields; ++i) offsets.push_back(readU16(d + tableEnd - 2 * (i + 1)));
        }
        // Each field ends where the next begins, the last at the end of the fields.
        for (unsigned i = 0; i <= rowVarFields; ++i)
            if (offsets[i] < countSize || offsets[i] > dataEnd || (i > 0 && offsets[i] < offsets[i - 1]))
                throw damaged("has a variable field outside its space");
    }
    const std::size_t fixedEnd = offsets.empty() ? dataEnd : offsets[0];

    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const JetColumn& column = columns_[c];
        JetField& field = fields[c];
        field = {nullptr, 0, column.number < rowColumns && (mask[column.number / 8] >> (column.number % 8) & 1) != 0};
        if (!field.present || column.type == jet_type::kBoolean) continue;
        if (column.fixed) {
            const std::size_t start = countSize + column.fixedOffset;
            if (start + column.length > fixedEnd)
                throw damaged("has the field of column '" + column.name + "' outside its fixed part");
            field.data = d + start;
            field.size = column.length;
        } else if (column.varIndex < rowVarFields) {
            field.data = d + offsets[column.varIndex];
            field.size = offsets[column.varIndex + 1] - offsets[column.varIndex];
        } else {
            field.present = false;  // a column added after the row was written
        }
    }
}

}  // namespace brackwell::dao
