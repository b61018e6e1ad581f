// brackwell demo: the sample database it writes (read back through the data engine) and
// the statement it prints and previews.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_process.h"
#include "core/ole_date.h"
#include "data/dao.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

// The demo command runs once for the whole suite, and the tests share its folder and its result. A
// test that needs other conditions works in a folder of its own, so that the sample stays as the
// first run wrote it.
class Demo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sandbox_ = new CliSandbox();
        result_ = new CommandResult(sandbox_->run({"demo", sandbox_->file("demo")}));
    }
    static void TearDownTestSuite() {
        delete result_;
        delete sandbox_;
    }

    // A fatal failure here keeps the test body from running, so the queries never meet a missing
    // database and the command's own output explains why.
    void SetUp() override {
        ASSERT_EQ(result_->exitStatus, 0) << describe(*result_);
        database_ = engine_.OpenDatabase(sandbox_->file("demo/property.mdb"));
    }

    // The first column of the first row of a query.
    Variant scalar(const std::string& sql) { return database_->OpenRecordset(sql)->Fields().Item(0).Value(); }
    // Suits queries that return a row, as a count does even over an empty table; the first row is
    // read without a test for the end.
    long count(const std::string& sql) { return scalar(sql).toLong(); }

    static CliSandbox* sandbox_;
    static CommandResult* result_;
    dao::DBEngine engine_;
    dao::DatabasePtr database_;
};

// Null until SetUpTestSuite fills them, before the first test of the suite.
CliSandbox* Demo::sandbox_ = nullptr;
CommandResult* Demo::result_ = nullptr;

TEST_F(Demo, SampleHasOwnersWithAndWithoutPostalAddressesAndTheirProperties) {
    EXPECT_GE(count("select count(*) from owner"), 4);
    EXPECT_GE(count("select count(*) from property"), 12);
    EXPECT_GE(count("select count(*) from owner where postal1 is not null and postal1 <> ''"), 1);
    EXPECT_GE(count("select count(*) from owner where postal1 is null or postal1 = ''"), 1);
    // This check and the next one work as a pair: no property names an unknown owner, and no owner
    // is without a property.
    EXPECT_EQ(count("select count(*) from property where ownercode not in (select code from owner)"), 0);
    EXPECT_EQ(count("select count(*) from owner where code not in (select ownercode from property)"), 0);
    EXPECT_EQ(scalar("select YearEndMonth from options").toLong(), 3);
}

// In these queries type 1 is the kind of account that revenues post to and type 2 the kind that
// expenses post to. Each combination of flags needs at least one account, or the sample would
// leave a branch of the statement without data.
TEST_F(Demo, SampleAccountsCoverEveryFlagTheStatementReads) {
    EXPECT_GE(count("select count(*) from glcodes"), 20);
    EXPECT_GE(count("select count(*) from glcodes where type = 1 and taxable_yn = 0 and exclude_pl = 0"), 1);
    EXPECT_GE(count("select count(*) from glcodes where type = 2 and taxable_yn = 0 and exclude_pl = 0"), 1);
    EXPECT_GE(count("select count(*) from glcodes where type = 1 and exclude_pl <> 0"), 1);
    EXPECT_GE(count("select count(*) from glcodes where type = 2 and exclude_pl <> 0"), 1);
    EXPECT_GE(count("select count(*) from glcodes where type = 1 and exclude_disburse <> 0 and exclude_pl = 0"), 1);
    // Every posting names an account of its kind.
    EXPECT_EQ(
        count(
            "select count(*) from revenues where [revenue group] not in (select gl_code from glcodes where type = 1)"),
        0);
    EXPECT_EQ(
        count(
            "select count(*) from expenses where [expense group] not in (select gl_code from glcodes where type = 2)"),
        0);
}

TEST_F(Demo, SampleHoldsTwoFinancialYearsOfMonthlyRentExpensesAndFees) {
    // Year-end month 3 makes the two years run from 1 April 2024 to 31 March 2026, which is 24
    // months.
    const double from = ole::fromCivil(2024, 4, 1);
    const double to = ole::fromCivil(2026, 3, 31);
    EXPECT_GE(scalar("select min([date]) from revenues").toDouble(), from);
    EXPECT_LE(scalar("select max([date]) from expenses").toDouble(), to);
    // Rent in each of the 24 months for every property but the one left empty for a month.
    EXPECT_EQ(count("select count(*) from revenues where [revenue group] in ('100', '105')"), 13 * 24 - 1);
    // At least 13 * 24 = 312 expenses, a lower bound, since a property may have several in a
    // month. The disbursements below are an exact count, 5 * 24 = 120.
    EXPECT_GE(count("select count(*) from expenses"), 13 * 24);
    EXPECT_EQ(count("select count(*) from disbursement"), 5 * 24);
    EXPECT_GT(scalar("select sum(fees) from disbursement").toDouble(), 0);
}

