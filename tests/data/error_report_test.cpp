/*
 * Checks how a pending error becomes a message box and an entry in the monthly log. ReportError
 * builds one message, shows it and logs it; WriteErrorLog puts a time stamp before the text and
 * appends it to the file that errorLogPath names from the data folder and the date. The tests
 * freeze the clock, so that file names and stamps can be compared as literal text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/error.h"
#include "core/ole_date.h"
#include "data/connection.h"
#include "data/dao.h"
#include "data/error_report.h"
#include "data_helpers_support.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/locale.h"

namespace brackwell {
namespace {

using testing::DataHelperTest;
using testing::readFile;
using testing::ShownBox;
using testing::writeFile;

class ErrorReport : public DataHelperTest {
protected:
    // The clock is installed before any test body runs, and every test starts at 15 March 2024,
    // 09:05:07. The base destructor takes the clock out again, so this class needs no teardown.
    ErrorReport() {
        platform::setClock(clock_);
        at(2024, 3, 15, 9, 5, 7);
    }

    // Changes the time inside the clock already installed, so a test can move on to another month
    // without calling setClock again.
    void at(int year, unsigned month, unsigned day, int hour, int minute, int second) {
        clock_->set(ole::fromCivil(std::chrono::year{year} / month / day, hour, minute, second));
    }
    // Takes the name literally instead of going through errorLogPath, so a wrongly built file name
    // shows up as missing text.
    std::string logFile(const std::string& name) const { return readFile(folder.file(name)); }

    std::shared_ptr<platform::FixedClock> clock_ = std::make_shared<platform::FixedClock>(0);
};

TEST_F(ErrorReport, ShowsTheBoxAndLogsAFiveLineEntry) {
    ReportError("Data EOF", Error(dao::errors::kNoCurrentRecord, dao::kEngineSource, "No current record."));
    // The message has two line ends after the heading and two after the error text. The log adds
    // one more, which makes the five lines of the entry.
    const std::string message = "General Errors...\r\n\r\n3021 - No current record.\r\n\r\n";
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0], (ShownBox{"Data EOF", message}));
    EXPECT_EQ(errorLogPath(), folder.file("errMar24.log"));
    EXPECT_EQ(logFile("errMar24.log"), "15/03/24 09:05:07 " + message + "\r\n");
}

TEST_F(ErrorReport, WhatTheMessageHolds) {
    struct MessageCase {
        const char* why;
        Error pending;
        std::string message;
    };
    // Error number 0 and the foreign engine's exact source both give an empty message. A source
    // that differs only in case is treated as any other error.
    const MessageCase cases[] = {
        {"no pending error", Error(0, "", ""), ""},
        {"the foreign engine's errors show nothing", Error(3078, kForeignEngineSource, "Cannot find table"), ""},
        {"the source is compared case-sensitively", Error(3078, "microsoft JET Database Engine", "Cannot find table"),
         "General Errors...\r\n\r\n3078 - Cannot find table\r\n\r\n"},
        {"our data engine's errors show their text", Error(3343, dao::kEngineSource, "Unrecognized database format"),
         "General Errors...\r\n\r\n3343 - Unrecognized database format\r\n\r\n"},
        {"a negative number keeps its sign", Error(-2147217900, "Provider", "Syntax error"),
         "General Errors...\r\n\r\n-2147217900 - Syntax error\r\n\r\n"},
    };
    // All cases write to the same month's file, so the expected log grows with each one. An empty
    // message still shows a box and logs a line of stamp and blank.
    std::string expectedLog;
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The recorder keeps earlier boxes, so without this the count of one would fail from the
        // second case on.
        shown.boxes.clear();
        ReportError("Data Close", c.pending);
        ASSERT_EQ(shown.boxes.size(), 1u);
        EXPECT_EQ(shown.boxes[0], (ShownBox{"Data Close", c.message}));
        expectedLog += "15/03/24 09:05:07 " + c.message + "\r\n";
    }
    EXPECT_EQ(logFile("errMar24.log"), expectedLog);
}

TEST_F(ErrorReport, EachMonthHasItsOwnFile) {
    WriteErrorLog("first");
    // The last second of March and the first of April are one second apart but must land in
    // different files. The 2005 entry shows that the year keeps its leading zero, as in
    // errJan05.log.
    at(2024, 3, 31, 23, 59, 59);
    WriteErrorLog("second");
    at(2024, 4, 1, 0, 0, 0);
    WriteErrorLog("third");
    at(2005, 1, 2, 3, 4, 5);
    WriteErrorLog("fourth");
    EXPECT_EQ(logFile("errMar24.log"), "15/03/24 09:05:07 first\r\n31/03/24 23:59:59 second\r\n");
    EXPECT_EQ(logFile("errApr24.log"), "01/04/24 00:00:00 third\r\n");
    EXPECT_EQ(logFile("errJan05.log"), "02/01/05 03:04:05 fourth\r\n");
}

TEST_F(ErrorReport, AppendsToWhatTheFileHeld) {
    writeFile(folder.file("errMar24.log"), "earlier\r\n");
    WriteErrorLog("later");
    EXPECT_EQ(logFile("errMar24.log"), "earlier\r\n15/03/24 09:05:07 later\r\n");
}

TEST_F(ErrorReport, FollowsTheLocalesSeparatorsAndMonthNames) {
    platform::Locale german;
    german.dateSeparator = ".";
    german.timeSeparator = ".";
    // Months count from zero, so index 2 is March. The name is UTF-8 and goes into the file name
    // unchanged.
    german.abbreviatedMonths[2] = "M\xc3\xa4r";
    platform::setLocale(german);
    WriteErrorLog("x");
    EXPECT_EQ(logFile("errM\xc3\xa4r24.log"), "15.03.24 09.05.07 x\r\n");

    platform::Locale nameless;
    nameless.abbreviatedMonths[2].clear();
    platform::setLocale(nameless);
    EXPECT_EQ(errorLogPath(), folder.file("errMar24.log")) << "English where the locale has no name";
}

TEST_F(ErrorReport, WithNoDataFolderTheLogIsAtTheRoot) {
    // Only the path is computed here; nothing is written, so the test leaves the real root folder
    // alone.
    dataModule().sAppPath.clear();
    EXPECT_EQ(errorLogPath(), std::string(1, platform::kPathSeparator) + "errMar24.log");
}

TEST_F(ErrorReport, AnUnwritableFolderLosesTheEntrySilently) {
    writeFile(folder.file("plain"), "a file, not a folder");
    // A plain file used as a folder makes the log impossible to create whatever rights the user
    // has, which a read-only folder would not ensure.
    dataModule().sAppPath = folder.file("plain");
    EXPECT_NO_THROW(ReportError("Start ADO", Error(3024, dao::kEngineSource, "Could not find file")));
    EXPECT_EQ(shown.boxes.size(), 1u) << "the box is still shown";
    EXPECT_FALSE(std::filesystem::exists(folder.file("plain") + "/errMar24.log"));
    EXPECT_EQ(readFile(folder.file("plain")), "a file, not a folder");
}

}  // namespace
}  // namespace brackwell
