/*
 * Locates the component's folder and does the file work that needs Win32 calls: identifying,
 * creating, appending and flushing. Paths come in as narrow strings and go through toWide before
 * each call. Failures come back as false, nullopt or an errno value, except that flushing gives up
 * silently. The only state kept between calls is the module's folder.
 */
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/files.h"
#include "platform/windows/wide_text.h"

namespace brackwell::platform {

// Goes by attributes alone, so a name that starts with a dot is still ordinary here unless it is
// also marked hidden or system.
bool isOrdinaryFile(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(toWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::string componentFolder() {
    // Read at every call, ahead of the stored folder, so setting the variable later still takes
    // effect.
    if (const char* home = std::getenv("BRACKWELL_HOME"); home != nullptr && *home != '\0') return home;
    // Found once: the module that holds this function, the DLL or the program it is linked into.
    static const std::string folder = [] {
        // The lookup by address takes no reference on the module, so there is nothing to release.
        HMODULE module = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&componentFolder), &module);
        std::wstring name(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
            if (length == 0) return std::string(".");
            // A name that fits returns its length without the terminator, which is less than the
            // buffer's size; a truncated one returns the full size. So 260 characters returned for
            // a buffer of 260 means another try with 520.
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

std::string defaultDataFolder() { return componentFolder(); }

std::optional<FileVersion> fileVersion(const std::string& path) {
    // Asking for attributes only, and sharing everything, lets this work while others have the
    // file open. The backup flag is what allows a folder to be opened too.
    HANDLE file = ::CreateFileW(toWide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    // Two queries are needed: the first gives volume, index and size, the second the change time,
    // which the first lacks.
    const bool read = ::GetFileInformationByHandle(file, &information) &&
                      ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    ::CloseHandle(file);
    if (!read) return std::nullopt;
    // The high half is widened before the shift, or its bits would be lost: high 1 and low 5 give
    // 4294967301.
    auto wide = [](DWORD high, DWORD low) { return std::uint64_t{high} << 32 | low; };
    return FileVersion{information.dwVolumeSerialNumber, wide(information.nFileIndexHigh, information.nFileIndexLow),
                       wide(information.nFileSizeHigh, information.nFileSizeLow), basic.LastWriteTime.QuadPart,
                       basic.ChangeTime.QuadPart};
}

namespace {

// Tries `base` with random suffixes until `create` makes one that did not exist; 0 or the
// errno of the failure.
template <typename Create>
int createUnique(const std::string& base, std::string& created, Create create) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + std::to_string(random() % 1000000);
        // Creating is itself the test for existence, so two processes cannot both be given the
        // same name. On failure `create` must leave the thread's last error as the system call set
        // it, since it is read next.
        if (create(toWide(name))) {
            created = name;
            return 0;
        }
        const DWORD error = ::GetLastError();
        // Only a name already taken is worth another suffix; any other error would recur, so it
        // ends the search at once.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
    }
    // A hundred taken names in a row; `created` is left as it was.
    return EEXIST;
}

}  // namespace

int createUniqueFile(const std::string& base, std::string& created) {
    return createUnique(base + ".", created, [](const std::wstring& name) {
        HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        ::CloseHandle(file);
        return true;
    });
}

int createUniqueFolder(const std::string& base, std::string& created) {
    return createUnique(base, created,
                        [](const std::wstring& name) { return ::CreateDirectoryW(name.c_str(), nullptr) != 0; });
}

bool appendToTextFile(const std::string& path, const std::string& text) {
    // Append access without general write access makes the system put each write at the end of the
    // file. Sharing for reading only means that a second writer fails to open it meanwhile and
    // gets false.
    HANDLE file = ::CreateFileW(toWide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const std::string ansi = toAnsi(text);
    DWORD written = 0;
    const bool ok = ::WriteFile(file, ansi.data(), static_cast<DWORD>(ansi.size()), &written, nullptr) &&
                    written == ansi.size();
    // The close comes first in the condition so that the handle is released even after a failed or
    // short write.
    return ::CloseHandle(file) && ok;
}

void flushToDisk(const std::string& path) {
    // Flushing requires a handle with write access, so a read-only file is left unflushed.
    HANDLE file = ::CreateFileW(toWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    ::FlushFileBuffers(file);
    ::CloseHandle(file);
}

void keepAttributes(const std::string&, const std::string&) {}

}  // namespace brackwell::platform
