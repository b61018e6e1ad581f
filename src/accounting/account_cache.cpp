/*
 * Reads the glcodes table into a vector and answers account questions from memory by linear scans.
 * CacheAccounts has to run first: until then the scans find no accounts and Entry throws. The
 * scans go through loaded(), which leaves out the blank entry 0, while Entry can return it. Each
 * load rebuilds the vector, so references from Entry do not outlive the next one.
 */
#include "accounting/account_cache.h"

#include <limits>

#include "accounting/failure_box.h"
#include "core/error.h"
#include "data/query_helpers.h"

namespace brackwell {

namespace {

std::string textOrEmpty(const Variant& value) { return value.isNull() ? std::string() : value.toText(); }
// True is stored as -1, not 1, so test these flags against 0.
std::int16_t flag(const Variant& value) { return value.toBoolean() ? -1 : 0; }

// Fills the entry column by column in the table's order, so that a failing column leaves
// the ones before it read and the rest at their defaults.
void readRow(dao::Recordset& rs, AccountRecord& entry) {
    entry.gl_code = textOrEmpty(rs.Value("gl_code"));
    entry.description = textOrEmpty(rs.Value("description"));
    entry.taxable_yn = flag(rs.Value("taxable_yn"));
    entry.type = rs.Value("type").toLong();
    entry.BankBalance = rs.Value("BankBalance").toDouble();
    entry.BalanceDate = rs.Value("BalanceDate").toDate();
    entry.exclude_cashflow = flag(rs.Value("exclude_cashflow"));
    entry.exclude_pl = flag(rs.Value("exclude_pl"));
    entry.exclude_disburse = flag(rs.Value("exclude_disburse"));
    entry.pay_to_owner = flag(rs.Value("pay_to_owner"));
    entry.pay_extra_charges = flag(rs.Value("pay_extra_charges"));
}

bool selected(const AccountRecord& entry, AccountSelection selection) {
    switch (selection) {
        case AccountSelection::ExcludePlSet: return entry.exclude_pl != 0;
        case AccountSelection::ExcludeDisburseClear: return entry.exclude_disburse == 0;
    }
    // Reached only by a value outside the enumerators, which selects nothing.
    return false;
}

}  // namespace

void AccountCache::CacheAccounts() {
    // The previous load is dropped before the query runs, so a failing query leaves only the blank
    // entry and Count() is 0.
    entries_.assign(1, AccountRecord{});
    // Released without DataClose when the load fails.
    dao::RecordsetPtr rs;
    try {
        std::string sSQL = "select * from glcodes order by gl_code";
        CreateRecordset(rs, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
        while (!DataEOF(rs)) {
            // Tested before appending: with 32767 accounts loaded, one more row raises the
            // overflow error and the count still fits 16 bits.
            if (Count() == std::numeric_limits<std::int16_t>::max()) throw errors::overflow();
            // The entry is appended before it is read, so a row that fails at BankBalance stays in
            // the cache and is counted, with its code and type set and its later flags 0.
            readRow(*rs, entries_.emplace_back());
            DataMoveNext(rs);
        }
        DataClose(rs);
    } catch (...) {
        showFailureBox(errors::fromCurrentException(), "Cache Accounts");
    }
}

std::string AccountCache::AccountDescription(const std::string& sCode, std::int32_t nType) const {
    // The type is the cheaper of the two tests.
    for (const AccountRecord& entry : loaded()) {
        if (entry.type == nType && entry.gl_code == sCode) return entry.description;
    }
    // An unknown code gives the same empty text as an account whose description is null.
    return {};
}

bool AccountCache::IsExcludedFromDisburse(const std::string& sCode) const {
    for (const AccountRecord& entry : loaded()) {
        // Only accounts of type 1 are considered; a code found only under another type counts as
        // not excluded.
        if (entry.type == 1 && entry.gl_code == sCode) return entry.exclude_disburse != 0;
    }
    return false;
}

// With codes A and B selected, a text ending in ('x', becomes ('x','A','B' and the closing bracket
// is left to the caller. With none selected, only the final comma goes.
void AccountCache::AppendAccountCodes(std::string& sSQL, std::int32_t nType, AccountSelection selection) const {
    for (const AccountRecord& entry : loaded()) {
        if (entry.type == nType && selected(entry, selection)) sSQL += SqlQuoted(entry.gl_code) + ",";
    }
    // The caller's opening piece ends with a placeholder and a comma: the last character
    // is always a comma.
    if (!sSQL.empty()) sSQL.pop_back();
}

std::span<const AccountRecord> AccountCache::loaded() const {
    // subspan(1) needs at least one element, hence the test for a vector not yet loaded.
    return entries_.empty() ? std::span<const AccountRecord>() : std::span(entries_).subspan(1);
}

std::int16_t AccountCache::Count() const {
    return entries_.empty() ? 0 : static_cast<std::int16_t>(entries_.size() - 1);
}

const AccountRecord& AccountCache::Entry(std::int16_t i) const {
    // Before the first load Count() is 0, so index 0 passes both range tests and only the empty()
    // test rejects it.
    if (i < 0 || i > Count() || entries_.empty()) throw errors::subscriptOutOfRange();
    return entries_[static_cast<std::size_t>(i)];
}

}  // namespace brackwell
