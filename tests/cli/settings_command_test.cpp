// settings get and set on the command line, in a temporary pair of stores: which store
// each uses, what it says about it, and that a write keeps the rest of the file.

#include <gtest/gtest.h>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

const std::string kMachineStoreHeader =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\r\n";

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

struct StoreCase {
    std::string name;
    bool machineWritable;            // whether the machine-wide store can be written, and so answers
    std::vector<std::string> flags;  // --machine, --user or neither
    bool machineWritten;             // whether the machine-wide store takes the value (else the per-user one)
    bool seen;                       // whether the component then reads the value
    friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsStores : public ::testing::TestWithParam<StoreCase> {};

// set writes the store the component reads unless told otherwise, and says which; get
// reads the same store back and says which answered.
TEST_P(SettingsStores, SetAndGetUseTheStoreTheComponentReadsUnlessOneIsNamed) {
    const StoreCase& c = GetParam();
    CliSandbox sandbox;
    if (c.machineWritable) {
        sandbox.useWritableMachineStore();
        writeFile(sandbox.machineStore(), kMachineStoreHeader);
    }
    auto withFlags = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, c.flags.begin(), c.flags.end());
        return arguments;
    };
    const std::string written = c.machineWritten ? sandbox.machineStore() : sandbox.userStore();
    const std::string storeName = std::string(c.machineWritten ? "the machine-wide store " : "the per-user store ") +
                                  written;

    CommandResult set = sandbox.run(withFlags({"settings", "set", "Configure", "ReportLogo", "/srv/logo with blanks.bmp"}));
    ASSERT_EQ(set.exitStatus, 0) << describe(set);
    EXPECT_TRUE(contains(set.err, "stored Configure/ReportLogo in " + storeName)) << describe(set);
    EXPECT_EQ(contains(set.err, "which the component reads"), c.seen) << describe(set);
    EXPECT_EQ(contains(set.err, "the component does not see it"), !c.seen) << describe(set);
    EXPECT_TRUE(contains(readFile(written), "/srv/logo with blanks.bmp"));
    const std::string other = c.machineWritten ? sandbox.userStore() : sandbox.machineStore();
    EXPECT_FALSE(std::filesystem::exists(other) && contains(readFile(other), "logo")) << other;

    CommandResult get = sandbox.run(withFlags({"settings", "get", "Configure", "ReportLogo"}));
    ASSERT_EQ(get.exitStatus, 0) << describe(get);
    EXPECT_EQ(get.out, "/srv/logo with blanks.bmp\n");
    EXPECT_TRUE(contains(get.err, "Configure/ReportLogo from " + storeName)) << describe(get);

    // What the component reads: the value when it was written where it looks, else nothing.
    CommandResult read = sandbox.run({"settings", "get", "Configure", "ReportLogo"});
    EXPECT_EQ(read.out, c.seen ? "/srv/logo with blanks.bmp\n" : "") << describe(read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStores,
    ::testing::Values(StoreCase{"PerUserStoreAnswers", false, {}, false, true},
                      StoreCase{"MachineWideStoreAnswers", true, {}, true, true},
                      StoreCase{"MachineWideStoreNamed", true, {"--machine"}, true, true},
                      StoreCase{"PerUserStoreNamedWhileTheMachineWideOneAnswers", true, {"--user"}, false, false}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return info.param.name; });

TEST(SettingsCommand, AMachineWideWriteKeepsTheRestOfTheFileAndANumberStaysANumber) {
    CliSandbox sandbox;
    sandbox.useWritableMachineStore();
    const std::string before = kMachineStoreHeader +
                               "; kept as it is\r\n\"Networkable\"=dword:00000001\r\n\"apppath\"=\"/old\"\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"x\"=hex(7):61,00,00,00\r\n";
    writeFile(sandbox.machineStore(), before);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Networkable", "0"}, {"apppath", "/srv/tollhaven \"main\""}, {"DatabaseLocation", "/srv/p.mdb"}}) {
        CommandResult set = sandbox.run({"settings", "set", "Settings", key, value});
        ASSERT_EQ(set.exitStatus, 0) << describe(set);
    }
    const std::string after = readFile(sandbox.machineStore());
    for (const std::string& line :
         {std::string("; kept as it is\r\n"), std::string("\"Networkable\"=dword:00000000\r\n"),
          std::string("\"apppath\"=\"/srv/tollhaven \\\"main\\\"\"\r\n"), std::string("\"DatabaseLocation\"=\"/srv/p.mdb\""),
          std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"x\"=hex(7):61,00,00,00\r\n")}) {
        EXPECT_TRUE(contains(after, line)) << line << " is missing from\n" << after;
    }
    EXPECT_EQ(after.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u) << after;
    CommandResult get = sandbox.run({"settings", "get", "Settings", "apppath"});
    EXPECT_EQ(get.out, "/srv/tollhaven \"main\"\n") << describe(get);
}

