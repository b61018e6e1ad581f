#include "settings/registry.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace brackwell {

namespace {

// A root handle as the component passes it (0x80000002 for HKEY_LOCAL_MACHINE): the
// system's predefined handles are those 32-bit values sign-extended.
HKEY rootHandle(std::uint32_t root) {
    // Going through LONG turns 0x80000002 into 0xFFFFFFFF80000002 in a 64-bit process; widened as
    // an unsigned number it would match no predefined handle.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

HKEY& handleOf(RegistryKey& key) { return reinterpret_cast<HKEY&>(key.handle); }
HKEY handleOf(const RegistryKey& key) { return static_cast<HKEY>(key.handle); }

// The host is a 32-bit program, and it and its installer keep the machine-wide settings in
// the registry's 32-bit view (under WOW6432Node on 64-bit Windows): both DLLs open, create,
// read and write there, so that both read the one store. On 32-bit Windows the flag is
// ignored; keys outside the redirected part (HKEY_CURRENT_USER\Software) are the same in
// either view.
constexpr REGSAM kHostView = KEY_WOW64_32KEY;

}  // namespace

std::int32_t RegistryStore::openKey(std::uint32_t root, std::string_view subKey, std::uint32_t access,
                                    RegistryKey& key) const {
    return ::RegOpenKeyExA(rootHandle(root), platform::toAnsi(subKey).c_str(), 0, access | kHostView, &handleOf(key));
}

std::int32_t RegistryStore::queryValue(const RegistryKey& key, std::string_view name, std::uint32_t& type,
                                       unsigned char* data, std::uint32_t& size) const {
    DWORD valueType = 0;
    // On entry the size is the room in data, on return the bytes the value takes, so after
    // ERROR_MORE_DATA the caller knows how much to provide.
    DWORD valueSize = size;
    const LSTATUS status =
        ::RegQueryValueExA(handleOf(key), platform::toAnsi(name).c_str(), nullptr, &valueType, data, &valueSize);
    type = valueType;
    size = valueSize;
    return status;
}

std::int32_t RegistryStore::createKey(std::uint32_t root, std::string_view subKey, RegistryKey& key) const {
    // RegCreateKeyA would open the process's own view; the key is created or opened in the
    // host's, with the one right that writing its value needs.
    return ::RegCreateKeyExA(rootHandle(root), platform::toAnsi(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_SET_VALUE | kHostView, nullptr, &handleOf(key), nullptr);
}

std::int32_t RegistryStore::setValue(const RegistryKey& key, std::string_view name, std::uint32_t type,
                                     std::string_view data) const {
    // The bytes of data are stored as given, neither converted nor given a terminator.
    return ::RegSetValueExA(handleOf(key), platform::toAnsi(name).c_str(), 0, type,
                            reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

std::int32_t RegistryStore::closeKey(RegistryKey& key) const {
    if (key.handle == nullptr) return ERROR_INVALID_HANDLE;
    const LSTATUS status = ::RegCloseKey(handleOf(key));
    // Cleared even when the close fails, so that a second closeKey returns ERROR_INVALID_HANDLE
    // instead of closing a handle value the system may have reused.
    key.handle = nullptr;
    return status;
}

RegistryStore machineStore() { return RegistryStore(); }

std::string fromRegistryText(const std::string& stored) { return platform::fromAnsi(stored); }
std::string toRegistryText(const std::string& text) { return platform::toAnsi(text); }

}  // namespace brackwell
