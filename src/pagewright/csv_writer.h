#pragma once
// Tables as CSV text for spreadsheets (RFC 4180): fields separated by commas, each record
// ended by CR LF; a field holding a comma, a double quote, a CR or an LF is put between
// double quotes with each double quote in it doubled. Texts are UTF-8; a byte that is no
// valid UTF-8 becomes U+FFFD. A text that a spreadsheet would take for a formula (it starts
// with =, +, -, @, a tab or a CR and is not a plain number such as -12.50) gets a leading
// apostrophe, so that names and descriptions from the database are shown, never run.

#include <string>
#include <vector>

namespace pagewright {

// Appends one record.
void appendCsvRecord(std::string& out, const std::vector<std::string>& fields);

// The text a CSV file begins with: a UTF-8 byte-order mark when `byteOrderMark`, which
// tells spreadsheet programs that the file is UTF-8, else nothing.
inline std::string csvStart(bool byteOrderMark) { return byteOrderMark ? "\xEF\xBB\xBF" : ""; }

}  // namespace pagewright
