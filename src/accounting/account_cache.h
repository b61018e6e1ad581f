#pragma once
// The chart of accounts held in memory for a run: entry 0 is an empty record, entries
// 1..n the rows of glcodes in code order. Answers descriptions, flags and code lists.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brackwell {

// One row of glcodes.
struct AccountRecord {
    std::string gl_code;
    std::string description;
    std::int16_t taxable_yn = 0;
    std::int32_t type = 0;
    double BankBalance = 0;
    double BalanceDate = 0;
    std::int16_t exclude_cashflow = 0;
    std::int16_t exclude_pl = 0;
    std::int16_t exclude_disburse = 0;
    std::int16_t pay_to_owner = 0;
    std::int16_t pay_extra_charges = 0;
};

// Which accounts AppendAccountCodes lists.
enum class AccountSelection { ExcludePlSet, ExcludeDisburseClear };

class AccountCache {
public:
    // Loads glcodes afresh; a failure shows the "Cache Accounts" box and keeps what was
    // loaded before it.
    void CacheAccounts();

    std::string AccountDescription(const std::string& sCode, std::int32_t nType) const;
    bool IsExcludedFromDisburse(const std::string& sCode) const;
    // Appends 'code', for every selected account of the type to sSQL (which ends with a
    // comma) and removes the final comma.
    void AppendAccountCodes(std::string& sSQL, std::int32_t nType, AccountSelection selection) const;

    // n, the number of loaded accounts (entries 1..n).
    std::int16_t Count() const;
    // Entry i, 0 <= i <= n; error 9 for any other index (or before the first load).
    const AccountRecord& Entry(std::int16_t i) const;

private:
    // Entries 1..n. Scanned without a 16-bit counter, which would overflow past a full
    // cache of 32767 entries.
    std::span<const AccountRecord> loaded() const;

    std::vector<AccountRecord> entries_;  // empty until the first load; then entry 0 and the rows
};

}  // namespace brackwell
