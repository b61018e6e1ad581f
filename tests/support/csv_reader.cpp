/*
 * Turns CSV text into rows of fields and throws where it meets text it does not accept. parseCsv
 * walks the text once with a single index, gathering characters into a field, fields into a record
 * and records into the result. csvRecords pairs its later rows with the names in the first, and
 * field looks a value up in such a row.
 */
#include "support/csv_reader.h"

#include <stdexcept>

namespace brackwell::testing {

std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    auto fail = [&](std::size_t at, const std::string& what) {
        throw std::runtime_error("CSV byte " + std::to_string(at) + ": " + what);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            // A doubled quote adds one quote and skips both, so "a""b" gives a"b; a single one
            // closes the field.
            for (++i;; ++i) {
                if (i >= text.size()) fail(i, "a quoted field is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') fail(i, "a quote inside an unquoted field");
                field += text[i++];
            }
        }
        if (i < text.size() && text[i] == ',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        // Only a comma or CR LF may follow a field, so a lone LF or a letter after a closing quote
        // fails here.
        if (text.compare(i, 2, "\r\n") != 0) fail(i, "a record does not end in CR LF");
        record.push_back(std::move(field));
        field.clear();
        records.push_back(std::move(record));
        record.clear();
        i += 2;
    }
    return records;
}

std::vector<std::vector<std::pair<std::string, std::string>>> csvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> rows = parseCsv(text);
    std::vector<std::vector<std::pair<std::string, std::string>>> records;
    // Row 0 is the header. Without rows the loop does not run, so rows[0] is not read.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != rows[0].size())
            throw std::runtime_error("CSV record " + std::to_string(r) + " has " + std::to_string(rows[r].size()) +
                                     " fields, the header " + std::to_string(rows[0].size()));
        auto& record = records.emplace_back();
        for (std::size_t f = 0; f < rows[r].size(); ++f) record.emplace_back(rows[0][f], rows[r][f]);
    }
    return records;
}

// Returns the first match as a reference into `record`, which must outlive its use.
const std::string& field(const std::vector<std::pair<std::string, std::string>>& record, const std::string& name) {
    for (const auto& [column, value] : record) {
        if (column == name) return value;
    }
    throw std::runtime_error("no CSV column " + name);
}

}  // namespace brackwell::testing
