#pragma once
// What an owner statement prints for each property, read from its JSON export the plain
// way, to hold other outputs against: the total after the income lines, the one after the
// expense lines, the first "footer", the depreciation line and the last "footer".

#include <string>
#include <vector>

namespace brackwell::testing {

struct PrintedProperty {
    std::string code;
    int page = 0;  // where its header is
    long long income = 0, expenses = 0, net = 0, depreciation = 0, after = 0;  // in cents
};

std::vector<PrintedProperty> printedProperties(const std::string& json);

// The cents of an amount as printed, with either decimal separator.
long long cents(std::string text);

}  // namespace brackwell::testing
