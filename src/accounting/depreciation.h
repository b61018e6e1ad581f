#pragma once
// One year of an asset's straight-line ("SL") or diminishing-value ("DV") schedule.

#include <cstdint>
#include <string>

#include "accounting/financial_year.h"

namespace brackwell {

// In: nOpening the cost. Out: the written-down value at the start of year iReqYear and
// that year's depreciation, as the schedule's rules give them.
void YearDepnFor(double dPurchase, double& nOpening, std::int16_t iReqYear, float nPercent, const std::string& sType,
                 double& nDepn, const YearEndMonthReader& readMonth, const StepFailureHandler& onFailure);
// The same for a known year-end month. For a month of 0 to 12 and a valid purchase date
// only an amount beyond a double's range (Overflow) can fail; the first failing step
// raises its error.
void YearDepnFor(double dPurchase, double& nOpening, std::int16_t iReqYear, float nPercent, const std::string& sType,
                 double& nDepn, int yearEndMonth);

}  // namespace brackwell
