// settings.h first: <windows.h> defines macros of the same names as its constants.
#include "settings/settings.h"

#include <windows.h>

#include "core/error.h"
#include "platform/windows/wide_text.h"
#include "settings/user_store.h"

namespace brackwell {

namespace {

constexpr std::int32_t kPathFileAccessError = 75;

// The per-user application settings of a section, as the host's language keeps them.
std::wstring sectionKey(const std::string& sSection) {
    return L"Software\\VB and VBA Program Settings\\" + platform::toWide(kApplicationName) + L"\\" +
           platform::toWide(sSection);
}

// Only builds the error, the caller throws it; `what` is the verb of the message, "read" or
// "write".
Error userStoreError(const std::string& what, const std::string& sSection, LSTATUS status) {
    return Error(kPathFileAccessError, kComponentSource,
                 "cannot " + what + " the per-user settings of section " + sSection + " (system error " +
                     std::to_string(status) + ")");
}

}  // namespace

std::optional<std::string> userStoreValue(const std::string& sSection, const std::string& sKey) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, sectionKey(sSection).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring name = platform::toWide(sKey);
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> result;
    // The first query passes no buffer and fetches just the type and the size in bytes, terminator
    // included if one was stored.
    LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    // A value of another type counts as none: status stays ERROR_SUCCESS and the result stays
    // empty.
    if (status == ERROR_SUCCESS && type == REG_SZ) {
        // One character more than reported leaves room for an odd byte count, which the division
        // rounds down. "ab" stored with its terminator takes 6 bytes, so the buffer gets 4
        // characters, 8 bytes.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
        if (status == ERROR_SUCCESS) {
            // Cut to what the second query returned, then freed of terminators: 6 bytes make 3
            // characters, and dropping the final null leaves "ab". The registry may hold a string
            // without a terminator, so its presence is not assumed.
            text.resize(size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            result = platform::fromWide(text);
        }
    }
    ::RegCloseKey(key);
    // Thrown only after the key is closed, so the handle does not leak. A value that does not
    // exist is no error but an empty result.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) throw userStoreError("read", sSection, status);
    return result;
}

void WriteUserSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    HKEY key = nullptr;
    // Creates the key with any missing parents or opens the existing one, so a section's first
    // setting needs no preparation.
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, sectionKey(sSection).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                       nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) throw userStoreError("write", sSection, status);
    const std::wstring text = platform::toWide(sValue);
    // The size counts bytes and includes the terminator: "ab" gives (2 + 1) * 2 = 6. An empty text
    // is stored as 2 bytes, and userStoreValue returns it as an empty string, not as a missing
    // value.
    status = ::RegSetValueExW(key, platform::toWide(sKey).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw userStoreError("write", sSection, status);
}

}  // namespace brackwell
