/*
 * Checks how settings are found and stored across a machine-wide registry file, the user's INI
 * file and the system-wide INI files, all placed in a temporary folder through environment
 * variables. A trial write of a time stamp decides on each thread whether the machine-wide file
 * answers alone or the INI files do, and that decision is remembered. A test that moves the
 * machine-wide file after the decision must therefore call resetRegistryState, unless the
 * remembered decision is what it examines. File contents are read afresh each time. The clock and
 * locale are fixed so that the stamp can be compared exactly.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/ole_date.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "settings/registry_file.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace brackwell {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScopedEnvironment;
using testing::TempDir;
using testing::writeFile;

const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
const std::string kSettings = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\n";
// Without brackets or line end, unlike kSettings, because it is passed to a lookup and not written
// into a file.
const std::string kTestKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Test";
// 1 April 2004, 09:05:07.
const double kMoment = ole::fromCivil(std::chrono::year{2004} / 4 / 1, 9, 5, 7);
// Day, month and two-digit year: one day later the stamp begins 02/04/04.
const std::string kStamp = "01/04/04 09:05:07";

// The UTF-16LE bytes of an ASCII text as hex(1) data writes them.
std::string utf16Hex(const std::string& text) {
    std::string out;
    static constexpr char kDigits[] = "0123456789abcdef";
    // Unsigned, so that the shift below gives a digit index from 0 to 15. The letter 'a', 0x61,
    // becomes "61,00".
    for (unsigned char c : text) {
        if (!out.empty()) out += ',';
        out += {kDigits[c >> 4], kDigits[c & 0xF], ',', '0', '0'};
    }
    return out;
}

// Gives each test its own stores, a fixed moment and a default locale. Only the folder of the
// machine-wide file is made beforehand, and neither store has a file until the test writes one.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.file("etc"));
        // The decision about the machine-wide store outlives a test on the same thread, so it is
        // cleared before and after each one.
        resetRegistryState();
        platform::setClock(std::make_shared<platform::FixedClock>(kMoment));
        platform::setLocale(platform::Locale{});
    }
    void TearDown() override {
        resetRegistryState();
        platform::setClock(nullptr);
        platform::setLocale(std::nullopt);
    }

    void writeMachine(const std::string& values) { writeFile(machine, kHeader + kSettings + values); }
    void writeUser(const std::string& content) { writeFile(user, content); }
    // Destroys the earlier override before making the new one. It leaves the remembered decision
    // alone, so a test that wants the new path judged must reset it as well.
    void pointMachineAt(const std::string& path) { machineVariable.emplace("BRACKWELL_MACHINE_REGISTRY", path); }
    // Parses the file directly, past the query functions, so that a test can check the stored type
    // along with the text. The key is the full path, beginning with the root's name.
    std::optional<RegistryValue> machineValue(const std::string& key, const std::string& name) {
        return RegistryFile::parse(readFile(machine)).value(key, name);
    }

    // Declared first because the paths below are built from it and the variables from those paths.
    // Destruction runs the other way, so the variables stop naming the folder before it goes.
    TempDir dir;
    std::string machine = dir.file("etc/machine.reg");
    std::string user = dir.file("config/tollhaven/settings.ini");
    std::optional<ScopedEnvironment> machineVariable{std::in_place, "BRACKWELL_MACHINE_REGISTRY", machine};
    ScopedEnvironment userVariable{"BRACKWELL_USER_SETTINGS", user};
};

TEST_F(SettingsStore, QueryReadsEachTypeAsTheAlgorithmSays) {
    struct Case {
        std::string data;  // what follows "v"=
        bool answers;
        std::string text;
    };
    // The limit is 1024 bytes, counted with one byte for each of these characters. Quoted text
    // counts its terminating zero, so 1023 characters fit and 1024 do not, while hex(1) data
    // without a zero may hold 1024. The limit holds for unconverted types too: a short hex(2)
    // value answers with empty text, but one of 1030 characters fails. Binary numbers are
    // little-endian, so 05,01 is 0x0105, or 261.
    const std::vector<Case> cases = {
        {"\"C:\\\\Tollhaven\"", true, "C:\\Tollhaven"},
        {"hex(1):" + utf16Hex("abc") + ",00,00", true, "abc"},  // stored with its terminating zero
        {"hex(1):" + utf16Hex("abc"), true, "abc"},             // and without
        {"hex(1):" + utf16Hex("ab") + ",00,00,00,00", true, std::string("ab\0", 3)},  // only one zero is dropped
        {"\"\"", true, ""},
        {"dword:00000001", true, "1"},
        {"dword:00000100", true, "256"},
        {"dword:00000105", true, "261"},
        {"dword:80000000", true, "2147483648"},  // read unsigned
        {"dword:ffffffff", true, "4294967295"},
        {"hex(4):05,01", true, "261"},  // a short number, the rest of the buffer being zero
        {"hex(2):" + utf16Hex("%TEMP%") + ",00,00", true, ""},
        {"hex(7):" + utf16Hex("a") + ",00,00," + utf16Hex("b") + ",00,00,00,00", true, ""},
        {"hex:01,02,03", true, ""},
        {"hex(b):01,00,00,00,00,00,00,00", true, ""},
        {"\"" + std::string(1023, 'x') + "\"", true, std::string(1023, 'x')},          // 1024 bytes with its zero
        {"\"" + std::string(1024, 'x') + "\"", false, ""},                             // 1025 bytes
        {"hex(1):" + utf16Hex(std::string(1024, 'y')), true, std::string(1024, 'y')},  // 1024 bytes, no zero
        {"hex(1):" + utf16Hex(std::string(1025, 'y')), false, ""},
        {"hex(2):" + utf16Hex(std::string(1030, 'z')), false, ""},
        {"\"" + std::string(1 << 20, 'e') + "\"", false, ""},  // enormous
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 60));
        writeMachine("\"v\"=" + c.data + "\n");
        // Starts empty, so the cases that answer with no text cannot tell a cleared string from an
        // untouched one. The next test settles that.
        std::string value;
        EXPECT_EQ(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Settings", "v", value), c.answers);
        EXPECT_EQ(value, c.text);
    }
}

// A true result does not promise that the string was set: for a type that is not converted the
// caller keeps what it passed in. Callers that need a known text must initialise it.
TEST_F(SettingsStore, QueryOfAnUnlistedTypeLeavesTheTextAsItCame) {
    writeMachine("\"v\"=hex(2):41,00,00,00\n\"w\"=\"x\"\n");
    std::string value = "as it came";
    EXPECT_TRUE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Settings", "v", value));
    EXPECT_EQ(value, "as it came");
    // A failure empties it.
    EXPECT_FALSE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Settings", "missing", value));
    EXPECT_EQ(value, "");
}

TEST_F(SettingsStore, QueryFindsKeysAndNamesWithoutRegardToCase) {
    writeFile(machine,
              kHeader + "[hkey_local_machine\\software\\TOLLHAVEN\\settings]\n\"AppPath\"=\"/srv\"\n@=\"default\"\n");
    std::string value;
    EXPECT_TRUE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Settings", "apppath", value));
    EXPECT_EQ(value, "/srv");
    // An empty name asks for the key's default value, which the file writes as @.
    EXPECT_TRUE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Settings", "", value));
    EXPECT_EQ(value, "default");
    EXPECT_FALSE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Configure", "apppath", value));
    // The same path under another root finds nothing, so the root is part of the lookup.
    EXPECT_FALSE(QueryRegistryValue(0x80000001u, "SOFTWARE\\Tollhaven\\Settings", "apppath", value));
}

TEST_F(SettingsStore, WriteStoresTextWithoutItsZeroAndKeepsTheRest) {
    const std::string before = kHeader + "; kept\n" + kSettings + "\"apppath\"=\"/srv\"\nnot a registry line\n" +
                               "\n[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=dword:00000002\n";
    writeFile(machine, before);
    ::testing::internal::CaptureStderr();  // the malformed line is named on every read
    // The length is chosen at the limit: 1024 characters can be read back only if no terminating
    // zero is stored with them, since 1025 bytes would make the query below fail.
    EXPECT_EQ(WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\New", "Name", std::string(1024, 'n')), 0);

    std::string after = readFile(machine);
    // The new key goes after the existing text, so the old content, its malformed line included,
    // must remain as an exact prefix.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(machineValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\New", "Name"),
              (RegistryValue{REG_SZ, std::string(1024, 'n')}));
    std::string value;
    EXPECT_TRUE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\New", "Name", value));
    EXPECT_EQ(value, std::string(1024, 'n'));

    // A second write replaces the value in place.
    EXPECT_EQ(WriteRegistryValue(HKEY_LOCAL_MACHINE, "software\\tollhaven\\new", "NAME", "short"), 0);
    EXPECT_TRUE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\New", "Name", value));
    EXPECT_EQ(value, "short");
    EXPECT_EQ(readFile(machine).substr(0, before.size()), before);

    // Failure comes back as a nonzero code, not as an exception, and a root other than the
    // machine's is refused.
    EXPECT_EQ(WriteRegistryValue(0x80000001u, "SOFTWARE\\Tollhaven\\New", "Name", "x"), 6);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(SettingsStore, WriteCreatesAMissingStoreFileInItsFolder) {
    // SetUp made the folder but no file. The new file needs the header line, because a store
    // without one is refused.
    EXPECT_EQ(WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Test", "Test", "t"), 0);
    EXPECT_TRUE(readFile(machine).starts_with("Windows Registry Editor Version 5.00"));
    EXPECT_EQ(machineValue(kTestKey, "Test"), (RegistryValue{REG_SZ, "t"}));
}

TEST_F(SettingsStore, OncePassedTheMachineWideStoreAnswersAlone) {
    writeMachine(
        "\"apppath\"=\"/machine\"\n\"Empty\"=\"vbNullString\"\n\"Shout\"=\"VBNULLSTRING\"\n"
        "\"Networkable\"=dword:00000001\n\"Binary\"=hex:01\n\"Long\"=\"" +
        std::string(1024, 'l') + "\"\n");
    writeUser("[Settings]\napppath=/user\nDatabaseLocation=/user/property.mdb\n");

    // Settles the decision before the reads, and adds the Test key to the same file as it does so.
    EXPECT_TRUE(RegistryWritable());
    struct Case {
        std::string key, expected;
    };
    // A stored vbNullString reads as empty text, but only in that exact spelling. Long has 1024
    // characters and so 1025 bytes with its zero: the query fails and the default is given,
    // whereas Binary is found and gives empty text.
    const std::vector<Case> cases = {
        {"apppath", "/machine"}, {"DatabaseLocation", "default"},  // the per-user store is not asked
        {"Empty", ""},           {"Shout", "VBNULLSTRING"},
        {"Networkable", "1"},    {"Binary", ""},  // a value of another type gives the empty text, not the default
        {"Long", "default"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSetting("Settings", c.key, "default"), c.expected) << c.key;
    // The value is absent here, so the placeholder arrives as the default and is turned into empty
    // text all the same.
    EXPECT_EQ(ReadSetting("Configure", "ReportLogo", "vbNullString"), "");
}

TEST_F(SettingsStore, TheTestValueIsWrittenAtomicallyKeepingEverythingElse) {
    // Surrounds the old stamp with lines that cannot be read, a neighbouring value and a comment,
    // so that a writer that rebuilt the file from its parsed values would be caught.
    const std::string before = kHeader + kSettings + "\"apppath\"=\"/machine\"\n" + "### garbage ###\n" +
                               "\"broken\"=hex:zz\n" + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Test]\n" +
                               "\"Test\"=\"31/12/99 23:59:59\"\n" + "\"Other\"=\"kept\"\n" + "; trailing comment\n";
    writeFile(machine, before);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(RegistryWritable());
    ::testing::internal::GetCapturedStderr();

    std::string after = readFile(machine);
    EXPECT_EQ(machineValue(kTestKey, "Test"), (RegistryValue{REG_SZ, kStamp}));
    // Wrapped as the export wraps long data.
    std::string testLine =
        "\"Test\"=hex(1):30,00,31,00,2f,00,30,00,34,00,2f,00,30,00,34,00,20,00,30,00,39,\\\n"
        "  00,3a,00,30,00,35,00,3a,00,30,00,37,00\n";
    // Only the stamp's line may differ. Its 17 characters take 34 bytes, 11 characters on the
    // first line and 6 on the continuation, with no terminating zero.
    std::string expected = before;
    expected.replace(expected.find("\"Test\"="), std::string("\"Test\"=\"31/12/99 23:59:59\"\n").size(), testLine);
    EXPECT_EQ(after, expected);
    for (const auto& entry : fs::directory_iterator(dir.file("etc")))
        EXPECT_EQ(entry.path().filename(), "machine.reg") << "a temporary file was left behind";
}

TEST_F(SettingsStore, TheTestValueUsesTheLocaleSeparators) {
    platform::Locale locale;
    locale.dateSeparator = "-";
    locale.timeSeparator = ".";
    platform::setLocale(locale);
    EXPECT_TRUE(RegistryWritable());
    // The locale supplies the separators, while the order of the parts and their two digits stay
    // the same.
    EXPECT_EQ(machineValue(kTestKey, "Test"), (RegistryValue{REG_SZ, "01-04-04 09.05.07"}));
}

TEST_F(SettingsStore, AStoreThatCannotBeWrittenLeavesThePerUserStoreToAnswer) {
    writeFile(dir.file("blocker"), "a regular file where the folder should be");
    fs::create_directories(dir.file("folder.reg"));
    const std::string machineText = kSettings + "\"apppath\"=\"/machine\"\n";
    writeFile(dir.file("noheader/machine.reg"), machineText);
    // The explicit length keeps the zero byte, at which a plain literal would end. The four bytes
    // are the UTF-16LE byte-order mark and one bracket.
    writeFile(dir.file("utf16/machine.reg"), std::string("\xFF\xFE[\0", 4));
    struct Case {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"folder missing", dir.file("missing/machine.reg")},
        {"a file stands where the folder should be", dir.file("blocker/machine.reg")},
        {"the store is a folder", dir.file("folder.reg")},
        {"no header line", dir.file("noheader/machine.reg")},
        {"UTF-16 text", dir.file("utf16/machine.reg")},
    };
    writeUser("[Settings]\napppath=/user\nNetworkable=vbNullString\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointMachineAt(c.path);
        // Without this the first case's refusal would be remembered, and the later paths would
        // pass without being tried.
        resetRegistryState();
        ::testing::internal::CaptureStderr();
        EXPECT_NE(WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Test", "Test", "x"), 0);
        EXPECT_FALSE(RegistryWritable());
        EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/user");
        // The placeholder means empty text in the user's file too, so the default "0" is not used.
        EXPECT_EQ(ReadSetting("Settings", "Networkable", "0"), "");
        EXPECT_EQ(ReadSetting("Settings", "DatabaseLocation", "default"), "default");
        ::testing::internal::GetCapturedStderr();
    }
    // A refused write must leave the file it refused as it was, and must not create the folder
    // that was missing.
    EXPECT_EQ(readFile(dir.file("noheader/machine.reg")), machineText);
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    ::testing::internal::CaptureStderr();
    // The variable still names the last case of the loop, the UTF-16 file, so this code depends on
    // the order of the cases.
    EXPECT_EQ(WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Test", "Test", "x"), 1009);
    ::testing::internal::GetCapturedStderr();
    pointMachineAt(dir.file("blocker/machine.reg"));
    // A path that cannot be written gives a different code from a file whose content is refused.
    EXPECT_EQ(WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Test", "Test", "x"), 5);
}

TEST_F(SettingsStore, AReadOnlyStoreFileIsNotUsed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file; the other unwritable stores cover root";
    writeMachine("\"apppath\"=\"/machine\"\n");
    // The file can still be read, so the user's value in the last check shows that being readable
    // is not enough: the store must accept the trial write.
    fs::permissions(machine, fs::perms::owner_read);
    writeUser("[Settings]\napppath=/user\n");
    EXPECT_EQ(WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Test", "Test", "x"), 5);
    EXPECT_FALSE(RegistryWritable());
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/user");
}

TEST_F(SettingsStore, TheTestRunsOncePerThread) {
    writeMachine("\"apppath\"=\"/machine\"\n");
    writeUser("[Settings]\napppath=/user\n");
    EXPECT_TRUE(RegistryWritable());

    // Another thread tests afresh and rewrites the test value with its own moment.
    std::thread([&] {
        // Whole numbers in this date format are days, so adding 1.0 moves the stamp from 1 to 2
        // April at the same time of day.
        platform::setClock(std::make_shared<platform::FixedClock>(kMoment + 1.0));
        EXPECT_TRUE(RegistryWritable());
    }).join();
    EXPECT_EQ(machineValue(kTestKey, "Test"), (RegistryValue{REG_SZ, "02/04/04 09:05:07"}));

    // Once the store cannot be written, this thread keeps its answer (and its reads of the
    // store fail, giving the default), while a new thread finds the per-user store.
    writeFile(dir.file("blocker"), "x");
    // No reset follows, on purpose: the remembered decision is now out of date, which is what the
    // next two checks need.
    pointMachineAt(dir.file("blocker/machine.reg"));
    EXPECT_TRUE(RegistryWritable());
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "default");
    // Filled by the thread through a reference and compared only after the join.
    std::string inThread;
    std::thread([&] {
        inThread = ReadSetting("Settings", "apppath", "default");
        EXPECT_FALSE(RegistryWritable());
    }).join();
    EXPECT_EQ(inThread, "/user");
}

TEST_F(SettingsStore, EachReadSeesTheFileAsItIsNow) {
    writeMachine("\"apppath\"=\"/first\"\n");
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/first");
    // No reset is needed for new content, because the decision is remembered but the file's text
    // is not.
    writeMachine("\"apppath\"=\"/second\"\n");
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/second");

    pointMachineAt(dir.file("missing/machine.reg"));
    // The path has changed, so the earlier decision must go; otherwise this thread would keep
    // asking the machine-wide store and get the default.
    resetRegistryState();
    writeUser("[Settings]\napppath=/user1\n");
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/user1");
    writeUser("[Settings]\napppath=/user2\n");
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/user2");
}

TEST_F(SettingsStore, AMalformedFileIsNamedOnceOnStandardErrorPerRead) {
    writeMachine("\"apppath\"=\"/machine\"\nthis is garbage\nmore garbage\n");
    ::testing::internal::CaptureStderr();
    std::string value;
    EXPECT_TRUE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tollhaven\\Settings", "apppath", value));
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(value, "/machine");
    EXPECT_EQ(message.find(machine + ":5: expected "), 0u) << message;
    EXPECT_NE(message.find("1 more"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);

    // No reset is needed, because the direct query above does not settle the decision; the
    // ReadSetting below is the first to do so.
    pointMachineAt(dir.file("missing/machine.reg"));
    writeUser("[Settings]\napppath=/user\nwhat is this\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/user");
    message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message.find(user + ":3: expected "), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

// Makes the machine-wide store unusable so that reads reach the INI files. The folder has to be
// missing and not just the file, since a missing file would be created by the trial write.
class UserSettings : public SettingsStore {
protected:
    void SetUp() override {
        // Must run first, as it clears the remembered decision; the new path is then in place
        // before anything is read.
        SettingsStore::SetUp();
        pointMachineAt(dir.file("missing/machine.reg"));
    }
};

TEST_F(UserSettings, WrittenSettingsReadBackWithoutRegardToCase) {
    WriteUserSetting("Settings", "apppath", "/srv/tollhaven");
    WriteUserSetting("Settings", "Networkable", "1");
    WriteUserSetting("SETTINGS", "APPPATH", " /with blanks ");
    EXPECT_EQ(ReadSetting("settings", "AppPath", "default"), " /with blanks ");
    EXPECT_EQ(ReadSetting("Settings", "networkable", "0"), "1");
    EXPECT_EQ(ReadSetting("Configure", "ReportLogo", "default"), "default");
    // The third write changed the first line in place, with its own spelling of the key, and kept
    // the order. The quotes are there because unquoted blanks at the ends would be trimmed on
    // reading.
    EXPECT_EQ(readFile(user), "[Settings]\nAPPPATH=\" /with blanks \"\nNetworkable=1\n");
}

TEST_F(UserSettings, WritingKeepsTheRestOfTheFile) {
    const std::string before = "# mine\r\n[Configure]\r\nReportLogo=/logo.bmp\r\n???\r\n";
    writeUser(before);
    ::testing::internal::CaptureStderr();
    WriteUserSetting("Settings", "apppath", "/srv");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(user), before + "\r\n[Settings]\r\napppath=/srv\r\n");
}

TEST_F(UserSettings, FailuresReachTheCaller) {
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "default");  // no file yet is no failure
    try {
        WriteUserSetting("Settings", "bad=key", "x");
        ADD_FAILURE() << "a key with = was stored";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_NE(e.description().find("bad=key"), std::string::npos);
    }
    // The key is refused before anything is stored, so not even an empty file appears.
    EXPECT_FALSE(fs::exists(user));

    // A missing file means no settings, but a path that exists and cannot be read must raise an
    // error, or a fault would pass for a default.
    fs::create_directories(user);  // a folder where the file should be
    try {
        ReadSetting("Settings", "apppath", "default");
        ADD_FAILURE() << "an unreadable per-user store gave an answer";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_NE(e.description().find(user), std::string::npos) << e.description();
    }
    EXPECT_THROW(WriteUserSetting("Settings", "apppath", "x"), Error);

    writeFile(dir.file("blocker"), "x");
    // Overrides the fixture's variable until the test ends. The parent of this path is a regular
    // file, so the folder for the settings cannot be made.
    ScopedEnvironment blocked("BRACKWELL_USER_SETTINGS", dir.file("blocker/settings.ini"));
    EXPECT_THROW(WriteUserSetting("Settings", "apppath", "x"), Error);
}

// The office-wide defaults: for a setting the user's own file lacks, the system files
// (tollhaven/settings.ini under each folder of XDG_CONFIG_DIRS) in their order.
class OfficeWideSettings : public UserSettings {
protected:
    std::string systemFile(const std::string& folder) { return dir.file(folder + "/tollhaven/settings.ini"); }
    // The relative entry in the middle must be skipped without disturbing the order, in which a
    // comes before b.
    ScopedEnvironment folders{"XDG_CONFIG_DIRS", dir.file("a") + ":relative/ignored:" + dir.file("b")};
};

TEST_F(OfficeWideSettings, AnswerWhatTheUserHasNotSetInTheirOrder) {
    writeFile(systemFile("a"), "[Settings]\napppath=/office-a\nNetworkable=vbNullString\n");
    writeFile(systemFile("b"),
              "[Settings]\napppath=/office-b\nDatabaseLocation=/office-b/property.mdb\n[Configure]\nReportLogo=/b.bmp\n");
    writeUser("[Configure]\nReportLogo=/mine.bmp\n");
    struct Case {
        std::string section, key, value, file;
    };
    const std::vector<Case> cases = {
        {"Settings", "apppath", "/office-a", systemFile("a")},  // the first folder that holds it
        {"Settings", "DatabaseLocation", "/office-b/property.mdb", systemFile("b")},
        {"Settings", "Networkable", "", systemFile("a")},  // the placeholder, as in the user's file
        {"Configure", "ReportLogo", "/mine.bmp", user},     // the user's own value comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReadSetting(c.section, c.key, "default"), c.value);
        std::optional<StoredSetting> found = FindUserSetting(c.section, c.key);
        // Stops here when nothing is found, as the next lines read through the optional.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->value, c.value);
        EXPECT_EQ(found->file, c.file);
    }
    EXPECT_EQ(ReadSetting("Settings", "Missing", "default"), "default");
    EXPECT_EQ(FindUserSetting("Settings", "Missing"), std::nullopt);
    // Asks the system files alone, so the user's own /mine.bmp does not hide the value from b.
    EXPECT_EQ(FindSystemSetting("Configure", "ReportLogo")->value, "/b.bmp");

    // Once the machine-wide store answers, neither the user's file nor the system's is asked.
    writeMachine("");
    pointMachineAt(machine);
    resetRegistryState();
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "default");
}

TEST_F(OfficeWideSettings, AFileThatCannotBeReadIsAFailureThatNamesIt) {
    fs::create_directories(systemFile("a"));  // a folder where the file should be
    try {
        ReadSetting("Settings", "apppath", "default");
        ADD_FAILURE() << "an unreadable system settings file gave an answer";
    } catch (const Error& e) {
        // The unreadable file is not passed over in favour of the default; the error carries its
        // path, so the user can tell which file is at fault.
        EXPECT_EQ(e.number(), 75);
        EXPECT_NE(e.description().find("the system settings file " + systemFile("a")), std::string::npos)
            << e.description();
    }
}

TEST_F(OfficeWideSettings, TheSystemWriteGoesToTheFirstFolderReadableByEveryUser) {
    // The first folder of XDG_CONFIG_DIRS is missing as well, two levels of it.
    ScopedEnvironment missing("XDG_CONFIG_DIRS", dir.file("a/xdg") + ":" + dir.file("b"));
    const fs::perms existing = fs::status(dir.file("")).permissions();
    // This mask would cut new files to 0600 and new folders to 0700, so the modes expected below
    // show that the write does not leave them to the caller's mask. The mask belongs to the whole
    // process and is put back straight after the two writes.
    const mode_t umask = ::umask(077);
    WriteSystemSetting("Settings", "apppath", "/srv/tollhaven");
    WriteSystemSetting("Configure", "ReportLogo", "/srv/logo.bmp");
    ::umask(umask);
    EXPECT_EQ(readFile(systemFile("a/xdg")), "[Settings]\napppath=/srv/tollhaven\n\n[Configure]\nReportLogo=/srv/logo.bmp\n");
    EXPECT_EQ(fs::status(systemFile("a/xdg")).permissions() & fs::perms::all, static_cast<fs::perms>(0644));
    // Every folder the write made, or another user could not reach the file.
    for (const std::string folder : {"a", "a/xdg", "a/xdg/tollhaven"}) {
        EXPECT_EQ(fs::status(dir.file(folder)).permissions() & fs::perms::all, static_cast<fs::perms>(0755)) << folder;
    }
    EXPECT_EQ(fs::status(dir.file("")).permissions(), existing);  // a folder it did not make stays as it was
    EXPECT_FALSE(fs::exists(dir.file("b")));
    EXPECT_FALSE(fs::exists(user));
    EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), "/srv/tollhaven");
}

// Checks which paths the variables select, without opening a store. Each override lives in its own
// block, so that it ends before the next case, except those meant to hold for the rest of the
// test.
TEST(SettingsPaths, EnvironmentChoosesTheStores) {
    {
        ScopedEnvironment machine("BRACKWELL_MACHINE_REGISTRY", std::nullopt);
        EXPECT_EQ(machineStorePath(), "/etc/tollhaven/machine.reg");
    }
    {
        // An empty variable counts as unset and gives the default path.
        ScopedEnvironment machine("BRACKWELL_MACHINE_REGISTRY", "");
        EXPECT_EQ(machineStorePath(), "/etc/tollhaven/machine.reg");
    }
    {
        ScopedEnvironment machine("BRACKWELL_MACHINE_REGISTRY", "/tmp/m.reg");
        EXPECT_EQ(machineStorePath(), "/tmp/m.reg");
    }
    ScopedEnvironment home("HOME", "/home/someone");
    {
        // The variable naming the file itself outranks the configuration folder, which is set as
        // well to prove it.
        ScopedEnvironment userFile("BRACKWELL_USER_SETTINGS", "/tmp/u.ini");
        ScopedEnvironment config("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ(userStorePath(), "/tmp/u.ini");
    }
    ScopedEnvironment userFile("BRACKWELL_USER_SETTINGS", std::nullopt);
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ(userStorePath(), "/xdg/tollhaven/settings.ini");
    }
    {
        // A relative folder is ignored, and the path falls back to .config under HOME.
        ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(userStorePath(), "/home/someone/.config/tollhaven/settings.ini");
    }
    ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(userStorePath(), "/home/someone/.config/tollhaven/settings.ini");

    for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnvironment folders("XDG_CONFIG_DIRS", unset);
        EXPECT_EQ(systemStorePaths(), std::vector<std::string>{"/etc/xdg/tollhaven/settings.ini"});
    }
    // The empty entry between the two colons is dropped and does not become a path of its own.
    ScopedEnvironment folders("XDG_CONFIG_DIRS", "/opt/office/xdg::/etc/xdg");
    EXPECT_EQ(systemStorePaths(),
              (std::vector<std::string>{"/opt/office/xdg/tollhaven/settings.ini", "/etc/xdg/tollhaven/settings.ini"}));
}

}  // namespace
}  // namespace brackwell
