/*
 * Gathers the payments made to owners in a period and prints an owner's summary behind the last
 * page of their statement. One query serves the whole run: its rows are sorted into lists that
 * share their index with the owners, and that index is how a list is looked up later. The summary
 * is laid out in a memory engine of its own from the figures and the owner's list, then appended
 * to the statement's engine, which has to happen before that engine is flushed.
 */
#include "office/owner_summary.h"

#include <chrono>
#include <map>

#include "core/ole_date.h"
#include "data/query_helpers.h"
#include "pagewright/engine.h"
#include "platform/locale.h"
#include "statement/owner_statement.h"

namespace brackwell::office {

namespace {

// A missing amount stays apart from zero: it is printed blank and left out of the totals.
std::optional<Cents> amountOf(const Variant& value) {
    if (value.isNull() || value.isEmpty()) return std::nullopt;
    return printedCents(value.toDouble());
}

// "15 Apr 2004", with the locale's month names.
std::string shortDate(double date) {
    // The day is not padded, so the fifth gives "5 Apr 2004".
    const std::chrono::year_month_day day = ole::civil(date);
    return std::to_string(static_cast<unsigned>(day.day())) + " " +
           platform::locale().abbreviatedMonth(static_cast<unsigned>(day.month())) + " " +
           std::to_string(static_cast<int>(day.year()));
}

std::string shown(Cents amount) { return plainAmount(amount, platform::locale().decimalSeparator); }

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

const std::vector<Disbursement>& OwnerSummaries::paidTo(std::size_t owner) const {
    // Static, because the function returns a reference that must outlive the call; an owner beyond
    // the end of the lists gets this empty one.
    static const std::vector<Disbursement> none;
    return owner < disbursements.size() ? disbursements[owner] : none;
}

std::vector<std::vector<Disbursement>> readDisbursements(HostDatabase& database,
                                                         const std::vector<OwnerProperties>& owners, double from,
                                                         double to) {
    // Sized for all owners at once, so an owner who is skipped below or was paid nothing still has
    // an empty list at its index.
    std::vector<std::vector<Disbursement>> disbursements(owners.size());
    std::map<std::string, std::size_t> ownerOf;
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        // A code holding a NUL cannot be written into a query (the component's own queries
        // fail for that owner): it has none.
        if (owners[i].code.empty() || owners[i].code.find('\0') != std::string::npos) continue;
        // Codes are folded here and again for each row, so a row finds its owner even where the
        // table spells the code differently but it folds alike.
        ownerOf.emplace(foldedCode(owners[i].code), i);
        codes.push_back(owners[i].code);
    }
    if (codes.empty()) return disbursements;
    // Both ends of the period count. Rows are appended as they arrive, so the query's order, by
    // date and then amount, is also the order within each owner's list.
    for (const std::vector<Variant>& row :
         database.rows("select owner, [date], amount, fees from disbursement where [date] >= " + SqlDate(from) +
                       " and [date] <= " + SqlDate(to) + " and owner in " + SqlList(codes) +
                       " order by [date], amount")) {
        auto owner = ownerOf.find(foldedCode(row[0].toText()));
        // The database may match codes more loosely than the folding does; a row that fits no key
        // is passed over.
        if (owner == ownerOf.end()) continue;
        disbursements[owner->second].push_back(Disbursement{row[1].toDate(), amountOf(row[2]), amountOf(row[3])});
    }
    return disbursements;
}

// The report's layout must be loaded already. Each section's texts are set before it is printed,
// since printing emits them.
void emitOwnerSummary(Report& report, const OwnerFigures& owner, const std::vector<Disbursement>& disbursements) {
    ReportSection& head = report.Section("Owner");
    // The period and logo come from the first property; without properties both controls are left
    // untouched.
    if (!owner.properties.empty()) {
        head.Control("DateRange").Text(owner.properties.front().dateRange);
        head.Control("reportlogo").Text(owner.properties.front().logo);
    }
    // An owner with code A12 and no name is headed "Owner A12".
    head.Control("name").Text(owner.name.empty() ? "Owner " + owner.code : owner.name);
    head.Control("code").Text(owner.code + ", " + counted(owner.properties.size(), "property", "properties"));
    report.PrintSection(head.Name());

    report.PrintSection(report.Section("Properties").Name());
    for (const PropertyStatement& property : owner.properties) {
        ReportSection& line = report.Section("Property");
        line.Control("code").Text(property.propertyCode);
        line.Control("address").Text(property.propertyAddress);
        setFigureControls(line, property.figures);
        report.PrintSection(line.Name());
    }
    ReportSection& total = report.Section("OwnerTotal");
    total.Control("label").Text("Total, " + counted(owner.properties.size(), "property", "properties"));
    setFigureControls(total, owner.total);
    report.PrintSection(total.Name());

    report.PrintSection(report.Section("Disbursements").Name());
    // Without payments one section says so, and no total follows.
    if (disbursements.empty()) {
        report.PrintSection(report.Section("NoDisbursements").Name());
        return;
    }
    Cents paid;
    Cents fees;
    // Two payments of 100.00 and blank, with fees of 5.00 and 2.50, total 100.00 and 7.50,
    // labelled "2 payments": a blank amount still counts as a payment.
    for (const Disbursement& disbursement : disbursements) {
        ReportSection& line = report.Section("Disbursement");
        line.Control("date").Text(shortDate(disbursement.date));
        line.Control("amount").Text(disbursement.amount ? shown(*disbursement.amount) : "");
        line.Control("fees").Text(disbursement.fees ? shown(*disbursement.fees) : "");
        report.PrintSection(line.Name());
        if (disbursement.amount) paid += *disbursement.amount;
        if (disbursement.fees) fees += *disbursement.fees;
    }
    ReportSection& sum = report.Section("DisbursementTotal");
    sum.Control("label").Text("Total, " + counted(disbursements.size(), "payment", "payments"));
    sum.Control("amount").Text(shown(paid));
    sum.Control("fees").Text(shown(fees));
    report.PrintSection(sum.Name());
}

void appendOwnerSummary(pagewright::Engine& statement, const OwnerFigures& owner,
                        const std::vector<Disbursement>& disbursements) {
    EngineOptions options;
    options.destination = pagewright::destination::kMemory;
    pagewright::Engine summary(options);
    summary.LoadLayout(OwnerStatement::LayoutPath(kOwnerSummaryLayout));
    emitOwnerSummary(summary, owner, disbursements);
    // Reached only once the whole summary is laid out, so an error on the way leaves no half
    // summary in the statement.
    statement.append(summary);
}

}  // namespace brackwell::office
