#include "settings/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/error.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "settings/ini_file.h"
#include "settings/registry.h"
#include "settings/store_file.h"

namespace brackwell {

namespace {

// 0 untested, 1 the machine-wide store is usable, 2 it is not; once per thread.
thread_local std::int32_t iRegistryState = 0;

// READ_CONTROL with the rights to query, set, create subkeys, enumerate, notify and
// create links: a key that may be read but not changed cannot be opened with it.
constexpr std::uint32_t kQueryAndChangeAccess = 0x2003F;
constexpr std::uint32_t kReadBufferSize = 1024;
constexpr const char* kNullPlaceholder = "vbNullString";
// Run-time errors of the per-user store.
constexpr std::int32_t kInvalidArgument = 5;
constexpr std::int32_t kPathFileAccessError = 75;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

Error userStoreError(const std::string& what, const std::string& path, int error) {
    return Error(kPathFileAccessError, kComponentSource,
                 "cannot " + what + " the per-user settings file " + path + ": " + describeError(error));
}

IniFile loadUserStore(const std::string& path) {
    StoreFileText text = readStoreFile(path);
    if (text.error != 0) throw userStoreError("read", path, text.error);
    IniFile file = IniFile::parse(text.content);
    reportProblems(path, file.problems());
    return file;
}

std::string testKey() { return std::string(kSettingsKey) + "\\Test"; }

std::string sectionKey(const std::string& sSection) { return std::string(kSettingsKey) + "\\" + sSection; }

std::string withoutPlaceholder(std::string value) { return value == kNullPlaceholder ? std::string() : value; }

// Reads a value of the machine-wide store as QueryRegistryValue describes, opening its key
// with the given access rights.
bool queryMachineValue(std::uint32_t hKey, const std::string& sKeyName, const std::string& sValueName,
                       std::uint32_t access, std::string& sValue) {
    RegistryStore store(machineStorePath());
    RegistryKey key;
    if (store.openKey(hKey, sKeyName, access, key) != kErrorSuccess) {
        sValue.clear();
        return false;
    }
    std::array<unsigned char, kReadBufferSize> buffer{};
    std::uint32_t type = 0;
    std::uint32_t size = kReadBufferSize;
    if (store.queryValue(key, sValueName, type, buffer.data(), size) != kErrorSuccess) {
        sValue.clear();
        store.closeKey(key);
        return false;
    }
    std::string text(reinterpret_cast<const char*>(buffer.data()), size);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    if (type == REG_SZ) {
        sValue = text;
    } else if (type == REG_DWORD) {
        // Read unsigned: a number with its highest bit set reads as 2147483648 or more.
        std::uint32_t number =
            buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<std::uint32_t>(buffer[3]) << 24;
        sValue = std::to_string(number);
    }
    store.closeKey(key);
    return true;
}

// A decimal text that a REG_DWORD holds: digits only, at most 4294967295.
std::optional<std::uint32_t> dwordOf(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long number = std::stoull(text);
    if (number > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

std::string registryErrorText(std::int32_t code) {
    switch (code) {
        case kErrorAccessDenied: return "this user may not write it";
        case kErrorPathNotFound: return "its folder does not exist";
        case kErrorDiskFull: return "the disk is full";
        case kErrorBadDatabase: return "it is not a registry export file that can be rewritten";
        case kErrorInvalidParameter: return "a section or key cannot hold a line break";
        default: return "system error " + std::to_string(code);
    }
}

}  // namespace

std::string machineStorePath() {
    std::string path = environment("BRACKWELL_MACHINE_REGISTRY");
    return path.empty() ? std::string("/etc/tollhaven/machine.reg") : path;
}

std::string userStorePath() {
    if (std::string path = environment("BRACKWELL_USER_SETTINGS"); !path.empty()) return path;
    constexpr const char* kRelative = "/tollhaven/settings.ini";
    // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
    if (std::string config = environment("XDG_CONFIG_HOME"); !config.empty() && config.front() == '/')
        return config + kRelative;
    std::string home = environment("HOME");
    if (home.empty()) {
        std::array<char, 4096> buffer{};
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    if (home.empty())
        throw Error(kPathFileAccessError, kComponentSource,
                    "no home folder to hold the per-user settings; set HOME or BRACKWELL_USER_SETTINGS");
    return home + "/.config" + kRelative;
}

void resetRegistryState() { iRegistryState = 0; }

std::string ReadSetting(const std::string& sSection, const std::string& sKey, const std::string& sDefault) {
    std::string result;
    if (RegistryWritable()) {
        if (!QueryRegistryValue(HKEY_LOCAL_MACHINE, sectionKey(sSection), sKey, result))
            result = sDefault;
    } else {
        result = loadUserStore(userStorePath()).value(sSection, sKey).value_or(sDefault);
    }
    if (result == kNullPlaceholder) result.clear();
    return result;
}

bool RegistryWritable() {
    if (iRegistryState == 0) {
        bool usable = false;
        try {
            std::string written = platform::shortDateTime(platform::now());
            try {
                WriteRegistryValue(HKEY_LOCAL_MACHINE, testKey(), "Test", written);  // its answer is not looked at
            } catch (...) {
            }
            std::string read;
            if (!QueryRegistryValue(HKEY_LOCAL_MACHINE, testKey(), "Test", read)) read.clear();
            usable = read == written;
        } catch (...) {
            // A test that could not finish found the store unusable.
        }
        iRegistryState = usable ? 1 : 2;
    }
    return iRegistryState == 1;
}

bool QueryRegistryValue(std::uint32_t hKey, const std::string& sKeyName, const std::string& sValueName,
                        std::string& sValue) {
    return queryMachineValue(hKey, sKeyName, sValueName, kQueryAndChangeAccess, sValue);
}

std::int32_t WriteRegistryValue(std::uint32_t hKey, const std::string& sKeyName, const std::string& sValueName,
                                const std::string& sValue) {
    RegistryStore store(machineStorePath());
    RegistryKey key;
    if (std::int32_t error = store.createKey(hKey, sKeyName, key)) return error;
    // The text's own characters only: no terminating zero is stored.
    if (std::int32_t error = store.setValue(key, sValueName, REG_SZ, sValue)) {
        store.closeKey(key);
        return error;
    }
    return store.closeKey(key);
}

void WriteUserSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    if (auto why = IniFile::unwritable(sSection, sKey, sValue))
        throw Error(kInvalidArgument, kComponentSource,
                    "cannot store the setting " + sSection + "/" + sKey + ": " + *why);
    const std::string path = userStorePath();
    IniFile file = loadUserStore(path);
    file.setValue(sSection, sKey, sValue);
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) throw userStoreError("write", path, ec.value());
    if (int error = replaceFile(path, file.text())) throw userStoreError("write", path, error);
}

std::optional<std::string> ReadUserSetting(const std::string& sSection, const std::string& sKey) {
    std::optional<std::string> value = loadUserStore(userStorePath()).value(sSection, sKey);
    if (value) value = withoutPlaceholder(*value);
    return value;
}

std::optional<std::string> ReadMachineSetting(const std::string& sSection, const std::string& sKey) {
    std::string value;
    if (!queryMachineValue(HKEY_LOCAL_MACHINE, sectionKey(sSection), sKey, kKeyQueryValue, value)) return std::nullopt;
    return withoutPlaceholder(value);
}

void WriteMachineSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    const std::string path = machineStorePath();
    RegistryStore store(path);
    RegistryKey key;
    std::int32_t error = store.createKey(HKEY_LOCAL_MACHINE, sectionKey(sSection), key);
    if (error == kErrorSuccess) {
        // Stored with its terminating zero, as the registry's own tools store text, so that
        // the file shows it as plain "text".
        std::uint32_t type = REG_SZ;
        std::string data = sValue + '\0';
        std::array<unsigned char, kReadBufferSize> buffer{};
        std::uint32_t size = kReadBufferSize;
        std::uint32_t storedType = 0;
        const std::optional<std::uint32_t> number = dwordOf(sValue);
        if (number && store.queryValue(key, sKey, storedType, buffer.data(), size) == kErrorSuccess &&
            storedType == REG_DWORD) {
            type = REG_DWORD;
            data.clear();
            for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>(*number >> shift & 0xFF);
        }
        error = store.setValue(key, sKey, type, data);
        store.closeKey(key);
    }
    if (error != kErrorSuccess) {
        throw Error(kPathFileAccessError, kComponentSource,
                    "cannot write the setting " + sSection + "/" + sKey + " to the machine-wide settings file " +
                        path + ": " + registryErrorText(error));
    }
}

}  // namespace brackwell
