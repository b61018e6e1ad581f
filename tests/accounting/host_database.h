#pragma once
// A test over a host database built from SQL, opened as the data module's database, with
// the message boxes shown meanwhile captured. The test's temporary folder is the data
// folder, so an error report logs there.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/error_report.h"
#include "data/sqlite_script.h"
#include "support/message_boxes.h"
#include "support/statement_harness.h"
#include "support/temp_dir.h"

namespace brackwell::testing {

// Keeps the text of every query on its way to the real database.
class RecordingDatabase : public dao::Database {
public:
    explicit RecordingDatabase(dao::DatabasePtr inner) : inner_(std::move(inner)) {}
    std::string Name() const override { return inner_->Name(); }
    dao::RecordsetPtr OpenRecordset(const std::string& sql, std::int16_t type, std::int16_t lockEdit) override {
        queries.push_back(sql);
        return inner_->OpenRecordset(sql, type, lockEdit);
    }
    std::vector<std::string> queries;

private:
    dao::DatabasePtr inner_;
};

class HostDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetDataModule();
        dataModule().sAppPath = dir.path().string();
    }
    void TearDown() override { resetDataModule(); }

    // Writes a database of the host schema and the script, and opens it as dbMain.
    void openDatabase(const std::string& script, const std::string& name = "property.mdb") {
        std::string path = dir.file(name);
        dataModule().dbMain.reset();  // Windows replaces no file that is open
        dao::createDatabase(path, dao::hostSchema() + script);
        dataModule().dbMain = dao::DBEngine().OpenDatabase(path);
    }

    // Leaves no database open; the data folder stays the test's own.
    void closeDatabase() { dataModule().dbMain = nullptr; }

    // This month's error log in the test's folder, empty when there is none.
    std::string errorLog() const {
        return readFile((dir.path() / std::filesystem::path(errorLogPath()).filename()).string());
    }

    // From here on the open database records the queries that reach it.
    RecordingDatabase& recordQueries() {
        auto recording = std::make_shared<RecordingDatabase>(dataModule().dbMain);
        dataModule().dbMain = recording;
        return *recording;
    }

    TempDir dir;
    BoxRecorder recorder;
    std::vector<ShownBox>& boxes = recorder.boxes;
};

}  // namespace brackwell::testing
