// The income and expense blocks: one account group listing with two sets of values, the
// management fee line between the expense lines and their footer, and the property total.

#include "data/query_helpers.h"
#include "statement/owner_statement.h"

namespace brackwell {

// The SQL pieces are joined in the order sqlHead, account type, date and property conditions,
// listOpening, account codes, listClosing. sqlHead therefore has to end where the type number
// follows, and listOpening leaves its list open after a comma.
struct OwnerStatement::AccountGroupBlock {
    const char* title;
    std::int32_t accountType;
    const char* sqlHead;
    const char* listOpening;
    const char* listClosing;
    // Both column names must match the aliases that sqlHead gives its sums and groups.
    const char* codeColumn;
    const char* amountColumn;
    // A pointer to member, so that one constant block serves every OwnerStatement object.
    double OwnerStatement::*runningTotal;
    bool countsDisbursable;      // printed lines not excluded from disbursement add to nDisbursableIncome
    bool managementFeesLine;     // the Management Fees line comes before the footer
};

const OwnerStatement::AccountGroupBlock OwnerStatement::kIncomeBlock = {
    "Income",
    1,
    "select sum(Amount) as revamount, max([revenue group]) as revgroup, max(taxable_yn) as taxable from revenues "
    "inner join glcodes on revenues.[revenue group] = glcodes.gl_code where glcodes.type = ",
    " and [revenue group] not in ('xzyfe',",
    ") group by [revenue group]",
    "revgroup",
    "revamount",
    &OwnerStatement::nTotalIncome,
    true,
    false,
};

const OwnerStatement::AccountGroupBlock OwnerStatement::kExpenseBlock = {
    "Expenses",
    2,
    "select sum(Amount) as expamount, max([expense group]) as expgroup, max(taxable_yn) as taxable from expenses "
    "inner join glcodes on expenses.[expense group] = glcodes.[gl_code] where glcodes.type = ",
    " and [expense group] not in ('xzyfe',",
    ") group by [expense group]",
    "expgroup",
    "expamount",
    &OwnerStatement::nTotalExpenses,
    false,
    true,
};

// Prints the title, one detail line per account group and a footer with the total. Build zeroes
// the totals before each property, and the income block has to run before the expense block, whose
// fee line needs the finished nDisbursableIncome.
void OwnerStatement::PrintAccountGroup(const AccountGroupBlock& block) {
    ReportSection& secGroupHeader = Engine().Section("GroupHeader");
    secGroupHeader.Control("Group").Text(block.title);
    Engine().PrintSection(secGroupHeader.Name());

    double dFrom = DateParam("DateFrom");
    double dTo = DateParam("DateTo");
    // Both dates are inclusive. For income the condition reads glcodes.type = 1, then the period,
    // the property and the list of revenue groups to leave out.
    sSQL = block.sqlHead + std::to_string(block.accountType) + " and [date] >= " + SqlDate(dFrom) +
           " and [date] <= " + SqlDate(dTo) + " and [Property Code] = " + SqlQuoted(PropertyCode()) +
           block.listOpening;
    report_.Accounts.AppendAccountCodes(sSQL, block.accountType, AccountSelection::ExcludePlSet);
    sSQL += block.listClosing;
    CreateRecordset(rsGroups, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);

    // A reference to the member itself, so whatever PrintManagementFees adds to nTotalExpenses
    // shows up here too.
    double& total = this->*block.runningTotal;
    while (!DataEOF(rsGroups)) {
        Variant taxable = rsGroups->Value("taxable");
        bool bTax = report_.GetParam("bTax", false).toBoolean();
        // The flag counts as set at -1. The query takes the maximum, so a group mixing -1 and 0
        // yields 0 and is left out unless bTax is on. A group left out adds nothing to the totals
        // either.
        bool printed = (!taxable.isNull() && taxable.toDouble() == -1) || bTax;
        if (printed) {
            ReportSection& secDetail = Engine().Section("detail");
            std::string code = rsGroups->Value(block.codeColumn).toText();
            double amount = rsGroups->Value(block.amountColumn).toDouble();
            secDetail.Control("code").Text(code);
            secDetail.Control("group").Text(report_.Accounts.AccountDescription(code, block.accountType));
            secDetail.Control("value").Text(Formatted(amount));
            total += amount;
            if (block.countsDisbursable && !report_.Accounts.IsExcludedFromDisburse(code)) nDisbursableIncome += amount;
            Engine().PrintSection(secDetail.Name());
        }
        DataMoveNext(rsGroups);
    }

    // Has to come before the footer, which then shows the expenses with the fee share included.
    if (block.managementFeesLine) PrintManagementFees();

    ReportSection& secGroupFooter = Engine().Section("GroupFooter");
    secGroupFooter.Control("Value").Text(Formatted(total));
    Engine().PrintSection(secGroupFooter.Name());
}

// Charges the property its part of the owner's fees, in proportion to its disbursable income. With
// 300 disbursable here, owner revenue of 1200 and fees of 96, the share is 300 / 1200 * 96 = 24.
// Fees and revenue are per owner and set by Build when the owner changes.
void OwnerStatement::PrintManagementFees() {
    ReportSection& secDetail = Engine().Section("detail");
    // Without owner revenue there is nothing to divide by, so no line is printed and the expenses
    // stay as they are.
    if (nOwnerRevenue != 0) {
        double nShare = nDisbursableIncome / nOwnerRevenue * nOwnerFees;
        secDetail.Control("code").Text("Fees");
        secDetail.Control("group").Text("Management Fees");
        secDetail.Control("value").Text(Formatted(nShare));
        nTotalExpenses = nShare + nTotalExpenses;
        Engine().PrintSection(secDetail.Name());
    }
}

// Needs both blocks printed first, since nTotalExpenses takes in the fee share only while the
// expense block runs. PrintDepreciation may print the same section again with depreciation
// deducted.
void OwnerStatement::PrintPropertyTotal() {
    ReportSection& secFooter = Engine().Section("footer");
    secFooter.Control("total").Text(Formatted(nTotalIncome - nTotalExpenses));
    Engine().PrintSection(secFooter.Name());
}

}  // namespace brackwell
