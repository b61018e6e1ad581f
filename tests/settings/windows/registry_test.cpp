// The settings store on the Windows registry itself: what each kind of stored value reads as,
// the test value the component writes, and the per-user application settings.

// settings.h first: <windows.h> defines macros of the same names as its constants.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace brackwell {
namespace {

// The component's handle of the machine-wide root (<windows.h> took over the name).
constexpr std::uint32_t kMachineRoot = 0x80000002u;

// A section of the machine-wide key that only this test uses.
constexpr const char* kSection = "RegistryTestSection";

std::string sectionKey() { return std::string(kSettingsKey) + "\\" + kSection; }

class WindowsRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        resetRegistryState();
        if (!RegistryWritable()) GTEST_SKIP() << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven cannot be written here";
        ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, sectionKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        if (key_) ::RegCloseKey(key_);
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, sectionKey().c_str());
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, sectionKey().c_str());
        resetRegistryState();
    }

    void store(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(::RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
};

std::string dword(std::uint32_t number) { return std::string(reinterpret_cast<const char*>(&number), 4); }

TEST_F(WindowsRegistry, EachKindOfValueReadsAsTheStoreSays) {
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
        store("value", c.type, c.bytes);
        EXPECT_EQ(ReadSetting(kSection, "value", "default"), c.expected);
    }
    EXPECT_EQ(ReadSetting(kSection, "missing", "default"), "default");
}

TEST_F(WindowsRegistry, WrittenTextIsANSI) {
    ASSERT_EQ(WriteRegistryValue(kMachineRoot, sectionKey(), "written", "K\xc3\xb6ln"), 0);
    char bytes[16] = {};
    DWORD size = sizeof bytes;
    DWORD type = 0;
    ASSERT_EQ(::RegQueryValueExA(key_, "written", nullptr, &type, reinterpret_cast<BYTE*>(bytes), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Stored without a terminating zero; Wine's registry hands the ANSI form back with one.
    std::string stored(bytes, size);
    if (!stored.empty() && stored.back() == '\0') stored.pop_back();
    EXPECT_EQ(stored, "K\xf6ln");
    std::string read;
    EXPECT_TRUE(QueryRegistryValue(kMachineRoot, sectionKey(), "written", read));
    EXPECT_EQ(read, "K\xc3\xb6ln");
}

TEST_F(WindowsRegistry, TheTestValueStaysBehind) {
    std::string stamp;
    ASSERT_TRUE(QueryRegistryValue(kMachineRoot, std::string(kSettingsKey) + "\\Test", "Test", stamp));
    EXPECT_EQ(stamp.size(), 17u) << stamp;
}

TEST(WindowsUserSettings, KeepTextUnderTheApplicationsSettingsKey) {
    const std::string section = "UserSettingsTest";
    const std::string text = "Mary \xf0\x9d\x84\x9e O'Brien";
    WriteUserSetting(section, "name", text);
    EXPECT_EQ(ReadUserSetting(section, "name"), text);
    EXPECT_EQ(ReadUserSetting(section, "missing"), std::nullopt);
    EXPECT_EQ(ReadUserSetting("NoSuchSection", "name"), std::nullopt);

    const std::wstring key = L"Software\\VB and VBA Program Settings\\Tollhaven\\UserSettingsTest";
    wchar_t stored[64];
    DWORD size = sizeof stored;
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"name", RRF_RT_REG_SZ, nullptr, stored, &size),
              ERROR_SUCCESS);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
}  // namespace brackwell
