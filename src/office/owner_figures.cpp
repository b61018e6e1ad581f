/*
 * Adds the figures of an owner's properties up into one total, and writes a set of figures into
 * the matching controls of a report section.
 */
#include "office/owner_figures.h"

#include "platform/locale.h"

namespace brackwell::office {

OwnerFigures ownerFigures(const std::string& code, std::vector<PropertyStatement> statement) {
    OwnerFigures owner;
    owner.code = code;
    // The first property speaks for all; an empty statement leaves the name and the list of
    // properties empty.
    if (!statement.empty()) owner.name = statement.front().ownerName;
    for (PropertyStatement& property : statement) {
        property.lines.clear();
        // Added before the move below, after which the property should not be read.
        owner.total += property.figures;
        owner.properties.push_back(std::move(property));
    }
    return owner;
}

void setFigureControls(ReportSection& section, const StatementFigures& figures) {
    // Fetched once, so that all five amounts use the same separator.
    const char separator = platform::locale().decimalSeparator;
    section.Control("income").Text(plainAmount(figures.income, separator));
    section.Control("expenses").Text(plainAmount(figures.expenses, separator));
    section.Control("net").Text(plainAmount(figures.netProfit, separator));
    section.Control("depreciation").Text(plainAmount(figures.depreciation, separator));
    section.Control("after").Text(plainAmount(figures.netAfterDepreciation, separator));
}

}  // namespace brackwell::office
