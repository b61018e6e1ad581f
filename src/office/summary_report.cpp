/*
 * Turns the statements of many owners into one table of figures. statementFigures runs the owners
 * and collects an OwnerFigures for each outcome its checks accept; emitSummary and summaryCsv each
 * take that list and write it as report sections or as CSV text. The two writers share no state
 * and add up the grand total separately, so a change to the totalling belongs in both. Sums are
 * kept in whole cents, and one past 64 bits raises a RunFailure.
 */
#include "office/summary_report.h"

#include "office/owner_runner.h"
#include "pagewright/csv_writer.h"
#include "pagewright/engine.h"

namespace brackwell::office {

namespace {

// The order must match the last five column names in summaryCsv's heading record. plainAmount's
// default separator applies, so 123450 cents becomes "1234.50" whatever separator the statement
// was printed with.
std::vector<std::string> figureFields(const StatementFigures& figures) {
    return {plainAmount(figures.income), plainAmount(figures.expenses), plainAmount(figures.netProfit),
            plainAmount(figures.depreciation), plainAmount(figures.netAfterDepreciation)};
}

void appendRecord(std::string& out, std::vector<std::string> fields, const StatementFigures& figures) {
    for (std::string& figure : figureFields(figures)) fields.push_back(std::move(figure));
    pagewright::appendCsvRecord(out, fields);
}

}  // namespace

std::vector<OwnerFigures> statementFigures(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                                           unsigned jobs) {
    // Checked before the engine is registered and the owners are run, so an unknown layout costs
    // no building.
    checkLayout(request.layout);
    const OwnerJob job = OwnerJob::readBack(request);
    std::vector<OwnerFigures> figures;
    registerReportEngine();
    OwnerRunChecks checks(owners, "nothing was written");
    const std::size_t taken = runOwners(owners, job, jobs, [&](std::size_t i, OwnerOutcome& outcome) {
        // The outcome is checked while still whole, because the next line moves its statement out;
        // one that is not accepted adds no figures.
        if (!checks.take(i, outcome)) return false;
        figures.push_back(ownerFigures(owners[i].code, std::move(outcome.statement)));
        return true;
    });
    checks.finish(taken);
    return figures;
}

void emitSummary(Report& report, const std::vector<OwnerFigures>& owners, bool byProperty, const std::string& period) {
    ReportSection& header = report.Section("Header");
    header.Control("DateRange").Text(period);
    report.PrintSection(header.Name());
    StatementFigures total;
    std::size_t properties = 0;
    for (const OwnerFigures& owner : owners) {
        ReportSection& line = report.Section("Owner");
        line.Control("code").Text(owner.code);
        line.Control("name").Text(owner.name);
        line.Control("properties").Text(std::to_string(owner.properties.size()));
        setFigureControls(line, owner.total);
        report.PrintSection(line.Name());
        // Without byProperty the condition fails at once and the owner's line stands alone.
        for (std::size_t p = 0; byProperty && p < owner.properties.size(); ++p) {
            const PropertyStatement& property = owner.properties[p];
            ReportSection& propertyLine = report.Section("Property");
            propertyLine.Control("code").Text(property.propertyCode);
            propertyLine.Control("name").Text(property.propertyAddress);
            setFigureControls(propertyLine, property.figures);
            report.PrintSection(propertyLine.Name());
        }
        // Added from the owner's total, not from the property lines, so the grand total is the
        // same with or without byProperty.
        total += owner.total;
        properties += owner.properties.size();
    }
    ReportSection& totalLine = report.Section("Total");
    totalLine.Control("label").Text("Total, " + std::to_string(owners.size()) +
                                    (owners.size() == 1 ? " owner" : " owners"));
    totalLine.Control("properties").Text(std::to_string(properties));
    setFigureControls(totalLine, total);
    report.PrintSection(totalLine.Name());
}

std::string summaryCsv(const std::vector<OwnerFigures>& owners, bool byProperty, bool byteOrderMark) {
    std::string out = pagewright::csvStart(byteOrderMark);
    pagewright::appendCsvRecord(out, {"line", "owner code", "owner name", "property code", "property address",
                                      "properties", "total income", "total expenses", "net profit", "depreciation",
                                      "net after depreciation"});
    StatementFigures total;
    std::size_t properties = 0;
    for (const OwnerFigures& owner : owners) {
        // Six leading fields and five figures fill the eleven columns; the empty ones hold the
        // place of the property's code and address.
        appendRecord(out, {"owner", owner.code, owner.name, "", "", std::to_string(owner.properties.size())},
                     owner.total);
        if (byProperty) {
            for (const PropertyStatement& property : owner.properties) {
                // The count "1" lets the property lines add up to their owner's count: an owner of
                // three properties has "3" on its own line and three lines of "1" below it.
                appendRecord(out, {"property", owner.code, owner.name, property.propertyCode, property.propertyAddress, "1"},
                             property.figures);
            }
        }
        total += owner.total;
        properties += owner.properties.size();
    }
    appendRecord(out, {"total", "", "", "", "", std::to_string(properties)}, total);
    return out;
}

}  // namespace brackwell::office
