#pragma once
// One build of the owner statement into the component's report engine: the run over the
// selected properties, and each property's header, income, expenses with the management
// fee share, property total and depreciation.

#include <string>

#include "component/clsReport.h"
#include "data/dao.h"

namespace brackwell {

class OwnerStatement {
public:
    explicit OwnerStatement(clsReport& report) : report_(report) {}

    // Loads the layout, walks the selected properties, presents the result and waits
    // until the engine is finished.
    void Build(const std::string& ReportFilename);

    // The layout file of a layout name, in the component's folder.
    static std::string LayoutPath(const std::string& ReportFilename);

private:
    // The values that set the income block and the expense block apart.
    struct AccountGroupBlock;
    static const AccountGroupBlock kIncomeBlock;
    static const AccountGroupBlock kExpenseBlock;

    void OpenProperties();
    void PrintProperty();
    void PrintHeader();
    void PrintAccountGroup(const AccountGroupBlock& block);
    void PrintManagementFees();
    void PrintPropertyTotal();
    void PrintDepreciation();

    // The financial year that contains a date, numbered by the year it ends in.
    std::int16_t FinancialYearOf(double date);
    std::string PropertyCode();
    std::string Formatted(double amount) const;
    double DateParam(const std::string& name) const;
    Report& Engine() { return *report_.objReport; }

    clsReport& report_;
    dao::RecordsetPtr rsProperty;
    dao::RecordsetPtr rsGroups;
    double nOwnerFees = 0;
    double nOwnerRevenue = 0;
    double nTotalIncome = 0;
    double nTotalExpenses = 0;
    double nDisbursableIncome = 0;
    std::string sSQL;
};

}  // namespace brackwell
