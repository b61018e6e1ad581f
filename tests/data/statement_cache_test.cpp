// The data engine with its statements kept by query shape against the same engine preparing
// every query from its own text: query by query they must answer alike, rows, field types
// and errors, including after another writer has changed the file.

#include <gtest/gtest.h>

#include "core/error.h"
#include "data/dao.h"
#include "data/sqlite_database.h"
#include "data/sqlite_script.h"
#include "data/statement_cache.h"
#include "support/query_answer.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace brackwell::dao {
namespace {

using brackwell::testing::queryAnswer;
using brackwell::testing::ScopedEnvironment;
using brackwell::testing::TempDir;

const char* const kRows = R"sql(
INSERT INTO options VALUES (3);
INSERT INTO owner (code, name, street1) VALUES ('O1', 'Olive Owner', '1 Way'), ('O''Brien', 'Oscar O''Brien', NULL),
    ('truelove', 'select', 'order by'), ('T2', 'untrue falsetto', '');
INSERT INTO property (Code, ownercode, address1) VALUES ('P1', 'O1', '1 High St'), ('P2', 'O1', '2 High St'),
    ('P3', 'truelove', '3 Low Rd');
INSERT INTO revenues VALUES (1, 'P1', 'R1', 38078, 100, 'April'), (2, 'P1', 'R1', 38108, 100.5, 'May'),
    (3, 'P1', 'R2', 38200, 20, 'Sundry'), (4, 'P2', 'R1', 38442, 50, 'March'), (5, 'P3', 'R1', 38443, 70, NULL);
INSERT INTO chattel (id, property_code, description, purchase_value, included_yn) VALUES
    (1, 'P1', 'Oven', 1200.25, -1), (2, 'P1', 'Fridge', 800, -1), (3, 'P3', 'Rug', NULL, 0);
CREATE TABLE [t 4] ([col 2] INTEGER, [3] TEXT);
INSERT INTO [t 4] VALUES (5, 'five'), (6, 'six');
)sql";

class CachedStatements : public ::testing::Test {
protected:
    void SetUp() override {
        createDatabase(path_, hostSchema() + kRows);
        {
            ScopedEnvironment off("BRACKWELL_STATEMENT_CACHE", "0");
            uncached_ = DBEngine().OpenDatabase(path_);
        }
        ScopedEnvironment on("BRACKWELL_STATEMENT_CACHE", std::nullopt);
        cached_ = DBEngine().OpenDatabase(path_);
    }

    // Runs the query once on each engine; both must answer alike. Returns the answer.
    std::string expectAlike(const std::string& sql) {
        SCOPED_TRACE(sql);
        const std::string expected = queryAnswer(*uncached_, sql);
        EXPECT_EQ(queryAnswer(*cached_, sql), expected);
        return expected;
    }

    // Runs SQL on the file through a connection of its own, as the host writing it.
    // A writer with its own connection meets the same file locks as another process would.
    void changeFromAnotherConnection(const std::string& sql) const {
        try {
            changeDatabase(path_, sql);
        } catch (const Error& e) {
            ADD_FAILURE() << sql << ": " << e.description();
        }
    }

    TempDir dir_;
    std::string path_ = dir_.file("property.sqlite");
    DatabasePtr uncached_;
    DatabasePtr cached_;
};

