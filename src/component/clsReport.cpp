/*
 * Keeps the host's parameters and the report engine, and answers the host's small requests.
 * Parameters are stored as given and read back as text, with a default where no text can be had.
 * The year calculations take the year-end month from the options recordset and pass on a handler
 * that shows a failure box.
 */
#include "component/clsReport.h"

#include <array>

#include "accounting/depreciation.h"
#include "accounting/failure_box.h"
#include "accounting/financial_year.h"
#include "accounting/year_end_option.h"
#include "core/error.h"

namespace brackwell {

// The engine is shared and may outlive this object, while its handler holds a bare pointer to it,
// so the subscription has to end here.
clsReport::~clsReport() { setReport(nullptr); }

void clsReport::setReport(std::shared_ptr<Report> report) {
    if (objReport) objReport->subscribePrintToPrinterButton(nullptr);
    objReport = std::move(report);
    if (objReport) objReport->subscribePrintToPrinterButton([this] { objReport_PrintToPrinterButton(); });
}

void clsReport::SetParam(const std::string& ParamName, const Variant& ParamValue) {
    colParams.Add(ParamName, ParamValue);
}

std::optional<std::string> clsReport::storedText(const std::string& ParamName) const {
    // A stored Null counts as no value, so the caller's default applies.
    if (auto stored = colParams.Item(ParamName); stored && !stored->isNull()) {
        // A value without a text form (a date beyond the calendar's range) gives the default.
        try {
            return stored->toText();
        } catch (const Error&) {
        }
    }
    return std::nullopt;
}

Variant clsReport::GetParam(const std::string& ParamName, const Variant& Default) const {
    std::optional<std::string> text = storedText(ParamName);
    // Only the stored value's conversion is guarded; an error from the default's own conversion
    // reaches the caller.
    return Variant(text ? std::move(*text) : Default.toText());
}

Variant clsReport::GetParam(const std::string& ParamName, Variant (*makeDefault)()) const {
    std::optional<std::string> text = storedText(ParamName);
    return Variant(text ? std::move(*text) : makeDefault().toText());
}

bool clsReport::UseParameter(const std::string& ParamName) const {
    static const std::array<const char*, 5> honoured = {"bFromEnabled", "bToEnabled", "bPropertyEnabled",
                                                         "bTaxEnabled", "bOwner"};
    for (const char* name : honoured) {
        // The match is exact, letter case included, unlike the lookup of stored parameters, which
        // ignores case.
        if (ParamName == name) return true;
    }
    return false;
}

std::string clsReport::NumberFormatWithComma() const { return "0.00"; }

double clsReport::YearStartDate(double& dCurrentDate) {
    return YearStartFor(dCurrentDate, yearEndMonthOf(rsOptions),
                        [](const Error& e) { showFailureBox(e, "General - YearStartDate"); });
}

void clsReport::YearDepn(double dPurchase, double& nOpening, std::int16_t iReqYear, float nPercent,
                         const std::string& sType, double& nDepn) {
    YearDepnFor(dPurchase, nOpening, iReqYear, nPercent, sType, nDepn, yearEndMonthOf(rsOptions),
                [](const Error& e) { showFailureBox(e, "General - YearDepn"); });
}

}  // namespace brackwell
