// settings get and set on the command line, in a temporary pair of stores.

#include <gtest/gtest.h>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

TEST(SettingsCommand, SetWritesThePerUserStoreAndGetReadsItBack) {
    CliSandbox sandbox;

    CommandResult set = sandbox.run({"settings", "set", "Configure", "ReportLogo", "/srv/logo with blanks.bmp"});
    ASSERT_EQ(set.exitStatus, 0) << describe(set);
    EXPECT_EQ(set.err, "");
    EXPECT_NE(readFile(sandbox.userStore()).find("ReportLogo"), std::string::npos);

    CommandResult get = sandbox.run({"settings", "get", "Configure", "ReportLogo"});
    ASSERT_EQ(get.exitStatus, 0) << describe(get);
    EXPECT_EQ(get.out, "/srv/logo with blanks.bmp\n");
}

TEST(SettingsCommand, GetReadsTheMachineWideStoreWhenItCanBeWritten) {
    CliSandbox sandbox;
    sandbox.useWritableMachineStore();
    writeFile(sandbox.machineStore(),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\r\n"
              "\"Networkable\"=dword:00000001\r\n");
    sandbox.writeUserSettings("[Settings]\nNetworkable=0\napppath=/from/the/user/store\n");
    CommandResult networkable = sandbox.run({"settings", "get", "Settings", "Networkable"});
    ASSERT_EQ(networkable.exitStatus, 0) << describe(networkable);
    EXPECT_EQ(networkable.out, "1\n");

    // The machine-wide store answers, so a per-user value is not seen; set says so.
    CommandResult set = sandbox.run({"settings", "set", "Settings", "apppath", "/elsewhere"});
    ASSERT_EQ(set.exitStatus, 0) << describe(set);
    EXPECT_NE(set.err.find("the machine-wide store"), std::string::npos) << describe(set);
}

TEST(SettingsCommand, GetOfAMissingSettingPrintsNothingAndSaysSo) {
    CliSandbox sandbox;
    CommandResult get = sandbox.run({"settings", "get", "Settings", "apppath"});
    EXPECT_EQ(get.exitStatus, 0) << describe(get);
    EXPECT_EQ(get.out, "");
    EXPECT_NE(get.err.find("Settings/apppath is not set"), std::string::npos) << describe(get);
}

TEST(SettingsCommand, WrongNumberOfArgumentsIsAUsageError) {
    CliSandbox sandbox;
    CommandResult noValue = sandbox.run({"settings", "set", "Settings", "apppath"});
    EXPECT_EQ(noValue.exitStatus, 2) << describe(noValue);
    EXPECT_NE(noValue.err.find("needs a VALUE"), std::string::npos) << describe(noValue);
    CommandResult extra = sandbox.run({"settings", "get", "Settings", "apppath", "x"});
    EXPECT_EQ(extra.exitStatus, 2) << describe(extra);
    CommandResult action = sandbox.run({"settings", "delete", "Settings", "apppath"});
    EXPECT_EQ(action.exitStatus, 2) << describe(action);
    CommandResult lineBreak = sandbox.run({"settings", "set", "Settings", "apppath", "/srv\n[Configure]"});
    EXPECT_EQ(lineBreak.exitStatus, 2) << describe(lineBreak);
    EXPECT_NE(lineBreak.err.find("a value cannot hold a line break"), std::string::npos) << describe(lineBreak);
    EXPECT_FALSE(std::filesystem::exists(sandbox.userStore()));
}

}  // namespace
}  // namespace brackwell::testing
