#pragma once
// Reads CSV text as RFC 4180 defines it, strictly, to check what the command writes:
// records end in CR LF, fields are separated by commas, a quoted field may hold commas,
// line breaks and doubled quotes. Anything else is a std::runtime_error saying where.

#include <string>
#include <vector>

namespace brackwell::testing {

std::vector<std::vector<std::string>> parseCsv(const std::string& text);

// The records after the header as maps from the header's names to the fields.
std::vector<std::vector<std::pair<std::string, std::string>>> csvRecords(const std::string& text);

// A record's field by its column name; a std::runtime_error when there is no such column.
const std::string& field(const std::vector<std::pair<std::string, std::string>>& record, const std::string& name);

}  // namespace brackwell::testing
