#pragma once
// The year-end month as the options recordset holds it: the "YearEndMonth" column of its
// current row, read afresh on every call.

#include "accounting/financial_year.h"
#include "data/dao.h"

namespace brackwell {

// Reads through the variable itself, so a reopened recordset is seen. No recordset is
// error 91, one past its rows error 3021; a Null value is empty.
YearEndMonthReader yearEndMonthOf(const dao::RecordsetPtr& rsOptions);

}  // namespace brackwell
