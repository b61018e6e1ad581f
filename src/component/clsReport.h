#pragma once
// clsReport, the component's one class: the host hands it named parameters, asks it to
// print the owner statement into the report engine, and uses its small services (logo
// path, number format, financial-year start, one year of a depreciation schedule).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accounting/account_cache.h"
#include "component/param_collection.h"
#include "component/report_engine.h"
#include "core/variant.h"
#include "data/dao.h"

namespace brackwell {

class clsReport {
public:
    clsReport() = default;
    clsReport(const clsReport&) = delete;
    clsReport& operator=(const clsReport&) = delete;
    ~clsReport();

    // The host interface, in its slot order.
    void PrintReport(const std::string& ReportFilename);
    void SetParam(const std::string& ParamName, const Variant& ParamValue);
    std::string ReportLogoFilename();
    std::string NumberFormatWithComma() const;
    double YearStartDate(double& dCurrentDate);
    void YearDepn(double dPurchase, double& nOpening, std::int16_t iReqYear, float nPercent, const std::string& sType,
                  double& nDepn);
    bool UseParameter(const std::string& ParamName) const;

    // The stored parameter as text, or the default's text when there is none or it has no
    // text form. Used by the statement; not part of the host interface.
    Variant GetParam(const std::string& ParamName, const Variant& Default) const;
    // The same, the default made only when it is needed (today's date takes a reading of the
    // clock).
    Variant GetParam(const std::string& ParamName, Variant (*makeDefault)()) const;

private:
    friend class OwnerStatement;

    // The stored parameter's text; nothing when there is none or it has no text form.
    std::optional<std::string> storedText(const std::string& ParamName) const;

    // Replaces the engine object, moving the print-button subscription to the new one.
    void setReport(std::shared_ptr<Report> report);
    void BuildStatement(const std::string& ReportFilename);
    void objReport_PrintToPrinterButton();

    ParamCollection colParams;
    std::string sReportFilename;
    std::shared_ptr<Report> objReport;
    dao::RecordsetPtr rsOptions;
    AccountCache Accounts;
};

}  // namespace brackwell
