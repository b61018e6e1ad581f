#pragma once
// The registry calls the settings store makes (open, query, create, set, close). On
// Windows they are the system's own (the ANSI calls, in the registry's 32-bit view, where
// the 32-bit host keeps its settings). On POSIX they are
// served from the machine-wide store file, answering the system's error codes: each open or
// change reads the file afresh, so a store changed by another process is seen; an open
// key holds the file as it stood when it was opened; a change is written back at once,
// atomically. Opening with any right to change the key needs a store the process may
// write, as a key that may be read but not written cannot be opened for writing.

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/registry_file.h"

namespace brackwell {

// System error codes the calls answer.
inline constexpr std::int32_t kErrorSuccess = 0;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorPathNotFound = 3;
inline constexpr std::int32_t kErrorAccessDenied = 5;
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorInvalidParameter = 87;
inline constexpr std::int32_t kErrorDiskFull = 112;
inline constexpr std::int32_t kErrorMoreData = 234;
inline constexpr std::int32_t kErrorBadDatabase = 1009;  // the store file is not one that may be rewritten
inline constexpr std::int32_t kErrorRegistryIoFailed = 1016;

// The access right to read an open key's values, and those that allow it to be changed.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyCreateLink = 0x0020;

struct RegistryKey {
#ifdef _WIN32
    void* handle = nullptr;  // the open HKEY
#else
    std::string path;       // from the root: "HKEY_LOCAL_MACHINE\SOFTWARE\..."
    RegistryFile snapshot;  // the store as it stood when the key was opened
#endif
};

class RegistryStore {
public:
#ifdef _WIN32
    RegistryStore() = default;
#else
    explicit RegistryStore(std::string file) : file_(std::move(file)) {}
#endif

    std::int32_t openKey(std::uint32_t root, std::string_view subKey, std::uint32_t access, RegistryKey& key) const;
    // Copies the value's data into `data` of `size` bytes; `size` becomes the data's size,
    // also when it does not fit (kErrorMoreData).
    std::int32_t queryValue(const RegistryKey& key, std::string_view name, std::uint32_t& type, unsigned char* data,
                            std::uint32_t& size) const;
    // Opens the key, creating it first when it is not there.
    std::int32_t createKey(std::uint32_t root, std::string_view subKey, RegistryKey& key) const;
    std::int32_t setValue(const RegistryKey& key, std::string_view name, std::uint32_t type,
                          std::string_view data) const;
    std::int32_t closeKey(RegistryKey& key) const;

#ifndef _WIN32
private:
    // Reads and parses the file, reporting what was malformed in it.
    std::int32_t load(RegistryFile& file) const;
    std::int32_t mayWrite(const RegistryFile& file) const;
    std::int32_t save(const RegistryFile& file) const;

    std::string file_;
#endif
};

// The machine-wide store: the registry itself on Windows, the file machineStorePath()
// names on POSIX.
RegistryStore machineStore();

// Registry text and the component's UTF-8: the ANSI code page on Windows, unchanged on POSIX.
std::string fromRegistryText(const std::string& stored);
std::string toRegistryText(const std::string& text);

}  // namespace brackwell
