// The statement run: PrintReport, the build over the selected properties, the wait while
// the engine presents the result, and the rebuild for the printer.

#include <optional>

#include "accounting/owner_totals.h"
#include "component/engine_factory.h"
#include "core/error.h"
#include "core/number_format.h"
#include "data/connection.h"
#include "data/error_report.h"
#include "data/lookup.h"
#include "data/query_helpers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "statement/owner_statement.h"
#include "statement/selection.h"

namespace brackwell {

void clsReport::PrintReport(const std::string& ReportFilename) {
    sReportFilename = ReportFilename;
    if (!platform::isOrdinaryFile(OwnerStatement::LayoutPath(ReportFilename))) return;
    OpenDatabaseSession();
    Accounts.CacheAccounts();
    setReport(createEngine(kEngineProgId));
    BuildStatement(ReportFilename);
}

void clsReport::BuildStatement(const std::string& ReportFilename) { OwnerStatement(*this).Build(ReportFilename); }

void clsReport::objReport_PrintToPrinterButton() {
    objReport->Destination(destination::kPrinter);
    BuildStatement(sReportFilename);
}

std::string OwnerStatement::LayoutPath(const std::string& ReportFilename) {
    return platform::joinPath(platform::componentFolder(), ReportFilename + ".rdn");
}

void OwnerStatement::Build(const std::string& ReportFilename) {
    Engine().LoadLayout(LayoutPath(ReportFilename));
    sSQL = "select * from options";
    CreateRecordset(report_.rsOptions, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
    OpenProperties();

    // No owner yet: the first row always counts as a change of owner.
    std::optional<std::string> sLastOwner;
    while (!DataEOF(rsProperty)) {
        Variant owner = rsProperty->Value("ownercode");
        if (!owner.isNull() && (!sLastOwner || owner.toText() != *sLastOwner)) {
            std::string code = owner.toText();
            double dFrom = DateParam("DateFrom");
            double dTo = DateParam("DateTo");
            nOwnerFees = OwnerManagementFees(code, dFrom, dTo);
            nOwnerRevenue = OwnerRevenue(code, dFrom, dTo, report_.Accounts);
        }
        sLastOwner = owner.toText();  // a Null owner code ends the run here
        nTotalIncome = 0;
        nTotalExpenses = 0;
        nDisbursableIncome = 0;
        PrintProperty();
        DataMoveNext(rsProperty);
        if (!DataEOF(rsProperty)) Engine().NewPage();
        if (Engine().Cancelled()) break;
    }

    std::int32_t code = Engine().Destination();
    if (code == destination::kPdfFile || code == destination::kJsonFile || code == destination::kTextFile) return;
    Engine().Show();
    while (!Engine().Finished()) Pause(1);
}

void OwnerStatement::OpenProperties() {
    std::optional<std::vector<std::string>> codes =
        ParsePropertySelection(report_.GetParam("sPropertySelect", "").toText());
    if (!codes) {
        // Nothing of a selection that is not a list of quoted codes goes into SQL; the
        // failure is reported as a query that cannot be opened, and no property is selected.
        ReportError("Data Create Set",
                    Error(errors::kTypeMismatch, kComponentSource,
                          "The property selection is not a list of quoted property codes such as ('P1','P2')"));
        return;
    }
    sSQL = "select ownercode, Code, address1, address2, address3 from property where Code in " + SqlList(*codes) +
           " order by ownercode, code";
    CreateRecordset(rsProperty, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
}

void OwnerStatement::PrintProperty() {
    PrintHeader();
    PrintAccountGroup(kIncomeBlock);
    PrintAccountGroup(kExpenseBlock);
    PrintPropertyTotal();
    PrintDepreciation();
}

std::string OwnerStatement::PropertyCode() { return rsProperty->Value("code").toText(); }

double OwnerStatement::DateParam(const std::string& name) const {
    return report_.GetParam(name, [] { return Variant::fromDate(platform::today()); }).toDate();
}

std::string OwnerStatement::Formatted(double amount) const {
    return formatAmount(amount, platform::locale().decimalSeparator);
}

}  // namespace brackwell
