/*
 * Runs OpenDatabaseSession against real files in the test's folder and checks what it leaves in
 * dataModule() and which message boxes it shows. Each test lays out databases, writes the settings
 * it needs, makes the call, then compares the status text, the boxes in order and the open
 * database. The fixture redirects the environment variables for the life of a test, so settings
 * have to be in place before the call. Boxes pile up in shown.boxes and the data module outlives a
 * call, so a test with several calls clears what it must not carry over.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "data/connection.h"
#include "data/dao.h"
#include "data/error_report.h"
#include "data/query_helpers.h"
#include "data_helpers_support.h"
#include "support/scoped_environment.h"
#include "settings/settings.h"

namespace brackwell {
namespace {

using testing::DataHelperTest;
using testing::readFile;
using testing::ScopedEnvironment;
using testing::ShownBox;
using testing::writeFile;

// Settings come from a per-user INI file in the test's folder: the machine-wide store's
// path lies under a plain file, so it can never be written (not even by root) and the
// registry test sends every read to the per-user store. The component's own folder is
// the test's "home" folder.
class Connection : public DataHelperTest {
protected:
    // The members below, with their environment overrides, are initialised before this body runs,
    // so the reset happens under the redirected paths.
    Connection() {
        writeFile(folder.file("blocker"), "not a folder");
        resetRegistryState();
    }
    // This body runs before the overrides are undone, because members are destroyed after it.
    ~Connection() override { resetRegistryState(); }

    // Writes the whole file from `values`, so a key left out is absent for the next call rather
    // than kept from the last one.
    void settings(const std::map<std::string, std::string>& values) {
        std::string ini = "[Settings]\n";
        for (const auto& [key, value] : values) ini += key + "=" + value + "\n";
        writeFile(userSettings_, ini);
    }
    // A sample database at `path`, returning the path.
    std::string database(const std::string& path) {
        // Existing folders are no error here, so a test can ask for the same database again after
        // removing it.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        createSampleDatabase(path);
        return path;
    }
    const std::string& status() const { return dataModule().sConnectStatus; }
    // Whether the open database answers a query.
    bool answers() {
        dao::RecordsetPtr rs;
        // An empty result counts as no answer, so this relies on the sample database holding an
        // owner O1.
        std::string sql = "select code from owner where code = 'O1'";
        CreateRecordset(rs, sql, dao::dbOpenForwardOnly, dao::dbReadOnly);
        return !DataIsEmpty(rs);
    }

    // Declaration order matters: the overrides further down take these strings as values, so the
    // strings must be initialised first.
    const std::string data = folder.file("data");
    const std::string home = folder.file("home");
    const std::string userSettings_ = folder.file("user/settings.ini");
    ScopedEnvironment machineEnv_{"BRACKWELL_MACHINE_REGISTRY", folder.file("blocker/machine.reg")};
    ScopedEnvironment userEnv_{"BRACKWELL_USER_SETTINGS", userSettings_};
    ScopedEnvironment homeEnv_{"BRACKWELL_HOME", home};
};

TEST_F(Connection, StandAlone) {
    database(data + "/property.mdb");
    settings({{"apppath", data}});
    ASSERT_TRUE(OpenDatabaseSession());
    EXPECT_EQ(dataModule().sAppPath, data);
    EXPECT_EQ(status(), "No networking enabled, using " + data + "/property.mdb");
    EXPECT_TRUE(shown.boxes.empty());
    ASSERT_NE(dataModule().objDBEngine, nullptr);
    // The workspace is compared by address: wsMain points into the engine's own workspace and is
    // not a copy of it.
    EXPECT_EQ(dataModule().wsMain, &dataModule().objDBEngine->Workspaces(0));
    EXPECT_TRUE(answers());
}

TEST_F(Connection, NetworkedAndFound) {
    // The data folder gets no property.mdb, so an answer can only come from the shared file.
    const std::string shared = database(folder.file("server/shared.db"));
    settings({{"apppath", data}, {"Networkable", "1"}, {"DatabaseLocation", shared}});
    ASSERT_TRUE(OpenDatabaseSession());
    EXPECT_EQ(status(), "Networking enabled.  Attempting to use " + shared + "\r\nDatabase file found");
    EXPECT_TRUE(shown.boxes.empty());
    EXPECT_TRUE(answers());
}

TEST_F(Connection, NetworkedAndMissingFallsBackToTheDataFolder) {
    database(data + "/property.mdb");
    // A folder that bears a database's name: existing is not enough, the location has to be a
    // file.
    std::filesystem::create_directories(folder.file("server/folder.mdb"));
    for (const std::string& configured : {folder.file("server/missing.mdb"), folder.file("server/folder.mdb")}) {
        SCOPED_TRACE(configured);
        shown.boxes.clear();
        // A Networkable of -1 turns networking on just as 1 does in the other tests.
        settings({{"apppath", data}, {"Networkable", "-1"}, {"DatabaseLocation", configured}});
        // The same notice is shown in a box and appended to the status, even though the call then
        // succeeds.
        const std::string notice =
            "Unable to access \r\n" + configured + "\r\nReverting back to \r\n" + data + "/property.mdb";
        ASSERT_TRUE(OpenDatabaseSession());
        EXPECT_EQ(shown.boxes, (std::vector<ShownBox>{{"", notice}}));
        EXPECT_EQ(status(), "Networking enabled.  Attempting to use " + configured + "\r\n" + notice);
        EXPECT_TRUE(answers());
    }
}

TEST_F(Connection, NetworkedWithoutALocationNamesTheSamePathTwiceAndFails) {
    // The folder is made but left without a database, so the open fails while the error log still
    // has a place to go.
    std::filesystem::create_directories(data);
    settings({{"apppath", data}, {"Networkable", "1"}});
    const std::string path = data + "/property.mdb";
    const std::string notice = "Unable to access \r\n" + path + "\r\nReverting back to \r\n" + path;
    EXPECT_FALSE(OpenDatabaseSession());
    // The boxes follow the order of events: the fallback notice, the error report, then the whole
    // status account.
    ASSERT_EQ(shown.boxes.size(), 3u);
    EXPECT_EQ(shown.boxes[0], (ShownBox{"", notice}));
    EXPECT_EQ(shown.boxes[1].title, "Start ADO");
    // A result of 0 from rfind limited to position 0 means the text starts with this prefix.
    EXPECT_EQ(shown.boxes[1].text.rfind("General Errors...\r\n\r\n", 0), 0u);
    EXPECT_EQ(shown.boxes[2], (ShownBox{"", "Networking enabled.  Attempting to use " + path + "\r\n" + notice}));
    EXPECT_EQ(dataModule().dbMain, nullptr);
    EXPECT_NE(readFile(errorLogPath()).find("General Errors..."), std::string::npos) << "logged in the data folder";
}

TEST_F(Connection, WithNoSettingsTheComponentsFolderHoldsTheData) {
    // No settings file is written here, so the home folder stands in for apppath.
    database(home + "/property.mdb");
    ASSERT_TRUE(OpenDatabaseSession());
    EXPECT_EQ(dataModule().sAppPath, home);
    EXPECT_EQ(status(), "No networking enabled, using " + home + "/property.mdb");
    EXPECT_TRUE(shown.boxes.empty());
}

TEST_F(Connection, ANetworkableThatIsNoSixteenBitNumberFailsBeforeTheAccountIsRebuilt) {
    struct BadCase {
        const char* networkable;
        std::string report;
    };
    // The first value fails as text, the second as a number above 32767, the signed 16-bit limit.
    const BadCase cases[] = {
        {"yes", "13 - Type mismatch: \"yes\" is not a number"},
        {"40000", "6 - Overflow"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.networkable);
        // The first call of a fresh module: the account box shows nothing.
        resetDataModule();
        shown.boxes.clear();
        settings({{"apppath", data}, {"Networkable", c.networkable}});
        EXPECT_FALSE(OpenDatabaseSession());
        ASSERT_EQ(shown.boxes.size(), 2u);
        EXPECT_EQ(shown.boxes[0], (ShownBox{"Start ADO", "General Errors...\r\n\r\n" + c.report + "\r\n\r\n"}));
        EXPECT_EQ(shown.boxes[1], (ShownBox{"", ""}));

        // After a successful call: the box shows that call's account.
        database(data + "/property.mdb");
        settings({{"apppath", data}});
        ASSERT_TRUE(OpenDatabaseSession());
        // This copy keeps the database alive, so an equal pointer later means the same object and
        // not a reused address.
        const dao::DatabasePtr opened = dataModule().dbMain;
        shown.boxes.clear();
        settings({{"apppath", data}, {"Networkable", c.networkable}});
        EXPECT_FALSE(OpenDatabaseSession());
        ASSERT_EQ(shown.boxes.size(), 2u);
        // The failed call stops before it starts its own account, so the text of the good call is
        // still there.
        EXPECT_EQ(shown.boxes[1], (ShownBox{"", "No networking enabled, using " + data + "/property.mdb"}));
        EXPECT_EQ(dataModule().dbMain, opened) << "a failure leaves the open database as it was";
        // Leaves the data folder without a database for the next case.
        std::filesystem::remove(data + "/property.mdb");
    }
}

TEST_F(Connection, EachSuccessReplacesTheDatabaseAndKeepsTheEngine) {
    database(data + "/property.mdb");
    settings({{"apppath", data}});
    ASSERT_TRUE(OpenDatabaseSession());
    const dao::DatabasePtr first = dataModule().dbMain;
    const dao::DBEngine* engine = dataModule().objDBEngine.get();
    ASSERT_TRUE(OpenDatabaseSession());
    // `first` still holds the earlier database, so the new one cannot have taken over its address.
    EXPECT_NE(dataModule().dbMain, first);
    EXPECT_EQ(dataModule().objDBEngine.get(), engine);

    // A failed open (the file gone) keeps the last database.
    const dao::DatabasePtr second = dataModule().dbMain;
    std::filesystem::remove(data + "/property.mdb");
    EXPECT_FALSE(OpenDatabaseSession());
    EXPECT_EQ(dataModule().dbMain, second);
    // Removing the file's name does not disturb the database already open.
    EXPECT_TRUE(answers());
}

TEST_F(Connection, AnAppPathOfVbNullStringIsTheRoot) {
    // The fallback would open such a file, and the failure this test waits for would not come.
    if (std::filesystem::exists("/property.mdb")) GTEST_SKIP() << "/property.mdb exists on this machine";
    const std::string configured = folder.file("server/missing.mdb");
    settings({{"apppath", "vbNullString"}, {"Networkable", "1"}, {"DatabaseLocation", configured}});
    // The report of the failed open would log at the root: stop at its box instead.
    struct Stopped {};
    // The exception passes out through OpenDatabaseSession, which also ends the call before the
    // account's box.
    shown.onShow = [](const ShownBox& box) {
        if (box.title == "Start ADO") throw Stopped{};
    };
    EXPECT_THROW(OpenDatabaseSession(), Stopped);
    const std::string notice = "Unable to access \r\n" + configured + "\r\nReverting back to \r\n/property.mdb";
    // The box that threw has been recorded too, which makes two.
    ASSERT_EQ(shown.boxes.size(), 2u);
    EXPECT_EQ(shown.boxes[0], (ShownBox{"", notice}));
    EXPECT_EQ(dataModule().sAppPath, "");
    EXPECT_EQ(status(), "Networking enabled.  Attempting to use " + configured + "\r\n" + notice);
    EXPECT_EQ(errorLogPath().rfind("/err", 0), 0u);
    EXPECT_EQ(dataModule().dbMain, nullptr);
}

}  // namespace
}  // namespace brackwell
