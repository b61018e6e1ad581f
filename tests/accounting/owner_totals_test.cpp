/*
 * Checks the management fees and the revenue summed for one owner over a range of dates, using
 * rows from an SQL fixture. Fees depend on the database alone, while revenue also needs the
 * account cache, whose codes decide which revenue groups count. The accounts are therefore cached
 * in SetUp, before any total is asked for. Both functions return 0 when nothing matches and also
 * when their query cannot open, and only the second case shows a message box.
 */
#include <gtest/gtest.h>

#include "accounting/owner_totals.h"
#include "core/ole_date.h"
#include "host_database.h"

namespace brackwell::testing {
namespace {

double day(int y, unsigned m, unsigned d) { return ole::fromCivil(y, m, d); }

class OwnerTotals : public HostDatabaseTest {
protected:
    void SetUp() override {
        // The base version resets the data module and sets its folder, so it must run before the
        // database is opened.
        HostDatabaseTest::SetUp();
        openDatabase(fixture("owner_totals.sql"));
        accounts.CacheAccounts();
    }
    AccountCache accounts;
};

struct TotalsCase {
    const char* owner;
    double dFrom;
    double dTo;
    double fees;
    double revenue;
};

TEST_F(OwnerTotals, SumOverTheOwnersRowsInTheRange) {
    const double from = day(2004, 4, 1);
    const double to = day(2005, 3, 31);
    // The last owner code contains quotes. They are doubled in the SQL, so the whole text remains
    // one literal that equals no owner's code, and both sums are 0.
    const std::vector<TotalsCase> cases = {
        {"SMITH", from, to, 125.25, 1542.5},
        {"smith", from, to, 125.25, 1542.5},  // the host compares codes without regard to case
        {"O'BRIEN", from, to, 40, 400},
        {"BROWN", from, to, 0, 0},  // revenue only in groups that do not count
        {"NOBODY", from, to, 0, 0},
        {"SMITH", to, from, 0, 0},  // the range the wrong way round
        {"SMITH", day(2005, 3, 31), day(2005, 3, 31), 15.25, 12.5},  // one day, both bounds inclusive
        {"SMITH", day(2004, 7, 31), day(2004, 7, 31), 0, 0},  // only a Null fee
        {"SMITH' or '1'='1", from, to, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        EXPECT_EQ(OwnerManagementFees(c.owner, c.dFrom, c.dTo), c.fees);
        EXPECT_EQ(OwnerRevenue(c.owner, c.dFrom, c.dTo, accounts), c.revenue);
    }
    // An empty or Null sum is an ordinary result and is not reported.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OwnerTotals, QueriesAreJoinedFromTheirFixedPieces) {
    // Recording starts after SetUp has cached the accounts, so the list holds just the two queries
    // made below.
    RecordingDatabase& db = recordQueries();
    OwnerManagementFees("O'BRIEN", day(2004, 4, 1), day(2005, 3, 31));
    OwnerRevenue("O'BRIEN", day(2004, 4, 1), day(2005, 3, 31), accounts);
    ASSERT_EQ(db.queries.size(), 2u);
    // Dates are written month first between # signs: 1 April 2004 becomes #04/01/2004#.
    EXPECT_EQ(db.queries[0],
              "select sum(fees) as amount from disbursement where [date] >= #04/01/2004# and [date] <= "
              "#03/31/2005# and owner='O''BRIEN'");
    // The pieces meet without blanks: "'and" and "#and".
    EXPECT_EQ(db.queries[1],
              "select sum(amount) as revenue from Revenues inner join property on revenues.[property code] = "
              "property.code where property.ownercode = 'O''BRIEN'and [date] >= #04/01/2004# and [date] <= "
              "#03/31/2005#and [revenue group] in ('sdfjh','PARK''S','RENT')");
}

TEST_F(OwnerTotals, WithoutCachedAccountsOnlyThePlaceholderGroupCounts) {
    // A cache that was never loaded adds no codes, which leaves 'sdfjh' as the only group in the
    // list. The 5 found there is also part of SMITH's 1542.5 above, since that group is in the
    // list every time.
    AccountCache empty;
    EXPECT_EQ(OwnerRevenue("SMITH", day(2004, 4, 1), day(2005, 3, 31), empty), 5);
}

TEST_F(OwnerTotals, AQueryThatCannotOpenGivesZero) {
    // The accounts are already cached, so what fails here is the query of each total. Each call
    // shows its own box and still returns.
    closeDatabase();
    EXPECT_EQ(OwnerManagementFees("SMITH", day(2004, 4, 1), day(2005, 3, 31)), 0);
    EXPECT_EQ(OwnerRevenue("SMITH", day(2004, 4, 1), day(2005, 3, 31), accounts), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Data Create Set");
    EXPECT_EQ(boxes[1].title, "Data Create Set");
    EXPECT_NE(errorLog().find(boxes[1].text), std::string::npos) << "logged in the data folder";
}

}  // namespace
}  // namespace brackwell::testing
