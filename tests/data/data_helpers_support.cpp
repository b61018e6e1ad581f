/*
 * Gives each data test a known global state: the constructor resets the data module before
 * pointing it at the temporary folder, and the destructor undoes what a test set globally.
 */
#include "data_helpers_support.h"

#include "data/connection.h"
#include "data/dao.h"
#include "data/error_report.h"
#include "data/sqlite_script.h"
#include "platform/clock.h"
#include "platform/locale.h"

namespace brackwell::testing {

DataHelperTest::DataHelperTest() {
    resetDataModule();
    dataModule().sAppPath = folder.path().string();
}

DataHelperTest::~DataHelperTest() {
    resetDataModule();
    platform::setClock(nullptr);
    platform::setLocale(std::nullopt);
}

void DataHelperTest::createSampleDatabase(const std::string& path) {
    dao::createDatabase(path, dao::hostSchema() + readFile(BRACKWELL_TEST_FIXTURES "/data/sample.sql"));
}

void DataHelperTest::openSampleDatabase() {
    std::string path = folder.file("sample.db");
    createSampleDatabase(path);
    // LookupValue takes no connection and relies on the database stored here, so a test that skips
    // this call gets its failure path.
    dataModule().dbMain = dao::DBEngine().OpenDatabase(path);
}

std::string DataHelperTest::logText() const { return readFile(errorLogPath()); }

}  // namespace brackwell::testing
