#include "accounting/owner_totals.h"

#include "data/query_helpers.h"

namespace brackwell {

namespace {

// The single row's sum: 0 when there is no row or no value was summed.
double sumOf(std::string& sSQL, const std::string& column) {
    dao::RecordsetPtr rs;
    CreateRecordset(rs, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
    if (DataIsEmpty(rs)) return 0;
    Variant value = rs->Value(column);
    return value.isNull() ? 0 : value.toDouble();
}

}  // namespace

double OwnerManagementFees(const std::string& sOwnerCode, double dFrom, double dTo) {
    std::string sSQL = "select sum(fees) as amount from disbursement where [date] >= " + SqlDate(dFrom) +
                       " and [date] <= " + SqlDate(dTo) + " and owner=" + SqlQuoted(sOwnerCode);
    return sumOf(sSQL, "amount");
}

double OwnerRevenue(const std::string& sOwnerCode, double dFrom, double dTo, const AccountCache& accounts) {
    // The pieces join without blanks of their own ("'and", "#and"); the engine reads them.
    std::string sSQL =
        "select sum(amount) as revenue from Revenues inner join property on revenues.[property code] = "
        "property.code where property.ownercode = " +
        SqlQuoted(sOwnerCode) + "and [date] >= " + SqlDate(dFrom) + " and [date] <= " + SqlDate(dTo) +
        "and [revenue group] in ('sdfjh',";
    accounts.AppendAccountCodes(sSQL, 1, AccountSelection::ExcludeDisburseClear);
    sSQL += ")";
    return sumOf(sSQL, "revenue");
}

}  // namespace brackwell
