#include "pagewright/csv_writer.h"

#include <string_view>

#include "pagewright/utf8_text.h"

namespace pagewright {

namespace {

// An optional minus, digits, and at most one decimal point with digits after it.
bool isPlainNumber(const std::string& field) {
    std::size_t i = field[0] == '-' ? 1 : 0;
    const std::size_t digitsStart = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
    if (i == digitsStart) return false;
    if (i == field.size()) return true;
    if (field[i] != '.' || ++i == field.size()) return false;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
    return i == field.size();
}

// Whether a spreadsheet opening the file would read the field as a formula.
bool readsAsFormula(const std::string& field) {
    if (field.empty() || std::string_view("=+-@\t\r").find(field[0]) == std::string_view::npos) return false;
    return !isPlainNumber(field);
}

}  // namespace

void appendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& field = readsAsFormula(fields[i]) ? "'" + fields[i] : fields[i];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            appendValidUtf8(out, field);
            continue;
        }
        std::string doubled;
        doubled.reserve(field.size() + 2);
        for (char c : field) {
            if (c == '"') doubled += '"';
            doubled += c;
        }
        out += '"';
        appendValidUtf8(out, doubled);
        out += '"';
    }
    out += "\r\n";
}

}  // namespace pagewright
