/*
 * Turns the pages a statement run emitted back into figures, held as whole cents, and formats
 * cents as text again. readStatement walks the sections in emission order and tells the blocks
 * apart by counting group headers and footers since the property's last Header, so the order of
 * sections carries the meaning. Amounts are read strictly: text of the wrong shape or a sum beyond
 * 64 bits raises a RunFailure, and no figure is guessed.
 */
#include "cli/statement_lines.h"

#include <cctype>
#include <cstdlib>

#include "cli/command_error.h"

namespace brackwell::cli {

namespace {

// Takes the first control whose name matches exactly, case included: readStatement asks a detail
// for "value" but a GroupFooter for "Value". The reference points into the section, or to the
// static empty string when nothing matches, so a missing amount reaches parseAmount as "" and
// fails there.
const std::string& controlText(const pagewright::EmittedSection& section, const char* control) {
    static const std::string none;
    for (const pagewright::EmittedControl& c : section.controls) {
        if (c.name == control) return c.text;
    }
    return none;
}

// An amount as the statement prints it: an optional minus, digits, the separator and two
// digits.
Cents parseAmount(const std::string& text, char decimalSeparator, const std::string& where) {
    auto fail = [&]() -> Cents {
        throw RunFailure("the statement printed '" + text + "' where an amount belongs (" + where + ")");
    };
    // Worked example: "-12.34" has i = 1 and its separator at index 3, and gives -1234. At least
    // one digit must stand before the separator, so ".50" is refused while "0.50" gives 50.
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    const std::size_t separator = text.size() >= 3 ? text.size() - 3 : 0;
    if (text.size() < i + 4 || text[separator] != decimalSeparator) return fail();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (i == separator) continue;
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return fail();
        // The magnitude is built as a positive number and negated at the end, so the check holds
        // for both signs.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text[i] - '0', &value))
            throw RunFailure("the amount " + text + " (" + where + ") is too large to add up exactly");
    }
    return Cents{negative ? -value : value};
}

}  // namespace

// Covers each Block by name without a default case; the empty string is only for a value outside
// the enumeration.
const char* blockName(Block block) {
    switch (block) {
        case Block::Income: return "Income";
        case Block::Expenses: return "Expenses";
        case Block::ManagementFees: return "Management fees";
        case Block::Total: return "Total";
        case Block::NetProfit: return "Net profit";
        case Block::Depreciation: return "Depreciation";
        case Block::NetAfterDepreciation: return "Net after depreciation";
    }
    return "";
}

Cents& Cents::operator+=(Cents other) {
    if (__builtin_add_overflow(value, other.value, &value))
        throw RunFailure("the figures are too large to add up exactly");
    return *this;
}

std::string plainAmount(Cents amount, char decimalSeparator) {
    const bool negative = amount.value < 0;
    // Written from the magnitude digit by digit, so that even the most negative value works.
    std::string digits;
    std::int64_t rest = amount.value;
    // At least three digits are written, so small amounts keep their leading zero: -5 gives "5",
    // then ".05", then "0.05", and the sign makes it "-0.05". The remainder of a negative number
    // is zero or negative, hence the absolute value per digit.
    for (int place = 0; place < 3 || rest != 0; ++place) {
        digits.insert(digits.begin(), static_cast<char>('0' + std::llabs(rest % 10)));
        rest /= 10;
        if (place == 1) digits.insert(digits.begin(), decimalSeparator);
    }
    return (negative ? "-" : "") + digits;
}

StatementFigures& StatementFigures::operator+=(const StatementFigures& other) {
    income += other.income;
    expenses += other.expenses;
    netProfit += other.netProfit;
    depreciation += other.depreciation;
    netAfterDepreciation += other.netAfterDepreciation;
    return *this;
}

std::vector<PropertyStatement> readStatement(const std::vector<pagewright::EmittedPage>& pages,
                                             char decimalSeparator) {
    std::vector<PropertyStatement> properties;
    // Both counters live outside the page loop, so a property that runs over a page break keeps
    // its place; only a Header resets them.
    int groupHeaders = 0;  // of the current property: 1 in the income block, 2 in the expenses block
    int footers = 0;       // of the current property: 1 after the net profit, 2 after depreciation
    for (const pagewright::EmittedPage& page : pages) {
        for (const pagewright::EmittedSection& section : page.sections) {
            if (section.name == "Header") {
                PropertyStatement& property = properties.emplace_back();
                property.propertyCode = controlText(section, "PA1");
                property.propertyAddress = controlText(section, "PA2");
                property.ownerName = controlText(section, "OA1");
                groupHeaders = 0;
                footers = 0;
                continue;
            }
            if (properties.empty()) throw RunFailure("the statement emitted " + section.name + " before any property");
            PropertyStatement& property = properties.back();
            const std::string where = section.name + " of property " + property.propertyCode;
            // Until a second group header has been seen, lines and totals count as income.
            const bool expenses = groupHeaders > 1;
            if (section.name == "GroupHeader") {
                ++groupHeaders;
            } else if (section.name == "detail") {
                // A footer seen takes precedence over the group count, because the depreciation
                // detail comes after the net profit while groupHeaders still stands at 2.
                Block block = footers > 0 ? Block::Depreciation : expenses ? Block::Expenses : Block::Income;
                Cents amount = parseAmount(controlText(section, "value"), decimalSeparator, where);
                property.lines.push_back({block, controlText(section, "code"), controlText(section, "group"), amount});
                if (block == Block::Depreciation) property.figures.depreciation = amount;
            } else if (section.name == "GroupFooter") {
                Cents total = parseAmount(controlText(section, "Value"), decimalSeparator, where);
                // The management fee line closes the expense lines, just above their total.
                if (expenses && !property.lines.empty() && property.lines.back().block == Block::Expenses &&
                    property.lines.back().accountCode == "Fees" &&
                    property.lines.back().description == "Management Fees")
                    property.lines.back().block = Block::ManagementFees;
                property.lines.push_back({Block::Total, "", expenses ? "Expenses" : "Income", total});
                (expenses ? property.figures.expenses : property.figures.income) = total;
            } else if (section.name == "footer") {
                Cents total = parseAmount(controlText(section, "total"), decimalSeparator, where);
                ++footers;
                property.lines.push_back({footers > 1 ? Block::NetAfterDepreciation : Block::NetProfit, "", "", total});
                // The first footer sets both net figures, so a property without depreciation has a
                // net after depreciation equal to its net profit. A second footer replaces only
                // the latter: 100.00, then 80.00, leaves 100.00 and 80.00.
                if (footers == 1) property.figures.netProfit = total;
                property.figures.netAfterDepreciation = total;
            }
        }
    }
    return properties;
}

}  // namespace brackwell::cli