TEST_F(CachedStatements, AnswerEveryQueryAsItsOwnTextDoes) {
    const std::vector<std::string> queries = {
        // One shape, values that differ only inside the quotes, doubled apostrophes among them.
        "select name, street1 from owner where code = 'O1'",
        "select name, street1 from owner where code = 'O''Brien'",
        "select name, street1 from owner where code = 'truelove'",
        "select name, street1 from owner where code = 'O1'' or ''x''=''x'",
        "select name, street1 from owner where code = 'nobody'",
        // Values that are keywords, names holding numbers, dates against text.
        "select code from owner where name = 'select' or street1 = 'order by'",
        "select [col 2], [3] from [t 4] where [col 2] = 5",
        "select sum(Amount) as s from revenues where [date] >= #04/01/2004#and [date] <= #03/31/2005#and "
        "[Property Code] = 'P1'",
        "select sum(amount) as revenue from Revenues inner join property on revenues.[property code] = "
        "property.code where property.ownercode = 'O1'and [date] >= #04/01/2004# and [revenue group] in ('sdfjh','R1')",
        // Values naming result columns, numbers naming columns to order or group by.
        "select 'a', 1, #04/01/2004#, code from owner where code = 'O1'",
        "select 'a' as x, 2 as y from owner where code = 'O1'",
        "select code, ownercode from property order by 2 desc, 1",
        "select ownercode, count(*) as n from property group by 1 order by 1",
        "select code from property where ownercode in (select code from owner order by 1 limit 1) and code <> 'P2'",
        // Field types from declarations, from aggregates, from first values.
        "select max([date]) as last, max(description) as d, min(id) as low from revenues where amount > 50",
        "select count(*) as n, avg(amount) as mean from revenues where amount > 1e1 and amount < 100.5",
        "select * from chattel where property_code = 'P1' and purchase_value > -1",
        "select case when id = 1 then null when id = 2 then 'x' else amount end as x from revenues order by id",
        "select description from revenues where description like 'M%' escape '\\' order by id",
        "select * from options limit 1 offset 0",
        "select x'00ff' as b from options",
        // Failures: at preparation, while running, refused, more than one statement.
        "select nosuch from owner where code = 'O1'",
        "select * form owner where code = 'O1'",
        "select abs(-9223372036854775807 - 1) from owner where code = 'O1'",
        "select code from owner where code = 'O1'; select 1",
        "select code from owner where code = 'O1' ; -- trailing\n",
        "delete from owner where code = 'O1'",
        "update owner set name = 'x' where code = 'O1'",
        "attach database '" + dir_.file("other.sqlite") + "' as other",
        "pragma query_only = 0",
        "begin",
        "select code from owner where code = 'O'Brien'",
        "select code from owner where code = ?",
        "select code from owner where code = 'O1' -- the owner's\n",
        std::string("select code from owner where code = 'O\0' or code = 'O1'", 55),
        "",
        "explain select code from owner where code = 'O1'",
        "explain query plan select code from owner where code = 'O1'",
    };
    // Twice over: the cached engine meets each shape anew, then from the cache.
    for (int round = 0; round < 2; ++round)
        for (const std::string& sql : queries) expectAlike(sql);
}

TEST_F(CachedStatements, AnswerAsBeforeAfterAnotherWriterChangesTheFile) {
    const std::string chattels = "select description from chattel where property_code = 'P1'";
    expectAlike("select description from chattel where property_code = 'P3'");
    expectAlike("select * from owner where code = 'T2'");

    // The file is not locked between queries: another writer changes it meanwhile.
    changeFromAnotherConnection("insert into chattel (id, property_code, description) values (9, 'P1', 'Bed');");
    EXPECT_NE(expectAlike(chattels).find("Bed"), std::string::npos);

    changeFromAnotherConnection("alter table owner add column extra text default 'more';");
    EXPECT_NE(expectAlike("select * from owner where code = 'O1'").find("extra"), std::string::npos);

    changeFromAnotherConnection("drop table chattel;");
    EXPECT_NE(expectAlike(chattels).find("no such table: chattel"), std::string::npos);
    EXPECT_NE(expectAlike(chattels).find("no such table: chattel"), std::string::npos);
    changeFromAnotherConnection("create table chattel (property_code text, description integer);");
    EXPECT_EQ(expectAlike(chattels), "description:4 | empty");
}

TEST(StatementCacheOrder, KeepsTheMostRecentlyUsedShapes) {
    StatementCache cache(2);
    cache.insert("a", {});
    cache.insert("b", {});
    ASSERT_NE(cache.find("a"), nullptr);
    cache.insert("c", {});  // b is the least recently used now
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_NE(cache.find("a"), nullptr);
    EXPECT_NE(cache.find("c"), nullptr);
    cache.erase("a");
    EXPECT_EQ(cache.find("a"), nullptr);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(StatementCacheSize, ComesFromTheEnvironment) {
    const std::vector<std::pair<std::optional<std::string>, std::size_t>> cases = {
        {std::nullopt, 64}, {"", 64}, {"0", 0}, {"12", 12}, {"twelve", 64}, {"-1", 64}, {"7x", 64}};
    for (const auto& [setting, size] : cases) {
        SCOPED_TRACE(setting.value_or("(unset)"));
        ScopedEnvironment environment("BRACKWELL_STATEMENT_CACHE", setting);
        EXPECT_EQ(SqliteDatabase::statementCacheSizeSetting(), size);
    }
}

}  // namespace
}  // namespace brackwell::dao
