/*
 * Checks the data engine from opening a file to reading a typed value, using databases built on
 * the spot by createDatabase. A DBEngine opens a path, the database it returns opens recordsets
 * from SQL text, and a recordset hands out fields whose type and value follow its current row. The
 * tests on HostDatabase share one set of rows, so changing a row changes the expected sums, dates
 * and counts further down. The tests after them work on files: which are refused, with which
 * error, and that neither opening nor a failed rebuild alters them. Failures are checked through
 * expectError by number, source and part of the description.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/error.h"
#include "data/dao.h"
#include "data/sqlite_script.h"
#include "support/temp_dir.h"

namespace brackwell::dao {
namespace {

using brackwell::testing::readFile;
using brackwell::testing::TempDir;
using brackwell::testing::writeFile;

// A small database in the host's schema. Dates: 38078 is 1 April 2004, 38442 is 31 March 2005.
const char* const kRows = R"sql(
INSERT INTO options VALUES (3);
INSERT INTO owner (code, name) VALUES ('O1', 'Olive Owner'), ('O2', 'Oscar O''Brien');
INSERT INTO property VALUES ('P1', 'O1', '1 High St', NULL, NULL, 38078, 0, 2.5, 'SL', 250000);
INSERT INTO property VALUES ('P2', 'O1', '2 High St', NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO property VALUES ('P3', 'O2', '3 Low Rd', NULL, NULL, 38200.5, 1000.25, 10, 'DV', 0);
INSERT INTO glcodes (gl_code, description, taxable_yn, type, exclude_pl) VALUES
    ('R1', 'Rent', 1, 1, 0), ('R2', 'Sundry', 0, 1, 0), ('E1', 'Repairs', 5, 2, 0), ('E2', 'Hidden', -1, 2, -1);
INSERT INTO revenues VALUES (1, 'P1', 'R1', 38078, 100, 'April'), (2, 'P1', 'R1', 38108, 100.5, 'May'),
    (3, 'P1', 'R2', 38200, 20, 'Sundry'), (4, 'P2', 'R1', 38442, 50, 'March'), (5, 'P3', 'R1', 38443, 70, 'Late');
INSERT INTO expenses VALUES (1, 'P1', 'E1', 38100, 30.25, 'Tap'), (2, 'P1', 'E2', 38101, 5, 'Fee');
INSERT INTO disbursement VALUES (1, 'O1', 38100, 500, 25.5), (2, 'O1', 38500, 500, 1);
INSERT INTO chattel VALUES (1, 'P1', 'Oven', 1200, 38078, 20, 'DV', 0, NULL, -1),
    (2, 'P1', 'Fridge', 800, 38090, 20, 'DV', 1, 38300, 0);
)sql";

// Turns the type into text so that a failed comparison prints a name instead of a number. The
// switch has no default, which lets a compiler warn when a new enumerator is not listed; the "?"
// is reached only by a value outside the list.
std::string typeName(VarType type) {
    switch (type) {
        case VarType::Empty: return "Empty";
        case VarType::Null: return "Null";
        case VarType::Boolean: return "Boolean";
        case VarType::Integer: return "Integer";
        case VarType::Long: return "Long";
        case VarType::Single: return "Single";
        case VarType::Double: return "Double";
        case VarType::Date: return "Date";
        case VarType::String: return "String";
    }
    return "?";
}

// A value as "Type:text", so that a failed comparison reads plainly.
std::string describe(const Variant& value) {
    // A null is described by its own type and gets no text part, so an empty String column reads
    // "Null" here while its field's type is still String.
    return typeName(value.type()) + (value.isNull() ? "" : ":" + value.toText());
}

// Runs `action` and checks that it raises the data engine's error `number` with a description
// holding `fragment`.
void expectError(const std::function<void()>& action, std::int32_t number, const std::string& fragment) {
    // Only Error is caught: an exception of another type leaves this function and fails the test
    // by itself. The failure for a missing error is recorded inside the try block, after the
    // action has returned normally.
    try {
        action();
        ADD_FAILURE() << "no error raised; expected " << number;
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), number) << e.description();
        EXPECT_EQ(e.source(), kEngineSource);
        EXPECT_NE(e.description().find(fragment), std::string::npos) << e.description();
    }
}

// Gives each test its own file and its own open database, so no test sees what another has done.
class HostDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("property.sqlite");
        // The schema has to come first in the script, since the rows are inserted into its tables.
        createDatabase(path_, hostSchema() + kRows);
        db_ = engine_.OpenDatabase(path_);
    }

    // Members are destroyed in reverse order: the database goes before the engine, and the folder
    // goes last, once nothing holds its file open.
    TempDir dir_;
    std::string path_;
    DBEngine engine_;
    DatabasePtr db_;
};

// One query with the fields to check in its first row. The name becomes part of the test's name,
// so it must be unique and made of letters and digits.
struct ColumnCase {
    const char* name;
    const char* sql;
    // Field name, its type, and its value in the first row, one entry per checked field.
    std::vector<std::tuple<const char*, VarType, const char*>> fields;
};

// GoogleTest finds this by argument lookup and prints the SQL for a failing case instead of the
// bytes of the struct.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.sql; }

// Joins the fixture's open database with the parameter, so that every query below runs as a test
// of its own.
class FieldTypes : public HostDatabase, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(FieldTypes, FollowTheDeclaredTypes) {
    RecordsetPtr rs = db_->OpenRecordset(GetParam().sql);
    // Values need a current row, so an empty result stops the test here instead of raising an
    // error in the loop.
    ASSERT_FALSE(rs->Eof());
    for (const auto& [name, type, value] : GetParam().fields) {
        // Names go in as the case spells them, and several differ in case from the query, as with
        // "PROP_METHOD" for prop_method.
        Field& field = rs->Fields().Item(name);
        EXPECT_EQ(typeName(field.Type()), typeName(type)) << name;
        EXPECT_EQ(describe(field.Value()), value) << name;
    }
}

// The expected values follow from kRows. IncomeLines keeps P1's R1 rows, 100 + 100.5 = 200.5, as
// R2 is excluded. OwnerRevenueTextWithMissingBlanks adds P2's 50 of 38442, the last day in range,
// for 250.5; P3 belongs to O2. The mean of P1 is 220.5 / 3 = 73.5. 38200.5 is 122.5 days after 1
// April 2004, which is noon on 1 August. A Boolean column holding 5 reads True, since any value
// but zero does. Aggregates over no rows keep their column's type though the value is null, while
// count gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldTypes,
    ::testing::Values(
        ColumnCase{"BaseColumns",
                   "select code, ownercode, [When Acquired], [sale value], depn_rate, depn_value from property "
                   "where code = 'P1'",
                   {{"code", VarType::String, "String:P1"},
                    {"When Acquired", VarType::Date, "Date:2004-04-01"},
                    {"sale value", VarType::Double, "Double:0"},
                    {"depn_rate", VarType::Double, "Double:2.5"},
                    {"depn_value", VarType::Double, "Double:250000"}}},
        ColumnCase{"NullStaysNullInEveryType",
                   "select code, address2, [When Acquired], [sale value], depn_rate from property where code = 'P2'",
                   {{"address2", VarType::String, "Null"},
                    {"When Acquired", VarType::Date, "Null"},
                    {"sale value", VarType::Double, "Null"},
                    {"depn_rate", VarType::Double, "Null"}}},
        ColumnCase{"DateWithTimeOfDay", "select [When Acquired] from property where code = 'P3'",
                   {{"when acquired", VarType::Date, "Date:2004-08-01 12:00:00"}}},
        ColumnCase{"BooleansReadMinusOneOrZero",
                   "select gl_code, taxable_yn, type, exclude_pl from glcodes where gl_code = 'E1'",
                   {{"taxable_yn", VarType::Boolean, "Boolean:True"},
                    {"type", VarType::Long, "Long:2"},
                    {"exclude_pl", VarType::Boolean, "Boolean:False"}}},
        ColumnCase{"AliasesKeepTheColumnType",
                   "select property.depn_rate as prop_rate, property.depn_method as prop_method, "
                   "[When Acquired] as bought from property where Code = 'P1'",
                   {{"prop_rate", VarType::Double, "Double:2.5"},
                    {"PROP_METHOD", VarType::String, "String:SL"},
                    {"bought", VarType::Date, "Date:2004-04-01"}}},
        ColumnCase{"SumIsDoubleEvenOverWholeNumbers",
                   "select sum(purchase_value) as result from chattel where property_code = 'P1'",
                   {{"result", VarType::Double, "Double:2000"}}},
        ColumnCase{"IncomeLines",
                   "select sum(Amount) as revamount, max([revenue group]) as revgroup, max(taxable_yn) as taxable "
                   "from revenues inner join glcodes on revenues.[revenue group] = glcodes.gl_code where "
                   "glcodes.type = 1 and [date] >= #04/01/2004# and [date] <= #03/31/2005# and [Property Code] = "
                   "'P1' and [revenue group] not in ('xzyfe','R2') group by [revenue group]",
                   {{"revamount", VarType::Double, "Double:200.5"},
                    {"revgroup", VarType::String, "String:R1"},
                    {"taxable", VarType::Boolean, "Boolean:True"}}},
        ColumnCase{"MaxAndMinTakeTheColumnType",
                   "select max([date]) as last, min(amount) as least, max(id) as top from revenues",
                   {{"last", VarType::Date, "Date:2005-04-01"},
                    {"least", VarType::Double, "Double:20"},
                    {"top", VarType::Long, "Long:5"}}},
        ColumnCase{"AggregatesOverNoRowsAreNull",
                   "select sum(Amount) as s, max([date]) as d, max(taxable_yn) as t, count(*) as n "
                   "from revenues inner join glcodes on revenues.[revenue group] = glcodes.gl_code "
                   "where [Property Code] = 'nobody'",
                   {{"s", VarType::Double, "Null"},
                    {"d", VarType::Date, "Null"},
                    {"t", VarType::Boolean, "Null"},
                    {"n", VarType::Long, "Long:0"}}},
        ColumnCase{"OtherExpressionsTakeTheirFirstValue",
                   "select count(*) as n, avg(amount) as mean, upper(description) as shout from revenues "
                   "where [Property Code] = 'P1'",
                   {{"n", VarType::Long, "Long:3"},
                    {"mean", VarType::Double, "Double:73.5"},
                    {"shout", VarType::String, "String:APRIL"}}},
        ColumnCase{"OwnerRevenueTextWithMissingBlanks",
                   "select sum(amount) as revenue from Revenues inner join property on revenues.[property code] = "
                   "property.code where property.ownercode = 'O1'and [date] >= #04/01/2004# and [date] <= "
                   "#03/31/2005#and [revenue group] in ('sdfjh','R1')",
                   {{"revenue", VarType::Double, "Double:250.5"}}},
        ColumnCase{"NamesInAnyCase",
                   "select Description from Chattel where Property_Code = 'p1' and Sold_YN <> 0",
                   {{"DESCRIPTION", VarType::String, "String:Fridge"}}},
        ColumnCase{"ApostrophesInsideValues", "select name from owner where name = 'Oscar O''Brien'",
                   {{"name", VarType::String, "String:Oscar O'Brien"}}}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// A computed column has no declared type to follow. Row 1 gives null, which decides nothing; row 2
// gives text and fixes the type as String; row 3 gives the number 20, which is then read as the
// text "20".
TEST_F(HostDatabase, AnExpressionTypeIsDecidedByItsFirstValueAndKept) {
    RecordsetPtr rs = db_->OpenRecordset(
        "select case when id = 1 then null when id = 2 then 'seven' else amount end as x from revenues order by id");
    // The reference is taken once and follows the recordset: after each MoveNext it gives the new
    // row's value.
    Field& x = rs->Fields().Item("x");
    EXPECT_EQ(typeName(x.Type()), "Null");
    EXPECT_EQ(describe(x.Value()), "Null");
    rs->MoveNext();
    EXPECT_EQ(typeName(x.Type()), "String");
    EXPECT_EQ(describe(x.Value()), "String:seven");
    rs->MoveNext();
    EXPECT_EQ(describe(x.Value()), "String:20");
}

// A new recordset already stands on its first row, so the loop reads before it moves. Three moves
// bring it past the third row, where Eof turns true.
TEST_F(HostDatabase, WalksRowsInOrder) {
    RecordsetPtr rs = db_->OpenRecordset("select id, description from revenues where [Property Code] = 'P1' order by id");
    EXPECT_FALSE(rs->BOF());
    std::vector<std::string> seen;
    while (!rs->Eof()) {
        seen.push_back(rs->Value("ID").toText() + " " + rs->Value("description").toText());
        rs->MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1 April", "2 May", "3 Sundry"}));
    // Having walked off the end does not put the recordset at its beginning: BOF stays false
    // because there were rows.
    EXPECT_FALSE(rs->BOF());
    // Moving on from Eof is an error and not a quiet stop, so a loop must test Eof before each
    // move.
    expectError([&] { rs->MoveNext(); }, errors::kNoCurrentRecord, "No current record.");
    expectError([&] { rs->Value("id"); }, errors::kNoCurrentRecord, "No current record.");
    rs->Close();
}

// With no rows both ends are true at once, which is how a caller tells an empty result from a
// finished walk. The columns are still known, but reading a value or moving needs a row.
TEST_F(HostDatabase, AnEmptyRecordsetIsAtBothEnds) {
    RecordsetPtr rs = db_->OpenRecordset("select * from revenues where id < 0");
    EXPECT_TRUE(rs->BOF());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->Fields().Count(), 6);
    // Positions count from zero, so 3 is the fourth column.
    EXPECT_EQ(rs->Fields().Item(3).Name(), "date");
    expectError([&] { rs->Value("id"); }, errors::kNoCurrentRecord, "No current record.");
    expectError([&] { rs->MoveNext(); }, errors::kNoCurrentRecord, "No current record.");
}

// Close is final, and closing a second time is an error like the rest. No operation here depends
// on an earlier one, since the recordset is closed before the list is built.
TEST_F(HostDatabase, EveryOperationAfterCloseIsObjectInvalid) {
    RecordsetPtr rs = db_->OpenRecordset("select code from owner order by code");
    // Taken before Close on purpose: while `rs` is held the field object still exists, and using
    // it must raise the error rather than give an old value.
    Field& code = rs->Fields().Item("code");
    rs->Close();
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"BOF", [&] { rs->BOF(); }},
        {"Eof", [&] { rs->Eof(); }},
        {"MoveNext", [&] { rs->MoveNext(); }},
        {"Close", [&] { rs->Close(); }},
        {"Fields", [&] { rs->Fields(); }},
        {"Value of a field held from before", [&] { code.Value(); }},
        {"Type of a field held from before", [&] { code.Type(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        expectError(operation, errors::kObjectClosed, "Object invalid or no longer set.");
    }
}

// The join yields 14 columns: three named code, the ten of property.* and one alias. Lookup goes
// from the left and ignores case, so each spelling finds owner.code, which is O2. Taking
// property.Code would give P3, and the alias CODE would give the owner's name.
TEST_F(HostDatabase, AFieldNameFindsTheFirstColumnOfThatNameInAnyCase) {
    RecordsetPtr rs = db_->OpenRecordset(
        "select owner.code, property.Code, name as CODE, property.*, street1 as Name from owner inner join property "
        "on property.ownercode = owner.code where property.code = 'P3'");
    ASSERT_EQ(rs->Fields().Count(), 14);
    for (const char* name : {"code", "Code", "CODE", "cOdE"}) EXPECT_EQ(rs->Value(name).toText(), "O2") << name;
    EXPECT_TRUE(rs->Value("NAME").isNull());  // street1, the only column named so
    EXPECT_EQ(rs->Value("depn_method").toText(), "DV");
    EXPECT_EQ(rs->Value("When acquired").toDouble(), 38200.5);
    // A name has to match in full: the start of a column's name finds nothing, and neither does an
    // empty name.
    expectError([&] { rs->Fields().Item("cod"); }, errors::kItemNotFound, "field 'cod'");
    expectError([&] { rs->Fields().Item(""); }, errors::kItemNotFound, "field ''");
}

TEST_F(HostDatabase, UnknownFieldsAreNamed) {
    RecordsetPtr rs = db_->OpenRecordset("select code from owner");
    expectError([&] { rs->Fields().Item("nosuch"); }, errors::kItemNotFound,
                "Item not found in this collection: field 'nosuch'");
    // The query has one column, at position 0, so 1 is just past the end and -1 just before the
    // start.
    expectError([&] { rs->Fields().Item(1); }, errors::kItemNotFound, "Item not found in this collection");
    expectError([&] { rs->Fields().Item(-1); }, errors::kItemNotFound, "Item not found in this collection");
}

// A query can be refused for several reasons, each with its own number: SQL that does not compile
// or is not permitted, text after the first statement, and statements that would write.
TEST_F(HostDatabase, QueriesThatDoNotRunAreRefused) {
    struct Case {
        const char* sql;
        std::int32_t number;
        const char* fragment;
    };
    // The fragments check that the description helps to find the fault: it repeats the query, the
    // impossible date or the leftover statement. "not authorized" is SQLite's message when an
    // authorizer denies an action; it covers statements that would change the connection itself,
    // such as turning off query_only, attaching another file or starting a transaction.
    const std::vector<Case> cases = {
        {"select nosuch from owner", errors::kQueryFailed, "no such column: nosuch"},
        {"select * form owner", errors::kQueryFailed, "select * form owner"},
        {"select * from owner where [date] = #13/45/2004#", errors::kQueryFailed, "#13/45/2004#"},
        {"", errors::kQueryFailed, "no statement"},
        {"select 1; delete from owner", errors::kTextAfterStatement, "delete from owner"},
        {"delete from owner", errors::kReadOnly, "read-only"},
        {"create table x (a)", errors::kReadOnly, "read-only"},
        {"pragma query_only = 0", errors::kQueryFailed, "not authorized"},
        {"pragma table_info(owner)", errors::kQueryFailed, "not authorized"},
        {"attach database '/tmp/other.db' as other", errors::kQueryFailed, "not authorized"},
        {"begin", errors::kQueryFailed, "not authorized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The error has to come from OpenRecordset itself, before a recordset exists and without a
        // row being read.
        expectError([&] { db_->OpenRecordset(c.sql); }, c.number, c.fragment);
    }
    // A trailing semicolon or comment is no second statement.
    EXPECT_FALSE(db_->OpenRecordset("select * from owner ; ")->Eof());
    EXPECT_FALSE(db_->OpenRecordset("select * from owner; -- the owners\n")->Eof());
}

TEST_F(HostDatabase, OpeningAndQueryingLeavesTheFileAsItWas) {
    // Closes the fixture's own connection first, so that the bytes compared are affected only by
    // the one opened below.
    db_.reset();
    const std::string before = readFile(path_);
    {
        DatabasePtr db = engine_.OpenDatabase(path_);
        RecordsetPtr open = db->OpenRecordset("select * from revenues");  // left open mid-walk
        // Runs a second recordset to its end while the first is still open, so both share one
        // connection.
        for (RecordsetPtr rs = db->OpenRecordset("select * from property"); !rs->Eof(); rs->MoveNext())
            rs->Value("code");
        // Refused writes are part of the check: the file must stay the same after attempts to
        // change it as well as after reads.
        EXPECT_THROW(db->OpenRecordset("update owner set name = 'x'"), Error);
        EXPECT_THROW(db->OpenRecordset("pragma user_version = 7"), Error);
    }
    EXPECT_EQ(readFile(path_), before);
    // The folder held one file to begin with, so a journal left beside it would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1) << "no journal left behind";
}

TEST_F(HostDatabase, TheSchemaHasItsTablesAndIndexes) {
    RecordsetPtr rs = db_->OpenRecordset("select type, name from sqlite_master order by type, name");
    std::vector<std::string> names;
    // Names starting with "sqlite_" are skipped, as SQLite keeps that prefix for objects it makes
    // itself, such as the indexes behind primary keys.
    for (; !rs->Eof(); rs->MoveNext())
        if (rs->Value("name").toText().rfind("sqlite_", 0) != 0) names.push_back(rs->Value("name").toText());
    // The indexes come first because the query sorts by type, and "index" sorts before "table".
    EXPECT_EQ(names, (std::vector<std::string>{"ix_chattel_property", "ix_disbursement_owner_date", "ix_expenses_property_date",
                                               "ix_glcodes_code", "ix_property_owner", "ix_revenues_property_date",
                                               "chattel", "disbursement", "expenses", "glcodes", "options", "owner",
                                               "property", "revenues"}));
    // Name gives back the path as it was passed to OpenDatabase.
    EXPECT_EQ(db_->Name(), path_);
}

TEST(DBEngine, HasOneWorkspace) {
    DBEngine engine;
    EXPECT_EQ(engine.Workspaces(0).Name(), "#Default Workspace#");
    // Position 0 is the only one that exists; another raises an error that names the number asked
    // for.
    expectError([&] { engine.Workspaces(1); }, errors::kItemNotFound, "workspace 1");
}

// Each case is a file that exists and can be read but is not a whole database, so the error must
// speak of its format and not of opening it.
TEST(DBEngine, RefusesWhatIsNoDatabase) {
    TempDir dir;
    const std::string good = dir.file("good.sqlite");
    createDatabase(good, hostSchema() + kRows);
    const std::string whole = readFile(good);
    // Makes sure the cut files really lose something: with more than 8192 bytes, both the half and
    // the first 4096 bytes are incomplete.
    ASSERT_GT(whole.size(), 8192u);

    struct Case {
        const char* name;
        std::string content;  // written to the file `name`
        std::int32_t number;
        const char* fragment;
    };
    // The cases go from no content at all to a true header over damaged content. The length 16 is
    // given for the magic text because it ends in a zero byte, which would otherwise be dropped.
    // The cut files keep a good header, so looking at the first bytes alone would let them pass.
    const std::vector<Case> cases = {
        {"empty.mdb", "", errors::kUnrecognizedFormat, "Unrecognized database format '"},
        {"text.mdb", "owner,property\nO1,P1\n", errors::kUnrecognizedFormat, "Unrecognized database format '"},
        {"magic-only.sqlite", std::string("SQLite format 3\0", 16), errors::kUnrecognizedFormat, "Unrecognized"},
        {"half.sqlite", whole.substr(0, whole.size() / 2), errors::kUnrecognizedFormat, "Unrecognized"},
        {"cut-mid-page.sqlite", whole.substr(0, whole.size() - 100), errors::kUnrecognizedFormat, "Unrecognized"},
        {"first-page.sqlite", whole.substr(0, 4096), errors::kUnrecognizedFormat, "Unrecognized"},
        {"bad-page-size.sqlite", whole.substr(0, 16) + std::string("\x00\x03", 2) + whole.substr(18),
         errors::kUnrecognizedFormat, "Unrecognized"},
    };
    DBEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        writeFile(path, c.content);
        // Opened twice because expectError checks one fragment at a time; the second call also
        // shows that the first refusal changed nothing.
        expectError([&] { engine.OpenDatabase(path); }, c.number, "'" + path + "'.");
        expectError([&] { engine.OpenDatabase(path); }, c.number, c.fragment);
        // SQLite takes an empty file as a new database and could fill it, so the content is
        // compared after the refusals.
        EXPECT_EQ(readFile(path), c.content);
    }
}

TEST(DBEngine, NamesTheFileItCannotOpen) {
    TempDir dir;
    DBEngine engine;
    const std::string missing = dir.file("nosuch.mdb");
    // The file is not created when it is missing, unlike with SQLite's default way of opening, so
    // a mistyped path is reported.
    expectError([&] { engine.OpenDatabase(missing); }, errors::kFileNotFound, "Could not find file '" + missing + "'.");
    expectError([&] { engine.OpenDatabase(""); }, errors::kFileNotFound, "Could not find file ''.");
    // A folder exists, so it gets the error for what cannot be opened rather than the one for a
    // missing file.
    expectError([&] { engine.OpenDatabase(dir.path().string()); }, errors::kCannotOpen,
                "'" + dir.path().string() + "': it is a folder");
#ifndef _WIN32
    expectError([&] { engine.OpenDatabase("/dev/null"); }, errors::kCannotOpen, "not an ordinary file");
#endif
}

TEST(DBEngine, NamesTheFileItMayNotRead) {
    TempDir dir;
    DBEngine engine;
    const std::string locked = dir.file("locked.sqlite");
    createDatabase(locked, "create table t (a);");
    // With mode 0 the owner may not read the file either. The folder can still be emptied
    // afterwards, as deleting depends on the folder's permissions.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // Root ignores the mode, and then the open would succeed; asking the system is surer than
    // comparing user numbers.
    if (::access(locked.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads files whatever their mode";
    expectError([&] { engine.OpenDatabase(locked); }, errors::kCannotOpen, "'" + locked + "': Permission denied");
}

// Windows file names cannot hold these names' ":" and "?".
#ifndef _WIN32
// Relative names that SQLite would read as a URI or as a database in memory still name files.
TEST(DBEngine, RelativeNamesAreFileNames) {
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    // The names have to be relative for this check, as a leading folder would hide the "file:" or
    // ":memory:" at the start. That takes a change of the working folder, which belongs to the
    // whole process.
    std::filesystem::current_path(dir.path());
    // Declared after `dir`, so it is destroyed first: the process steps back out of the folder
    // before that folder is removed, even when an assertion ends the test early.
    struct Restore {
        std::filesystem::path path;
        ~Restore() { std::filesystem::current_path(path); }
    } restore{before};

    DBEngine engine;
    for (const char* name : {"file:owners.sqlite?mode=memory", ":memory:"}) {
        SCOPED_TRACE(name);
        createDatabase(name, "create table owner (code); insert into owner values ('O1');");
        // Shows that createDatabase made a real file of that name. If both sides had used memory,
        // the query alone would not tell.
        ASSERT_TRUE(std::filesystem::is_regular_file(dir.path() / name));
        // The database and the recordset are temporaries that live to the end of the full
        // expression, so the text is read while both are still open.
        EXPECT_EQ(engine.OpenDatabase(name)->OpenRecordset("select code from owner")->Value("code").toText(), "O1");
    }
}
#endif

// Paths are UTF-8 text, which Windows takes as UTF-16 rather than in its ANSI code page.
TEST(DBEngine, OpensDatabasesInAFolderNamedBeyondAscii) {
    TempDir dir;
    // The u8 literal makes the path convert from UTF-8; a plain string would be taken in the
    // system's narrow encoding on Windows.
    std::filesystem::create_directory(dir.path() / std::filesystem::path(u8"Renée 𝄞"));
    const std::string sqlite = dir.file("Renée 𝄞/owners.db");
    createDatabase(sqlite, "create table owner (code); insert into owner values ('O1');");
    DBEngine engine;
    EXPECT_EQ(engine.OpenDatabase(sqlite)->OpenRecordset("select code from owner")->Value("code").toText(), "O1");

    const std::string fixture = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/V2000_test.mdb";
    // The SQLite half has been checked by now, so a machine without the fixtures skips only the
    // Jet half.
    if (!std::filesystem::is_regular_file(fixture)) GTEST_SKIP() << "the shared Jet fixtures are not at " << fixture;
    const std::string jet = dir.file("Renée 𝄞/property.mdb");
    // The fixture is copied so that the Jet file too is opened through the folder with the unusual
    // name.
    writeFile(jet, readFile(fixture));
    EXPECT_EQ(engine.OpenDatabase(jet)->OpenRecordset("select count(*) as n from Table1")->Value("n").toText(), "2");
}

// A rebuild either replaces the whole file or leaves the old one as it was. Statements are counted
// from 1, and the error gives the number, the reason and the statement's text.
TEST(CreateDatabase, NamesTheFailingStatementAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("data.sqlite");
    createDatabase(path, "create table t (a); insert into t values (1);");
    const std::string before = readFile(path);
    // The script creates table t again although the old file has one, and only its third statement
    // fails: it runs on a fresh database and not on the old file.
    expectError([&] { createDatabase(path, "create table t (a);\ninsert into t values (2);\ninsert into nosuch values (3);"); },
                errors::kQueryFailed, "Statement 3 of the script failed: no such table: nosuch: insert into nosuch values (3);");
    expectError([&] { createDatabase(path, "create table t (a); insert into t valuez (2);"); }, errors::kQueryFailed,
                "Statement 2 of the script failed");
    // Two statements of the first script had succeeded, yet none of their work may show in the
    // file.
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left behind";
    // Missing parent folders are not created, and the error names the path asked for.
    expectError([&] { createDatabase(dir.file("no/such/folder.sqlite"), ""); }, errors::kCannotOpen,
                "Cannot create the database file '" + dir.file("no/such/folder.sqlite") + "'");

    // A script that runs through does replace the file: the table now gives 9 where it held 1. The
    // comment at the end is not taken for a failing statement.
    createDatabase(path, "create table t (a); insert into t values (9); -- a closing comment\n");
    DBEngine engine;
    EXPECT_EQ(engine.OpenDatabase(path)->OpenRecordset("select a from t")->Value("a").toText(), "9");
}

}  // namespace
}  // namespace brackwell::dao
