// The settings store on the Windows registry itself. Each test moves HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER to scratch keys of its own (RegOverridePredefKey, the system's way of
// relocating them), so it neither sees nor changes the machine's settings. (Under Wine a key
// opened for reading alone could still be written, so the fallback for a machine-wide key
// that cannot be written is tested on Linux.)

// settings.h first: <windows.h> defines macros of the same names as its constants.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

namespace brackwell {
namespace {

// The component's handle of the machine-wide root (<windows.h> took over the name).
constexpr std::uint32_t kMachineRoot = 0x80000002u;

std::string settingsSection(const std::string& section) { return std::string(kSettingsKey) + "\\" + section; }

std::string dword(std::uint32_t number) { return std::string(reinterpret_cast<const char*>(&number), 4); }

// Writes a value of any type, creating its key, under a (moved) root.
void store(HKEY root, const std::string& key, const char* name, DWORD type, const std::string& bytes) {
    HKEY handle = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(handle, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(handle);
}

class MovedRegistry : public ::testing::Test {
protected:
    void moveRoots() {
        scratch_ = L"Software\\BrackwellTests\\" + std::to_wstring(std::random_device()());
        HKEY machine = nullptr;
        HKEY user = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (scratch_ + L"\\Machine").c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &machine, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (scratch_ + L"\\User").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &user, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);
        ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, user), ERROR_SUCCESS);
        ::RegCloseKey(machine);
        ::RegCloseKey(user);
        resetRegistryState();
    }
    void TearDown() override {
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (!scratch_.empty()) ::RegDeleteTreeW(HKEY_CURRENT_USER, scratch_.c_str());
        resetRegistryState();
    }

    std::wstring scratch_;
};

TEST_F(MovedRegistry, EachKindOfValueReadsAsTheStoreSays) {
    moveRoots();
    ASSERT_TRUE(RegistryWritable());
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"text with its zero", REG_SZ, std::string("C:\\data\0", 8), "C:\\data"},
        {"text without it", REG_SZ, "C:\\data", "C:\\data"},
        {"empty text", REG_SZ, std::string(), ""},
        {"the placeholder", REG_SZ, std::string("vbNullString\0", 13), ""},
        {"1", REG_DWORD, dword(1), "1"},
        {"256", REG_DWORD, dword(256), "256"},
        {"261", REG_DWORD, dword(261), "261"},
        {"highest bit set", REG_DWORD, dword(0x80000000u), "2147483648"},
        {"expandable text", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), ""},
        {"several texts", REG_MULTI_SZ, std::string("a\0b\0\0", 5), ""},
        {"ANSI text", REG_SZ, std::string("M\xe4r\0", 4), "M\xc3\xa4r"},
        {"1024 bytes", REG_SZ, std::string(1023, 'x') + '\0', std::string(1023, 'x')},
        {"1025 bytes", REG_SZ, std::string(1024, 'x') + '\0', "default"},
    };
    ASSERT_EQ(::GetACP(), 1252u) << "the ANSI case is written in Windows-1252";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(HKEY_LOCAL_MACHINE, settingsSection("Settings"), "apppath", c.type, c.bytes);
        EXPECT_EQ(ReadSetting("Settings", "apppath", "default"), c.expected);
    }
    EXPECT_EQ(ReadSetting("Settings", "missing", "default"), "default");
}

TEST_F(MovedRegistry, OnceTheTestPassedTheMachineWideKeyAloneAnswers) {
    moveRoots();
    store(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Tollhaven\\Configure", "ReportLogo", REG_SZ,
          "user.bmp");
    EXPECT_EQ(ReadSetting("Configure", "ReportLogo", "default"), "default");

    std::string stamp;
    ASSERT_TRUE(QueryRegistryValue(kMachineRoot, settingsSection("Test"), "Test", stamp)) << "the test value stays";
    EXPECT_EQ(stamp.size(), 17u) << stamp;
}

TEST_F(MovedRegistry, WrittenTextIsANSI) {
    moveRoots();
    ASSERT_EQ(WriteRegistryValue(kMachineRoot, settingsSection("Settings"), "written", "K\xc3\xb6ln"), 0);
    char bytes[16] = {};
    DWORD size = sizeof bytes;
    DWORD type = 0;
    ASSERT_EQ(::RegGetValueA(HKEY_LOCAL_MACHINE, settingsSection("Settings").c_str(), "written", RRF_RT_ANY, &type,
                             bytes, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Stored without a terminating zero; Wine's registry hands the ANSI form back with one.
    std::string stored(bytes, size);
    if (!stored.empty() && stored.back() == '\0') stored.pop_back();
    EXPECT_EQ(stored, "K\xf6ln");
    std::string read;
    EXPECT_TRUE(QueryRegistryValue(kMachineRoot, settingsSection("Settings"), "written", read));
    EXPECT_EQ(read, "K\xc3\xb6ln");
}

TEST_F(MovedRegistry, PerUserSettingsKeepTheirText) {
    moveRoots();
    const std::string text = "Mary \xf0\x9d\x84\x9e O'Brien";
    WriteUserSetting("Settings", "owner", text);
    EXPECT_EQ(ReadUserSetting("Settings", "owner"), text);
    EXPECT_EQ(ReadUserSetting("Settings", "missing"), std::nullopt);
    EXPECT_EQ(ReadUserSetting("NoSuchSection", "owner"), std::nullopt);
    wchar_t stored[64];
    DWORD size = sizeof stored;
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\VB and VBA Program Settings\\Tollhaven\\Settings",
                             L"owner", RRF_RT_REG_SZ, nullptr, stored, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(stored, L"Mary \U0001D11E O'Brien");
}

}  // namespace
}  // namespace brackwell
