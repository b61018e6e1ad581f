#pragma once
// Shared pieces of the data helpers' tests: message boxes captured instead of shown, a
// fresh data-module state whose data folder is a temporary one, and the sample database.

#include <gtest/gtest.h>

#include <string>

#include "support/message_boxes.h"
#include "support/temp_dir.h"

namespace brackwell::testing {

// A fresh data-module state with the data folder (and so the error log) in a temporary
// folder, boxes captured, and the clock and locale put back afterwards.
class DataHelperTest : public ::testing::Test {
protected:
    DataHelperTest();
    ~DataHelperTest() override;

    // Writes the sample database (host schema + tests/fixtures/data/sample.sql) to `path`.
    static void createSampleDatabase(const std::string& path);
    // Creates the sample database in the data folder and makes it the open database.
    void openSampleDatabase();
    // The text of this month's error log, empty when there is none.
    std::string logText() const;

    TempDir folder;
    BoxRecorder shown;
};

}  // namespace brackwell::testing
