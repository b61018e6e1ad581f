#include <windows.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/windows/wide_text.h"

namespace brackwell::platform {

bool isOrdinaryFile(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(toWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::string componentFolder() {
    if (const char* home = std::getenv("BRACKWELL_HOME"); home != nullptr && *home != '\0') return home;
    // Found once: the module that holds this function, the DLL or the program it is linked into.
    static const std::string folder = [] {
        HMODULE module = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&componentFolder), &module);
        std::wstring name(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
            if (length == 0) return std::string(".");
            if (length < name.size()) {
                name.resize(length);
                break;
            }
            name.resize(name.size() * 2);
        }
        const std::size_t slash = name.find_last_of(L"\\/");
        return fromWide(slash == std::wstring::npos ? std::wstring(L".") : name.substr(0, slash));
    }();
    return folder;
}

}  // namespace brackwell::platform
