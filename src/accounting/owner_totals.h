#pragma once
// An owner's management fees and disbursable revenue over a period, for sharing the fees
// out over the owner's properties.

#include <string>

#include "accounting/account_cache.h"

namespace brackwell {

double OwnerManagementFees(const std::string& sOwnerCode, double dFrom, double dTo);
double OwnerRevenue(const std::string& sOwnerCode, double dFrom, double dTo, const AccountCache& accounts);

}  // namespace brackwell
