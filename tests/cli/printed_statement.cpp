/*
 * Reads a statement's JSON export back into one record of whole-cent amounts per Header section. A
 * Header opens a record and resets both footer counts; the sections after it fill that record. The
 * export therefore has to begin with a Header.
 */
#include "cli/printed_statement.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace brackwell::testing {

long long cents(std::string text) {
    for (char& c : text) c = c == ',' ? '.' : c;
    // Rounds because a product can fall just short: 1.15 * 100 is 114.99999999999999 in a double,
    // which truncation would make 114.
    return std::llround(std::stod(text) * 100);
}

std::vector<PrintedProperty> printedProperties(const std::string& json) {
    std::vector<PrintedProperty> properties;
    int footers = 0;
    int groupFooters = 0;
    const nlohmann::json document = nlohmann::json::parse(json);
    for (const auto& page : document["pages"]) {
        for (const auto& section : page["sections"]) {
            const std::string name = section["name"];
            const auto& controls = section["controls"];
            if (name == "Header") {
                properties.push_back({controls["PA1"], page["number"]});
                footers = 0;
                groupFooters = 0;
                continue;
            }
            PrintedProperty& property = properties.back();
            if (name == "GroupFooter") {
                (groupFooters++ == 0 ? property.income : property.expenses) = cents(controls["Value"]);
            } else if (name == "footer") {
                // Each footer overwrites this, so the last one stands.
                property.after = cents(controls["total"]);
                if (footers++ == 0) property.net = property.after;
            } else if (name == "detail" && controls["code"] == "Depreciation") {
                property.depreciation = cents(controls["value"]);
            }
        }
    }
    return properties;
}

}  // namespace brackwell::testing
