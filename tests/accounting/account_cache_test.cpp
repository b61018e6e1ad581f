/*
 * Runs the account cache against a database built from SQL for each test, checking what a load
 * keeps and what the lookups then return. A script of rows becomes the open database,
 * CacheAccounts copies its glcodes table into numbered entries, and the queries answer from those
 * entries. Loaded rows count from 1, while entry 0 is a blank record that exists once a load has
 * been tried. A load that fails does not throw: it shows a message box, which the fixture captures
 * in boxes, and keeps what it had read so far.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accounting/account_cache.h"
#include "core/error.h"
#include "host_database.h"

namespace brackwell::testing {
namespace {

// One glcodes row as SQL values, in the table's column order.
std::string row(const std::string& values) { return "INSERT INTO glcodes VALUES (" + values + ");\n"; }

// Ends in a comma because AppendAccountCodes continues the list. With A selected the text ends in
// 'xzyfe','A' and with nothing selected the comma is dropped. The closing bracket is left to the
// caller in both cases.
constexpr const char* kIncomeOpening = " and [revenue group] not in ('xzyfe',";

class AccountCacheTest : public HostDatabaseTest {
protected:
    // The database has to be open first, since CacheAccounts takes no argument and reads whatever
    // database the data module holds at that moment.
    void load(const std::string& rows) {
        openDatabase(rows);
        accounts.CacheAccounts();
    }
    // AppendAccountCodes extends the string it is given in place. Taking sSQL by value makes that
    // string a private copy, so the finished text can be returned and compared.
    std::string codes(std::int32_t nType, AccountSelection selection, std::string sSQL = kIncomeOpening) const {
        accounts.AppendAccountCodes(sSQL, nType, selection);
        return sSQL;
    }
    // googletest builds a new fixture for each test, so every test starts with a cache that was
    // never loaded.
    AccountCache accounts;
};

TEST_F(AccountCacheTest, BeforeTheFirstLoadThereAreNoEntries) {
    EXPECT_EQ(accounts.Count(), 0);
    // Without a load even entry 0 is missing, unlike after loading an empty table.
    EXPECT_THROW(accounts.Entry(0), Error);
    EXPECT_EQ(accounts.AccountDescription("", 0), "");
    EXPECT_FALSE(accounts.IsExcludedFromDisburse(""));
    // The trailing comma goes even when there are no entries to scan, so the clause can still be
    // closed into valid SQL.
    EXPECT_EQ(codes(1, AccountSelection::ExcludePlSet), " and [revenue group] not in ('xzyfe'");
}

TEST_F(AccountCacheTest, AnEmptyTableLeavesEntryZeroOnly) {
    load("");
    EXPECT_EQ(accounts.Count(), 0);
    const AccountRecord& empty = accounts.Entry(0);
    EXPECT_EQ(empty.gl_code, "");
    EXPECT_EQ(empty.type, 0);
    EXPECT_EQ(empty.exclude_disburse, 0);
    // Entry 0 is not included in Count, so with a count of 0 the first loadable entry is already
    // out of range.
    EXPECT_THROW(accounts.Entry(1), Error);
    // Entry 0 takes part in no lookup, not even for the empty code and type 0.
    EXPECT_EQ(accounts.AccountDescription("", 0), "");
    EXPECT_FALSE(accounts.IsExcludedFromDisburse("RENT"));
    EXPECT_EQ(codes(1, AccountSelection::ExcludePlSet) + ") group by [revenue group]",
              " and [revenue group] not in ('xzyfe') group by [revenue group]");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccountCacheTest, RowsLoadInCodeOrderWithTheirConversions) {
    // Inserted as RENT, Null, ADVERTS and expected back as Null, ADVERTS, RENT, so the entry
    // numbers below come from the sort and not from the insertion order.
    load(row("'RENT', 'Rent', 5, 1, 1234.5, 38078.5, -1, 0, -1, 1, 0") +
         row("NULL, NULL, 0, 2, 0, 0, 0, 0, 0, 0, 0") +
         row("'ADVERTS', 'Advertising', 0, 2.0, -7.25, 38077, 0, -1, 0, 0, -1"));
    // Stops the test here on a wrong count, because Entry throws for a number beyond it.
    ASSERT_EQ(accounts.Count(), 3);
    EXPECT_EQ(accounts.Entry(1).gl_code, "");  // Null sorts first and reads as empty text
    EXPECT_EQ(accounts.Entry(1).description, "");
    EXPECT_EQ(accounts.Entry(2).gl_code, "ADVERTS");
    EXPECT_EQ(accounts.Entry(2).type, 2);
    // The fractions in these rows are exact in binary, which is why plain equality is enough for
    // the doubles.
    EXPECT_EQ(accounts.Entry(2).BankBalance, -7.25);
    EXPECT_EQ(accounts.Entry(2).exclude_pl, -1);
    EXPECT_EQ(accounts.Entry(2).pay_extra_charges, -1);
    const AccountRecord& rent = accounts.Entry(3);
    EXPECT_EQ(rent.gl_code, "RENT");
    EXPECT_EQ(rent.description, "Rent");
    EXPECT_EQ(rent.taxable_yn, -1);  // any non-zero value is true
    EXPECT_EQ(rent.type, 1);
    EXPECT_EQ(rent.BankBalance, 1234.5);
    EXPECT_EQ(rent.BalanceDate, 38078.5);
    EXPECT_EQ(rent.exclude_cashflow, -1);
    EXPECT_EQ(rent.exclude_pl, 0);
    EXPECT_EQ(rent.exclude_disburse, -1);
    EXPECT_EQ(rent.pay_to_owner, -1);
    EXPECT_EQ(rent.pay_extra_charges, 0);
    // A Null code or description is accepted silently; only the typed columns of the next test
    // make a Null an error.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccountCacheTest, ANullInATypedColumnEndsTheLoadWithTheRowPartlyRead) {
    // Each typed column in turn is Null in the second of three rows. The first row stays,
    // the second holds the columns before the Null one, the third is not loaded.
    struct Column {
        const char* name;
        // Puts the field back to 0, the value it has when the load stops before reaching this
        // column.
        std::function<void(AccountRecord&)> clear;
    };
    // Must stay in the order in which the load reads the columns: the expected record is worked
    // out by clearing every column from the Null one onwards.
    const std::vector<Column> columns = {
        {"taxable_yn", [](AccountRecord& r) { r.taxable_yn = 0; }},
        {"type", [](AccountRecord& r) { r.type = 0; }},
        {"BankBalance", [](AccountRecord& r) { r.BankBalance = 0; }},
        {"BalanceDate", [](AccountRecord& r) { r.BalanceDate = 0; }},
        {"exclude_cashflow", [](AccountRecord& r) { r.exclude_cashflow = 0; }},
        {"exclude_pl", [](AccountRecord& r) { r.exclude_pl = 0; }},
        {"exclude_disburse", [](AccountRecord& r) { r.exclude_disburse = 0; }},
        {"pay_to_owner", [](AccountRecord& r) { r.pay_to_owner = 0; }},
        {"pay_extra_charges", [](AccountRecord& r) { r.pay_extra_charges = 0; }},
    };
    // No field is zero or empty here, so a column that was read can be told from one that was not.
    const AccountRecord full{"B", "Bee", -1, 1, 5.5, 38078, -1, -1, -1, -1, -1};
    for (std::size_t k = 0; k < columns.size(); ++k) {
        SCOPED_TRACE(columns[k].name);
        // The recorder keeps collecting for the whole test, and each pass expects exactly one box
        // of its own.
        boxes.clear();
        // The row goes in complete and one column is then set to Null, so the same text serves for
        // every column.
        std::string second = "INSERT INTO glcodes VALUES ('B', 'Bee', -1, 1, 5.5, 38078, -1, -1, -1, -1, -1);\n"
                             "UPDATE glcodes SET " +
                             std::string(columns[k].name) + " = NULL WHERE gl_code = 'B';\n";
        load(row("'A', 'Aye', 0, 1, 0, 0, 0, 0, 0, 0, 0") + second + row("'C', 'Cee', 0, 1, 0, 0, 0, 0, 0, 0, 0"));
        // The partly read row is counted, so its entry can be inspected.
        ASSERT_EQ(accounts.Count(), 2);
        AccountRecord expected = full;
        // For k = 2, BankBalance is Null: taxable_yn and type keep -1 and 1, and the seven fields
        // from BankBalance on become 0.
        for (std::size_t j = k; j < columns.size(); ++j) columns[j].clear(expected);
        const AccountRecord& partial = accounts.Entry(2);
        EXPECT_EQ(partial.gl_code, expected.gl_code);
        EXPECT_EQ(partial.description, expected.description);
        EXPECT_EQ(partial.taxable_yn, expected.taxable_yn);
        EXPECT_EQ(partial.type, expected.type);
        EXPECT_EQ(partial.BankBalance, expected.BankBalance);
        EXPECT_EQ(partial.BalanceDate, expected.BalanceDate);
        EXPECT_EQ(partial.exclude_cashflow, expected.exclude_cashflow);
        EXPECT_EQ(partial.exclude_pl, expected.exclude_pl);
        EXPECT_EQ(partial.exclude_disburse, expected.exclude_disburse);
        EXPECT_EQ(partial.pay_to_owner, expected.pay_to_owner);
        EXPECT_EQ(partial.pay_extra_charges, expected.pay_extra_charges);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Cache Accounts");
        EXPECT_EQ(boxes[0].text, "94 - Invalid use of Null");
        // What was loaded stays usable.
        EXPECT_EQ(accounts.AccountDescription("A", 1), "Aye");
        // C sorts after B, so the load ended before reaching it.
        EXPECT_EQ(accounts.AccountDescription("C", 1), "");
    }
}

TEST_F(AccountCacheTest, LookupsTakeTheFirstExactMatch) {
    // The first two rows tie on gl_code, and the load's query orders by nothing else. Their
    // relative order is therefore not guaranteed, and the test reads it from the cache instead of
    // assuming it.
    load(row("'RENT', 'Rent first', 0, 1, 0, 0, 0, 0, -1, 0, 0") +
         row("'RENT', 'Rent second', 0, 1, 0, 0, 0, 0, 0, 0, 0") +
         row("'RENT', 'Rent expense', 0, 2, 0, 0, 0, 0, 0, 0, 0") +
         row("'rent', 'lower-case rent', 0, 1, 0, 0, 0, 0, 0, 0, 0") +
         row("'FEES', 'Fees', 0, 2, 0, 0, 0, 0, -1, 0, 0"));
    ASSERT_EQ(accounts.Count(), 5);
    // The first of two accounts with the same code and type in load order.
    std::string firstRent;
    bool firstExcluded = false;
    // Runs from the last entry down, so the final assignment comes from the lowest matching entry,
    // the one a forward scan meets first.
    for (std::int16_t i = accounts.Count(); i >= 1; --i) {
        const AccountRecord& e = accounts.Entry(i);
        if (e.gl_code == "RENT" && e.type == 1) {
            firstRent = e.description;
            firstExcluded = e.exclude_disburse != 0;
        }
    }
    EXPECT_EQ(accounts.AccountDescription("RENT", 1), firstRent);
    EXPECT_EQ(accounts.IsExcludedFromDisburse("RENT"), firstExcluded);
    // The type is part of the match: the same code with type 2 is a different account.
    EXPECT_EQ(accounts.AccountDescription("RENT", 2), "Rent expense");
    EXPECT_EQ(accounts.AccountDescription("RENT", 3), "");
    // Letter case is significant.
    EXPECT_EQ(accounts.AccountDescription("rent", 1), "lower-case rent");
    EXPECT_EQ(accounts.AccountDescription("Rent", 1), "");
    EXPECT_FALSE(accounts.IsExcludedFromDisburse("Rent"));
    // Only revenue accounts answer the disbursement question.
    EXPECT_FALSE(accounts.IsExcludedFromDisburse("FEES"));
    // A trailing blank is not trimmed, so this code matches nothing.
    EXPECT_EQ(accounts.AccountDescription("RENT ", 1), "");
}

TEST_F(AccountCacheTest, CodeListsFollowTheSelectionRules) {
    // The eighth value is exclude_pl and the ninth exclude_disburse. Among the type 1 rows, A and
    // O'NEIL set only the first, B only the second and D both; C and E have other types.
    load(row("'A', 'a', 0, 1, 0, 0, 0, -1, 0, 0, 0") + row("'B', 'b', 0, 1, 0, 0, 0, 0, -1, 0, 0") +
         row("'C', 'c', 0, 2, 0, 0, 0, -1, -1, 0, 0") + row("'D', 'd', 0, 1, 0, 0, 0, -1, -1, 0, 0") +
         row("'O''NEIL', 'o', 0, 1, 0, 0, 0, -1, 0, 0, 0") + row("'E', 'e', 0, 3, 0, 0, 0, -1, 0, 0, 0"));
    // B is left out because its exclude_pl is 0, C and E because of their type. The quote in
    // O'NEIL is doubled to keep it inside its SQL literal.
    EXPECT_EQ(codes(1, AccountSelection::ExcludePlSet), " and [revenue group] not in ('xzyfe','A','D','O''NEIL'");
    EXPECT_EQ(codes(2, AccountSelection::ExcludePlSet, " and [expense group] not in ('xzyfe',"),
              " and [expense group] not in ('xzyfe','C'");
    // Here B and D drop out, as their exclude_disburse is set.
    EXPECT_EQ(codes(1, AccountSelection::ExcludeDisburseClear, "and [revenue group] in ('sdfjh',"),
              "and [revenue group] in ('sdfjh','A','O''NEIL'");
}

TEST_F(AccountCacheTest, TheLoadAsksForTheTableInCodeOrder) {
    openDatabase("");
    // Has to come after openDatabase, which would replace the recording wrapper, and before the
    // load whose query it should catch.
    RecordingDatabase& db = recordQueries();
    accounts.CacheAccounts();
    EXPECT_EQ(db.queries, std::vector<std::string>{"select * from glcodes order by gl_code"});
}

TEST_F(AccountCacheTest, EachLoadReplacesTheCache) {
    load(row("'A', 'a', 0, 1, 0, 0, 0, 0, 0, 0, 0") + row("'B', 'b', 0, 1, 0, 0, 0, 0, 0, 0, 0"));
    ASSERT_EQ(accounts.Count(), 2);
    openDatabase(row("'B', 'b again', 0, 1, 0, 0, 0, 0, 0, 0, 0"), "second.mdb");
    accounts.CacheAccounts();
    ASSERT_EQ(accounts.Count(), 1);
    // A was only in the first database; finding it now would mean that the load had added to the
    // old entries.
    EXPECT_EQ(accounts.AccountDescription("A", 1), "");
    EXPECT_EQ(accounts.AccountDescription("B", 1), "b again");
}

TEST_F(AccountCacheTest, AQueryThatCannotOpenLeavesEntryZero) {
    // Fills the cache first, so that the count of 0 below shows that a failed load still discards
    // the earlier entries.
    load(row("'A', 'a', 0, 1, 0, 0, 0, 0, 0, 0, 0"));
    closeDatabase();
    accounts.CacheAccounts();
    EXPECT_EQ(accounts.Count(), 0);
    EXPECT_EQ(accounts.Entry(0).gl_code, "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Data Create Set");
    EXPECT_NE(errorLog().find(boxes[0].text), std::string::npos) << "logged in the data folder";
}

TEST_F(AccountCacheTest, TheCountStopsAt32767) {
    // Makes 32768 rows, one more than a 16-bit count can hold. The number is padded to five digits
    // so that text order equals numeric order: C00002 sorts before C00010, whereas C10 would sort
    // before C2.
    load("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32768) "
         "INSERT INTO glcodes SELECT printf('C%05d', i), 'account ' || i, 0, 1, 0, 0, 0, 0, 0, 0, 0 FROM n;\n");
    // The 32768th row raises the overflow and is dropped, while the 32767 before it stay.
    ASSERT_EQ(accounts.Count(), 32767);
    EXPECT_EQ(accounts.Entry(32767).gl_code, "C32767");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Cache Accounts");
    EXPECT_EQ(boxes[0].text, "6 - Overflow");
    // A full cache is scanned to its end without trouble.
    EXPECT_EQ(accounts.AccountDescription("C32767", 1), "account 32767");
    EXPECT_EQ(accounts.AccountDescription("C32768", 1), "");
    // A code that matches nothing forces the scan through all 32767 entries, up to the largest
    // value a 16-bit index can take.
    EXPECT_FALSE(accounts.IsExcludedFromDisburse("missing"));
}

}  // namespace
}  // namespace brackwell::testing
