#include "pagewright/csv_writer.h"

#include "pagewright/utf8_text.h"

namespace pagewright {

void appendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& field = fields[i];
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
