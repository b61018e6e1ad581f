#include <gtest/gtest.h>

#include "accounting/year_end_option.h"
#include "data/query_helpers.h"
#include "host_database.h"

namespace brackwell::testing {
namespace {

class YearEndOption : public HostDatabaseTest {
protected:
    // Opens "select * from options" over a database holding the script's rows.
    void openOptions(const std::string& script) {
        rsOptions.reset();  // it holds the database, which Windows does not let be replaced
        openDatabase(script);
        std::string sSQL = "select * from options";
        CreateRecordset(rsOptions, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
        ASSERT_TRUE(rsOptions);
    }
    std::int32_t failureOf(const YearEndMonthReader& read) {
        try {
            read();
        } catch (const Error& e) {
            return e.number();
        }
        return 0;
    }
    dao::RecordsetPtr rsOptions;
};

TEST_F(YearEndOption, ReadsTheCurrentRowAfreshEachTime) {
    YearEndMonthReader read = yearEndMonthOf(rsOptions);
    EXPECT_EQ(failureOf(read), 91);  // nothing opened yet

    openOptions("INSERT INTO options VALUES (3);");
    EXPECT_EQ(read(), std::optional<double>(3));
    EXPECT_EQ(read(), std::optional<double>(3));

    openOptions("INSERT INTO options VALUES (NULL);");
    EXPECT_EQ(read(), std::nullopt);

    openOptions("");
    EXPECT_EQ(failureOf(read), 3021);

    openOptions("INSERT INTO options VALUES (12);");
    rsOptions->MoveNext();
    EXPECT_EQ(failureOf(read), 3021);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace brackwell::testing