TEST_F(Demo, SampleChattelsUseBothMethodsAndOneIsSoldInTheLatestYear) {
    EXPECT_GE(count("select count(*) from chattel where depn_method = 'SL'"), 1);
    EXPECT_GE(count("select count(*) from chattel where depn_method = 'DV'"), 1);
    EXPECT_GE(count("select count(*) from chattel where included_yn <> 0"), 1);
    // Dates are compared as day numbers: 1 April 2025 goes into the query as 45748.000000. Both
    // comparisons are strict, so a sale on the first or last day of the year would not be counted.
    EXPECT_EQ(count("select count(*) from chattel where sold_yn <> 0 and sale_date > " +
                    std::to_string(ole::fromCivil(2025, 4, 1)) + " and sale_date < " +
                    std::to_string(ole::fromCivil(2026, 3, 31))),
              1);
    // A held property's depreciation columns all hold values, as the statement needs.
    EXPECT_EQ(count("select count(*) from property where [When Acquired] is null or depn_rate is null or "
                    "depn_method is null or depn_value is null or [sale value] is null"),
              0);
}

// The databases are compared byte for byte, so nothing that depends on the moment of the run or on
// the folder's name may be written into the file. A random choice in the sample would need a fixed
// seed.
TEST_F(Demo, SampleIsTheSameEveryTime) {
    CommandResult again = sandbox_->run({"demo", sandbox_->file("again")});
    ASSERT_EQ(again.exitStatus, 0) << describe(again);
    EXPECT_EQ(readFile(sandbox_->file("again/property.mdb")), readFile(sandbox_->file("demo/property.mdb")));
}

// The host's own database in the demo's folder is never replaced; the demo's own may be.
TEST_F(Demo, RefusesAFolderThatHoldsAnotherDatabaseAndRewritesItsOwn) {
    // A database built from the host schema and the test script, under the same file name that the
    // demo uses, so the name alone cannot tell the two apart.
    const std::string host = sandbox_->writeDatabase("host");
    const std::string before = readFile(host + "/property.mdb");
    CommandResult refused = sandbox_->run({"demo", host});
    EXPECT_EQ(refused.exitStatus, 2) << describe(refused);
    EXPECT_NE(refused.err.find(host + " already holds a database (property.mdb) that is not the sample; choose an "
                               "empty folder"),
              std::string::npos)
        << describe(refused);
    // Refusing is not enough: the bytes must be unchanged, no statement may appear, and no working
    // file may be left behind.
    EXPECT_EQ(readFile(host + "/property.mdb"), before);
    EXPECT_FALSE(fs::exists(host + "/statement.pdf"));
    // rfind with position 0 matches at the start of the name alone, so this finds leftovers whose
    // names begin with .brackwell-demo, whatever follows.
    for (const auto& entry : fs::directory_iterator(host))
        EXPECT_EQ(entry.path().filename().string().rfind(".brackwell-demo", 0), std::string::npos) << entry.path();

    // The same command over the folder of the first run must succeed, which shows that the refusal
    // depends on what the database is, not on its being there.
    CommandResult again = sandbox_->run({"demo", sandbox_->file("demo")});
    EXPECT_EQ(again.exitStatus, 0) << describe(again);
}

TEST_F(Demo, SaysWhenTheFolderCannotBeCreatedWithoutDoublingItsName) {
    // A plain file already has the name, so a folder cannot be made there whatever rights the user
    // has.
    writeFile(sandbox_->file("plain-file"), "");
    CommandResult result = sandbox_->run({"demo", sandbox_->file("plain-file")});
    EXPECT_EQ(result.exitStatus, 2) << describe(result);
    EXPECT_NE(result.err.find("brackwell demo: cannot create the folder"), std::string::npos) << describe(result);
}

TEST_F(Demo, PrintsTheLatestFullYearForEveryPropertyAndPreviewsIt) {
    std::string pdf = pdfText(sandbox_->file("demo/statement.pdf"));
    EXPECT_NE(pdf.find("Transactions From 1 April 2025 to 31 March 2026"), std::string::npos) << pdf;
    // Each code is sought in the PDF's text and in standard output, since the command both writes
    // the statement and shows a preview of it.
    for (const char* code : {"HW01", "MK02", "OB02", "TH04", "NG02"}) {
        EXPECT_NE(pdf.find(code), std::string::npos) << code;
        EXPECT_NE(result_->out.find(code), std::string::npos) << code;
    }
    EXPECT_NE(pdf.find("Management Fees"), std::string::npos);
    EXPECT_NE(pdf.find("Depreciation"), std::string::npos);
    // The note of the file written goes to standard error, apart from the preview on standard
    // output.
    EXPECT_NE(result_->err.find("wrote " + sandbox_->file("demo/statement.pdf")), std::string::npos)
        << describe(*result_);
}

}  // namespace
}  // namespace brackwell::testing
