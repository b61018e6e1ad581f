/*
 * Checks where showMessageBox sends its text: to standard error by default, or to an installed
 * handler. Standard error is captured around each call that should write there or stay silent. The
 * installed handler outlives the call that set it, so the fixture removes it after each test.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brackwell::platform {
namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    // The handlers capture locals of the test by reference; one left installed would refer to
    // variables that are gone.
    void TearDown() override { setMessageBoxHandler(nullptr); }

    static std::string shownOnStandardError(const std::string& text, const std::string& title) {
        ::testing::internal::CaptureStderr();
        // The text comes first here, while a handler receives the title first.
        showMessageBox(text, title);
        return ::testing::internal::GetCapturedStderr();
    }
};

// On Windows the default is the system's MessageBoxW.
#ifndef _WIN32
TEST_F(MessageBoxTest, TheDefaultWritesTitleAndTextToStandardError) {
    EXPECT_EQ(shownOnStandardError("General Errors...3021 - No current record.", "Data EOF"),
              "Data EOF: General Errors...3021 - No current record.\n");
    // CR LF comes out as a plain line feed, and the blank lines at the end shrink to one line
    // ending.
    EXPECT_EQ(shownOnStandardError("line one\r\nline two\r\n\r\n", "Cache Accounts"),
              "Cache Accounts: line one\nline two\n");
    EXPECT_EQ(shownOnStandardError("no title", ""), "Brackwell: no title\n");
}
#endif

TEST_F(MessageBoxTest, AHandlerReplacesTheDefaultUntilRemoved) {
    std::vector<std::string> shown;
    MessageBoxHandler previous =
        setMessageBoxHandler([&](const std::string& title, const std::string& text) { shown.push_back(title + "|" + text); });
    EXPECT_FALSE(previous);
    EXPECT_EQ(shownOnStandardError("13 - Type mismatch", "General - YearDepn"), "");
    EXPECT_EQ(shown, (std::vector<std::string>{"General - YearDepn|13 - Type mismatch"}));
    MessageBoxHandler mine = setMessageBoxHandler(nullptr);
    EXPECT_TRUE(mine);
#ifndef _WIN32
    EXPECT_EQ(shownOnStandardError("back", "t"), "t: back\n");
#endif
}

TEST_F(MessageBoxTest, AHandlerMayReplaceItselfWhileShowing) {
    int first = 0, second = 0;
    setMessageBoxHandler([&](const std::string&, const std::string&) {
        ++first;
        // This replaces the handler that is still running, so "a" counts in first and "b" in
        // second.
        setMessageBoxHandler([&](const std::string&, const std::string&) { ++second; });
    });
    showMessageBox("a", "t");
    showMessageBox("b", "t");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace brackwell::platform
