#include "settings/settings.h"

#include <array>
#include <mutex>

#include "platform/clock.h"
#include "platform/locale.h"
#include "settings/registry.h"
#include "settings/user_store.h"

namespace brackwell {

namespace {

// 0 untested, 1 the machine-wide store is usable, 2 it is not; once per thread.
thread_local std::int32_t iRegistryState = 0;

// READ_CONTROL with the rights to query, set, create subkeys, enumerate, notify and
// create links: a key that may be read but not changed cannot be opened with it.
constexpr std::uint32_t kQueryAndChangeAccess = 0x2003F;
constexpr std::uint32_t kReadBufferSize = 1024;

std::string testKey() { return std::string(kSettingsKey) + "\\Test"; }

std::string sectionKey(const std::string& sSection) { return std::string(kSettingsKey) + "\\" + sSection; }

std::string withoutPlaceholder(std::string value) { return value == kNullPlaceholder ? std::string() : value; }

// Reads a value of the machine-wide store as QueryRegistryValue describes, opening its key
// with the given access rights.
bool queryMachineValue(std::uint32_t hKey, const std::string& sKeyName, const std::string& sValueName,
                       std::uint32_t access, std::string& sValue) {
    const RegistryStore store = machineStore();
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
        sValue = fromRegistryText(text);
    } else if (type == REG_DWORD) {
        // Read unsigned: a number with its highest bit set reads as 2147483648 or more.
        std::uint32_t number =
            buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<std::uint32_t>(buffer[3]) << 24;
        sValue = std::to_string(number);
    }
    store.closeKey(key);
    return true;
}

}  // namespace

void resetRegistryState() { iRegistryState = 0; }

std::string ReadSetting(const std::string& sSection, const std::string& sKey, const std::string& sDefault) {
    std::string result;
    if (RegistryWritable()) {
        if (!QueryRegistryValue(HKEY_LOCAL_MACHINE, sectionKey(sSection), sKey, result))
            result = sDefault;
    } else {
        result = userStoreValue(sSection, sKey).value_or(sDefault);
    }
    if (result == kNullPlaceholder) result.clear();
    return result;
}

bool RegistryWritable() {
    if (iRegistryState == 0) {
        // Threads test one after another: one thread's test value must not overwrite
        // another's between its write and its read-back.
        static std::mutex testMutex;
        std::lock_guard lock(testMutex);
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
    const RegistryStore store = machineStore();
    RegistryKey key;
    if (std::int32_t error = store.createKey(hKey, sKeyName, key)) return error;
    // The text's own characters only: no terminating zero is stored.
    if (std::int32_t error = store.setValue(key, sValueName, REG_SZ, toRegistryText(sValue))) {
        store.closeKey(key);
        return error;
    }
    return store.closeKey(key);
}

std::optional<std::string> ReadUserSetting(const std::string& sSection, const std::string& sKey) {
    std::optional<std::string> value = userStoreValue(sSection, sKey);
    if (value) value = withoutPlaceholder(*value);
    return value;
}

std::optional<std::string> ReadMachineSetting(const std::string& sSection, const std::string& sKey) {
    std::string value;
    if (!queryMachineValue(HKEY_LOCAL_MACHINE, sectionKey(sSection), sKey, kKeyQueryValue, value)) return std::nullopt;
    return withoutPlaceholder(value);
}

}  // namespace brackwell
