#pragma once
// The owner statement read back from the sections it emitted: for each property, every
// printed line with the block it belongs to and its amount as printed, and the property's
// figures (income, expenses, net profit, depreciation, net after depreciation). What the
// CSV export, the owners' index, the owner summary and the summary show comes from here, so
// their figures are the statement's own.

#include <cstdint>
#include <string>
#include <vector>

#include "pagewright/engine.h"

namespace brackwell::office {

// The blocks of a property's printed lines.
enum class Block { Income, Expenses, ManagementFees, Depreciation };

// "Income", "Expenses", "Management fees", "Depreciation".
const char* blockName(Block block);

// An amount in whole cents, exact however many are added up.
struct Cents {
    std::int64_t value = 0;
    Cents& operator+=(Cents other);  // a RunFailure past what 64 bits hold
    bool operator==(const Cents&) const = default;
};

// "-1234.50": the amount as the statement prints it, with `decimalSeparator` (a period:
// a plain number).
std::string plainAmount(Cents amount, char decimalSeparator = '.');

// An amount as the statement prints it (rounded to cents as its "0.00" format rounds),
// in cents; error 6 for an infinite or undefined amount.
Cents printedCents(double amount);

struct StatementLine {
    Block block;
    std::string accountCode;
    std::string description;
    Cents amount;
    bool operator==(const StatementLine&) const = default;
};

// The five figures of a property's statement, or their sums over several properties.
struct StatementFigures {
    Cents income;
    Cents expenses;
    Cents netProfit;
    Cents depreciation;
    Cents netAfterDepreciation;
    StatementFigures& operator+=(const StatementFigures& other);
    bool operator==(const StatementFigures&) const = default;
};

struct PropertyStatement {
    std::string propertyCode;
    std::string propertyAddress;  // its first address line
    std::string ownerName;
    std::string dateRange;  // the header's period, "Transactions From ... to ..."
    std::string logo;       // the header's logo picture
    std::vector<StatementLine> lines;  // its income, expense, fee and depreciation lines
    StatementFigures figures;          // its totals
    bool operator==(const PropertyStatement&) const = default;
};

// The properties of the statement the engine holds, in the order printed.
// `decimalSeparator` is the one the amounts were printed with. A RunFailure when a section
// does not read as the statement's.
std::vector<PropertyStatement> readStatement(const pagewright::Engine& engine, char decimalSeparator);

}  // namespace brackwell::office