TEST(SettingsCommand, GetOfAMissingSettingPrintsNothingAndSaysSo) {
    CliSandbox sandbox;
    CommandResult get = sandbox.run({"settings", "get", "Settings", "apppath"});
    EXPECT_EQ(get.exitStatus, 0) << describe(get);
    EXPECT_EQ(get.out, "");
    EXPECT_TRUE(contains(get.err, "Settings/apppath is not set in the per-user store " + sandbox.userStore() +
                                      " nor in the system settings file " + sandbox.systemStore() +
                                      ", which the component reads; it uses its default"))
        << describe(get);
}

// An administrator's office-wide value reaches a user who set none: the component reads it
// (the data folder it names is used), get says which file answered, and a user's own value
// comes first for that user alone.
TEST(SettingsCommand, AnOfficeWideValueReachesAUserWhoSetNone) {
    CliSandbox sandbox;
    const std::string data = sandbox.writeDatabase("office-data");
    CommandResult set = sandbox.run({"settings", "set", "--system", "Settings", "apppath", data});
    ASSERT_EQ(set.exitStatus, 0) << describe(set);
    EXPECT_TRUE(contains(set.err, "stored Settings/apppath in the system settings file " + sandbox.systemStore() +
                                      ", which the component reads for every user who does not set it"))
        << describe(set);
    EXPECT_TRUE(contains(readFile(sandbox.systemStore()), "apppath=" + data));
    EXPECT_FALSE(std::filesystem::exists(sandbox.userStore()));

    CommandResult owners = sandbox.run({"list", "owners", "--codes"});
    EXPECT_EQ(owners.exitStatus, 0) << describe(owners);
    EXPECT_EQ(owners.out, "ADAMS\nBAKER\n") << describe(owners);

    CommandResult get = sandbox.run({"settings", "get", "Settings", "apppath"});
    EXPECT_EQ(get.out, data + "\n") << describe(get);
    EXPECT_TRUE(contains(get.err, "Settings/apppath from the system settings file " + sandbox.systemStore() +
                                      ", the office-wide default, since the per-user store " + sandbox.userStore() +
                                      " does not set it"))
        << describe(get);

    ASSERT_EQ(sandbox.run({"settings", "set", "Settings", "apppath", "/mine"}).exitStatus, 0);
    get = sandbox.run({"settings", "get", "Settings", "apppath"});
    EXPECT_EQ(get.out, "/mine\n") << describe(get);
    EXPECT_TRUE(contains(get.err, "from the per-user store " + sandbox.userStore())) << describe(get);
    get = sandbox.run({"settings", "get", "--system", "Settings", "apppath"});
    EXPECT_EQ(get.out, data + "\n") << describe(get);
    EXPECT_TRUE(contains(get.err, "for this user, the per-user store " + sandbox.userStore() +
                                      " holds a value of its own, which comes first"))
        << describe(get);

    // A system folder where no file can be made (below a plain file) is a failure that names it.
    sandbox.setEnv("XDG_CONFIG_DIRS", sandbox.file("plain"));
    set = sandbox.run({"settings", "set", "--system", "Settings", "apppath", data});
    EXPECT_EQ(set.exitStatus, 1) << describe(set);
    EXPECT_TRUE(contains(set.err, "cannot write the system settings file " + sandbox.file("plain") +
                                      "/tollhaven/settings.ini"))
        << describe(set);
    sandbox.setEnv("XDG_CONFIG_DIRS", sandbox.systemConfigFolder());

    // Where the machine-wide store answers, neither is read.
    sandbox.useWritableMachineStore();
    writeFile(sandbox.machineStore(), kMachineStoreHeader);
    set = sandbox.run({"settings", "set", "--system", "Settings", "Networkable", "0"});
    EXPECT_TRUE(contains(set.err, "the component does not see it, since the machine-wide store")) << describe(set);
}

class SettingsErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each refusal says what is wrong, and neither store is written.
TEST_P(SettingsErrors, SayWhatIsWrongAndWriteNothing) {
    CliSandbox sandbox;
    CommandResult result = sandbox.run(GetParam().arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << describe(result);
    EXPECT_TRUE(contains(result.err, GetParam().message)) << describe(result);
    EXPECT_FALSE(std::filesystem::exists(sandbox.userStore()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsErrors,
    ::testing::Values(
        ErrorCase{"SetWithoutValue", {"settings", "set", "Settings", "apppath"}, 2, "needs a VALUE"},
        ErrorCase{"GetWithValue", {"settings", "get", "Settings", "apppath", "x"}, 2, "no VALUE"},
        ErrorCase{"UnknownAction", {"settings", "delete", "Settings", "apppath"}, 2, "delete not in {get,set}"},
        ErrorCase{"ValueWithALineBreak",
                  {"settings", "set", "Settings", "apppath", "/srv\n[Configure]"},
                  2,
                  "a value cannot hold a line break"},
        ErrorCase{"BothStores", {"settings", "set", "--machine", "--user", "Settings", "apppath", "/srv"}, 2,
                  "--machine excludes --user"},
        ErrorCase{"SystemAndUser", {"settings", "get", "--system", "--user", "Settings", "apppath"}, 2,
                  "--user excludes --system"},
        // The sandbox's machine-wide store lies below a plain file, so no user may write it.
        ErrorCase{"MachineWideStoreNotWritable",
                  {"settings", "set", "--machine", "Settings", "apppath", "/srv"},
                  1,
                  "cannot write the machine-wide store "}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
