// The error log on Windows: text in the system's ANSI code page, as the host's other tools
// read it.

#include <gtest/gtest.h>

#include <windows.h>

#include "data/error_report.h"
#include "data/data_helpers_support.h"
#include "platform/clock.h"

namespace brackwell {
namespace {

using ErrorLogOnWindows = testing::DataHelperTest;

TEST_F(ErrorLogOnWindows, WritesTheEntryInTheAnsiCodePage) {
    ASSERT_EQ(::GetACP(), 1252u) << "the expected bytes are Windows-1252";
    platform::setClock(std::make_shared<platform::FixedClock>(45000.5));  // 15 March 2023, noon
    WriteErrorLog("K\xc3\xb6ln \xe2\x82\xac");
    EXPECT_EQ(logText(), "15/03/23 12:00:00 K\xf6ln \x80\r\n");
}

}  // namespace
}  // namespace brackwell
