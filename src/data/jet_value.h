#pragma once
// The values of a Jet file's fields: numbers, dates and Booleans from their stored bytes,
// text through the file's text encoding, GUIDs as their usual text, decimals as doubles, and
// long values (memo and OLE) gathered from the rows of other pages they point to.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/jet_file.h"
#include "data/jet_table.h"

namespace brackwell::dao {

struct JetValue {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;  // Booleans are -1 and 0, dates are Real OLE days
    double real = 0;
    std::string bytes;  // text in UTF-8, or a blob's bytes
};

class JetValueReader {
public:
    explicit JetValueReader(const JetFile& file) : file_(file), longBytesLeft_(file.size()) {}

    // The field's value, as the column's type reads it; UnreadableJetFile naming the column
    // when its bytes cannot be one.
    void read(const JetColumn& column, const JetField& field, JetValue& value);

private:
    std::string longValue(const JetColumn& column, const JetField& field);
    std::string_view longValueRow(const JetColumn& column, JetRowPointer pointer);

    const JetFile& file_;
    // The long values of a file lie in it side by side, so together they hold no more bytes
    // than it does; a damaged file that has rows share them is stopped there.
    std::uint64_t longBytesLeft_;
};

}  // namespace brackwell::dao
