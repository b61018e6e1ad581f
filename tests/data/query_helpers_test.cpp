/*
 * Checks how the query helpers open, walk and close recordsets, and how they turn a failure into a
 * message box and a fallback answer instead of an exception. One recordset variable passes from
 * helper to helper: CreateRecordset fills it, DataEOF and DataMoveNext walk it, DataClose empties
 * it. Failures come either from queries on the sample database or from a fake recordset that
 * throws what the test gives it. SqlDate and SqlQuoted are tested without the fixture, and there
 * an error from SqlDate reaches the caller as an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/error.h"
#include "core/ole_date.h"
#include "data/connection.h"
#include "data/dao.h"
#include "data/query_helpers.h"
#include "data_helpers_support.h"
#include "platform/locale.h"

namespace brackwell {
namespace {

using testing::DataHelperTest;
using testing::ShownBox;

// The box a helper shows for a failure numbered `number` with `description`.
ShownBox reportBox(const std::string& label, std::int32_t number, const std::string& description) {
    // Boxes are compared whole, so the CRLF pairs count too, including the two that follow the
    // description.
    return {label, "General Errors...\r\n\r\n" + std::to_string(number) + " - " + description + "\r\n\r\n"};
}

// A recordset whose every operation fails with the exception `fail` throws.
class FailingRecordset : public dao::Recordset {
public:
    explicit FailingRecordset(std::function<void()> fail) : fail_(std::move(fail)) {}
    bool BOF() const override { return fail(); }
    bool Eof() const override { return fail(); }
    void MoveNext() override { fail(); }
    void Close() override { fail(); }
    // Throws something other than what fail_ throws, so a helper that touched the fields would not
    // produce the box these tests expect.
    dao::Fields& Fields() override { throw std::logic_error("no fields"); }

private:
    // fail_ is expected to leave by exception. The false after it only gives BOF and Eof a value
    // to return, and is reached only if fail_ returns normally.
    bool fail() const {
        fail_();
        return false;
    }
    std::function<void()> fail_;
};

dao::RecordsetPtr failingWith(std::int32_t number, const std::string& description) {
    // The lambda captures by copy because it runs after this function has returned, when a helper
    // first touches the recordset. Captured by reference, `number` and `description` would be gone
    // by then.
    return std::make_shared<FailingRecordset>([=] { throw Error(number, dao::kEngineSource, description); });
}

// No database is open until a test calls openSampleDatabase; the test of the missing database
// depends on that.
class QueryHelpers : public DataHelperTest {
protected:
    // Opens `sql` into `rs` the way every query of the component is opened.
    static void query(dao::RecordsetPtr& rs, std::string sql) {
        // CreateRecordset rewrites the text it is given, so `sql` is taken by value here: callers
        // can pass literals, and the repaired text is thrown away with the copy.
        CreateRecordset(rs, sql, dao::dbOpenForwardOnly, dao::dbReadOnly);
    }
    // The values of `column` in every row of `sql`, walked the usual way.
    std::vector<std::string> column(const std::string& sql, const std::string& name) {
        // If the query fails, `rs` stays null, DataEOF answers true, the loop is skipped and the
        // caller gets an empty list, so its comparison fails instead of the test crashing.
        // DataClose must leave the variable null, which is checked on each use.
        dao::RecordsetPtr rs;
        query(rs, sql);
        std::vector<std::string> values;
        while (!DataEOF(rs)) {
            values.push_back(rs->Value(name).toText());
            DataMoveNext(rs);
        }
        DataClose(rs);
        EXPECT_EQ(rs, nullptr);
        return values;
    }
};

TEST_F(QueryHelpers, WithNoDatabaseOpenCreateRecordsetReportsAndLeavesTheVariableEmpty) {
    dao::RecordsetPtr rs;
    // The word is replaced although nothing can be opened, so the repair has to run before the
    // missing database is reported.
    std::string sql = "select * from owner where active = true";
    CreateRecordset(rs, sql, dao::dbOpenForwardOnly, dao::dbReadOnly);
    EXPECT_EQ(rs, nullptr);
    EXPECT_EQ(sql, "select * from owner where active = -1") << "the caller's text is repaired in place";
    // ASSERT, not EXPECT: with no box recorded, the index on the next line would read past the end
    // of the vector.
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0],
              reportBox("Data Create Set", 91, "Object variable or With block variable not set: no database is open"));
    EXPECT_TRUE(DataIsEmpty(rs));
    EXPECT_TRUE(DataEOF(rs));
    DataClose(rs);
    EXPECT_EQ(shown.boxes.size(), 1u) << "an empty variable is no failure for these three";
    EXPECT_NE(logText().find("91 - Object variable"), std::string::npos);
}

TEST_F(QueryHelpers, WalksRowsAndRepairsValuesOnTheWay) {
    openSampleDatabase();
    EXPECT_EQ(column("select code from owner order by code", "code"),
              (std::vector<std::string>{"O'Brien", "O1", "T2", "truelove"}));
    // The text has three apostrophes. The repair doubles the middle one, giving 'O''Brien', which
    // the engine reads as the value O'Brien; without that the query would not parse.
    EXPECT_EQ(column("select name from owner where code = 'O'Brien'", "name"),
              (std::vector<std::string>{"Oscar O'Brien"}));
    // The words inside a value are the value's own: these codes and names still match.
    EXPECT_EQ(column("select name from owner where code = 'truelove'", "name"),
              (std::vector<std::string>{"Tess Truelove"}));
    // Replacing the words everywhere would search for 'un-1 0tto' and find no row.
    EXPECT_EQ(column("select code from owner where name = 'untrue falsetto'", "code"),
              (std::vector<std::string>{"T2"}));
    EXPECT_EQ(column("select count(*) as n from chattel where included_yn = true", "n"),
              (std::vector<std::string>{"3"}));
    EXPECT_TRUE(shown.boxes.empty());
}

TEST_F(QueryHelpers, AFailedQueryKeepsWhatTheVariableHeld) {
    openSampleDatabase();
    dao::RecordsetPtr rs;
    query(rs, "select code from owner order by code");
    ASSERT_NE(rs, nullptr);
    // A second pointer to the same recordset, so that the later comparison proves it is the very
    // same object and not an equal result opened again.
    dao::RecordsetPtr before = rs;
    query(rs, "select nonsense from nowhere");
    EXPECT_EQ(rs, before);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].title, "Data Create Set");
    // rfind with position 0 can match only at the start, so this tests the prefix. The rest of the
    // message is the engine's own wording and is left open.
    EXPECT_EQ(shown.boxes[0].text.rfind("General Errors...\r\n\r\n", 0), 0u);
    EXPECT_FALSE(DataIsEmpty(rs));
}

TEST_F(QueryHelpers, AnApostropheBeyondSixteenBitPositionsOpensNothing) {
    openSampleDatabase();
    dao::RecordsetPtr rs;
    // Three apostrophes make the count odd, so the repair must walk them, and the last one stands
    // beyond position 32767. The walk overflows before any change is handed back, hence the check
    // against `original`.
    std::string sql = "select code from owner where code = 'O'B" + std::string(40000, 'x') + "'";
    const std::string original = sql;
    CreateRecordset(rs, sql, dao::dbOpenForwardOnly, dao::dbReadOnly);
    EXPECT_EQ(rs, nullptr);
    EXPECT_EQ(sql, original);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0], reportBox("Data Create Set", 6, "Overflow"));
}

TEST_F(QueryHelpers, SqlLongerThanSixteenBitPositionsStillRuns) {
    openSampleDatabase();
    // The text is as long as in the test above, but its two apostrophes make an even count, so no
    // position is ever narrowed to 16 bits and the query runs.
    EXPECT_EQ(column("select count(*) as n from owner where code = 'O1'" + std::string(40000, ' '), "n"),
              (std::vector<std::string>{"1"}));
    EXPECT_TRUE(shown.boxes.empty());
}

TEST_F(QueryHelpers, TrappedFailuresGiveTheirLabelAndFallback) {
    // `call` runs the helper and checks its answer where it has one. `checkFallback` looks at the
    // variable afterwards; an empty function means there is nothing more to check, and it is
    // tested before being called.
    struct FailureCase {
        const char* label;
        std::function<void(dao::RecordsetPtr&)> call;
        std::function<void(dao::RecordsetPtr&)> checkFallback;
    };
    const FailureCase cases[] = {
        {"Data Is Empty", [](dao::RecordsetPtr& rs) { EXPECT_TRUE(DataIsEmpty(rs)); }, {}},
        {"Data EOF", [](dao::RecordsetPtr& rs) { EXPECT_FALSE(DataEOF(rs)); }, {}},
        {"Move Next", [](dao::RecordsetPtr& rs) { DataMoveNext(rs); }, {}},
        {"Data Close", [](dao::RecordsetPtr& rs) { DataClose(rs); },
         [](dao::RecordsetPtr& rs) { EXPECT_NE(rs, nullptr) << "a failed close keeps the recordset"; }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The boxes pile up over the loop, so they are cleared to let each case expect exactly
        // one.
        shown.boxes.clear();
        dao::RecordsetPtr rs = failingWith(dao::errors::kNoCurrentRecord, "No current record.");
        c.call(rs);
        ASSERT_EQ(shown.boxes.size(), 1u);
        EXPECT_EQ(shown.boxes[0], reportBox(c.label, dao::errors::kNoCurrentRecord, "No current record."));
        if (c.checkFallback) c.checkFallback(rs);
    }
}

TEST_F(QueryHelpers, DataIsEmptyAnswersAClosedObjectWithoutAReport) {
    // Error 3704 is the exception to the reporting shown above: DataIsEmpty answers true, with
    // neither a box nor a log line.
    dao::RecordsetPtr rs = failingWith(3704, "Operation is not allowed when the object is closed.");
    EXPECT_TRUE(DataIsEmpty(rs));
    EXPECT_TRUE(shown.boxes.empty());
    EXPECT_EQ(logText(), "");
}

TEST_F(QueryHelpers, FailuresOtherThanOurErrorAreReportedToo) {
    // An exception that is not an Error carries no number, so the box shows 51 and puts "Internal
    // error: " before its text.
    dao::RecordsetPtr rs = std::make_shared<FailingRecordset>([] { throw std::runtime_error("disk on fire"); });
    EXPECT_FALSE(DataEOF(rs));
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0], reportBox("Data EOF", 51, "Internal error: disk on fire"));
}

TEST_F(QueryHelpers, MoveNextOnAnEmptyVariableIsReported) {
    dao::RecordsetPtr rs;
    DataMoveNext(rs);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0], reportBox("Move Next", 91,
                                        "Object variable or With block variable not set: the recordset variable "
                                        "holds no recordset"));
}

TEST_F(QueryHelpers, DataIsEmptyAndDataEOFOnAnEmptyResult) {
    openSampleDatabase();
    dao::RecordsetPtr rs;
    query(rs, "select * from owner where code = 'nobody'");
    ASSERT_NE(rs, nullptr);
    EXPECT_TRUE(DataIsEmpty(rs));
    EXPECT_TRUE(DataEOF(rs));
    // Opens into a variable that still holds the empty result, so this also shows that a
    // successful query replaces what was there.
    query(rs, "select * from owner");
    EXPECT_FALSE(DataIsEmpty(rs));
    EXPECT_FALSE(DataEOF(rs));
}

TEST(SqlDate, WritesMonthFirstWithTheLocalesSeparatorAndDotsAsSlashes) {
    struct DateCase {
        double date;
        std::string separator;
        std::string literal;
    };
    const double march15 = ole::fromCivil(2024, 3, 15);
    // Dates are day counts with the time as a fraction. The fraction is cut off towards zero:
    // -1.25 is day -1, 12/29/1899, where rounding down would give day -2 and 12/28/1899. Month,
    // day and year are padded with zeros, as in 01/01/0100.
    const DateCase cases[] = {
        {march15, "/", "#03/15/2024#"},
        {march15 + 0.75, "/", "#03/15/2024#"},  // the time of day is dropped
        {march15, ".", "#03/15/2024#"},         // dots become slashes
        {march15, "-", "#03-15-2024#"},         // any other separator stays
        {ole::fromCivil(2004, 4, 1), "/", "#04/01/2004#"},
        {-1.25, "/", "#12/29/1899#"},  // before the epoch the day counts back
        {ole::fromCivil(100, 1, 1), "/", "#01/01/0100#"},
    };
    for (const DateCase& c : cases) {
        platform::Locale locale;
        locale.dateSeparator = c.separator;
        platform::setLocale(locale);
        EXPECT_EQ(SqlDate(c.date), c.literal);
    }
    // SqlDate takes no locale argument and reads the one set here, so the last case's separator
    // must not stay behind for later tests.
    platform::setLocale(std::nullopt);
}

TEST(SqlDate, ADateOutsideTheRangeOfDatesOverflows) {
    for (double bad : {std::nan(""), 1e12, -1e12}) {
        try {
            SqlDate(bad);
            // ADD_FAILURE records the failure without throwing, so the handler below is not
            // entered and the remaining values are still tried.
            ADD_FAILURE() << bad << " gave a literal";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), errors::kOverflow);
        }
    }
}

TEST(SqlQuoted, DoublesEveryApostrophe) {
    EXPECT_EQ(SqlQuoted("O'Brien"), "'O''Brien'");
    // Two apostrophes become four, and the enclosing pair makes six.
    EXPECT_EQ(SqlQuoted("''"), "''''''");
    EXPECT_EQ(SqlQuoted(""), "''");
    EXPECT_EQ(SqlQuoted("truelove"), "'truelove'");
}

}  // namespace
}  // namespace brackwell
