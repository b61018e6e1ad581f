#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "platform/posix/base_folders.h"
#include "settings/ini_file.h"
#include "settings/registry.h"
#include "settings/settings.h"
#include "settings/store_file.h"
#include "settings/user_store.h"

namespace brackwell {

namespace {

constexpr std::uint32_t kReadBufferSize = 1024;
// Run-time errors of the stores' files.
constexpr std::int32_t kInvalidArgument = 5;
constexpr std::int32_t kPathFileAccessError = 75;

// An unset variable and an empty one give the same empty string, so callers treat both as not set.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The path of the store's file below a settings folder, the same for the user's file and
// the system's.
constexpr const char* kStoreFile = "/tollhaven/settings.ini";

// The user's own file of the per-user store, or one of the system's files beneath it.
enum class UserStoreFile { Own, System };

std::string fileName(UserStoreFile which) {
    return which == UserStoreFile::Own ? "the per-user settings file " : "the system settings file ";
}

Error userStoreError(const std::string& what, const std::string& path, int error,
                     UserStoreFile which = UserStoreFile::Own) {
    return Error(kPathFileAccessError, kComponentSource,
                 "cannot " + what + " " + fileName(which) + path + ": " + describeError(error));
}

// A file of the per-user store read afresh, parsed again only when its text differs from
// this thread's read of it before (the header of every property reads them).
const IniFile& readUserStore(const std::string& path, UserStoreFile which = UserStoreFile::Own) {
    struct Parsed {
        std::string content;
        IniFile file;
    };
    thread_local std::map<std::string, Parsed> last;
    StoreFileText text = readStoreFile(path);
    if (text.error != 0) throw userStoreError("read", path, text.error, which);
    auto parsed = last.find(path);
    if (parsed == last.end() || parsed->second.content != text.content) {
        // The files of a few stores at most: the user's own (or a run's copy) and the system's.
        constexpr std::size_t kFiles = 8;
        if (parsed == last.end() && last.size() >= kFiles) last.clear();
        IniFile file = IniFile::parse(text.content);
        parsed = last.insert_or_assign(path, Parsed{std::move(text.content), std::move(file)}).first;
    }
    reportProblems(path, parsed->second.file.problems());
    return parsed->second.file;
}

// The first of the per-user store's files that holds the setting, in the order they are
// read: the user's own, then the system's.
std::optional<StoredSetting> findIn(const std::vector<std::pair<std::string, UserStoreFile>>& files,
                                    const std::string& sSection, const std::string& sKey) {
    for (const auto& [path, which] : files) {
        if (std::optional<std::string> value = readUserStore(path, which).value(sSection, sKey))
            return StoredSetting{std::move(*value), path};
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, UserStoreFile>> systemFiles() {
    std::vector<std::pair<std::string, UserStoreFile>> files;
    for (std::string& path : systemStorePaths()) files.emplace_back(std::move(path), UserStoreFile::System);
    return files;
}

std::vector<std::pair<std::string, UserStoreFile>> userStoreFiles() {
    std::vector<std::pair<std::string, UserStoreFile>> files = systemFiles();
    files.emplace(files.begin(), userStorePath(), UserStoreFile::Own);
    return files;
}

std::optional<StoredSetting> withoutPlaceholder(std::optional<StoredSetting> found) {
    if (found && found->value == kNullPlaceholder) found->value.clear();
    return found;
}

// Makes `folder` and the folders above it that are missing; those made here get `mode` when
// given, whatever the umask. Folders that were there are left as they are.
void makeFolders(const std::filesystem::path& folder, std::optional<mode_t> mode, std::error_code& ec) {
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path f = folder; !f.empty() && !std::filesystem::exists(f, ec) && !ec; f = f.parent_path()) {
        missing.push_back(f);
        if (f == f.parent_path()) break;
    }
    for (auto f = missing.rbegin(); f != missing.rend() && !ec; ++f) {
        if (std::filesystem::create_directory(*f, ec) && mode) ::chmod(f->c_str(), *mode);
    }
}

// Writes one setting into a file of the per-user store, keeping everything else in it and
// creating its folders; a new file and new folders get `newMode` and 0755 when given (the
// system's file, which every user reads), else what the umask leaves.
void writeStoreFile(const std::string& path, UserStoreFile which, const std::string& sSection,
                    const std::string& sKey, const std::string& sValue, std::optional<unsigned> newMode) {
    if (auto why = IniFile::unwritable(sSection, sKey, sValue))
        throw Error(kInvalidArgument, kComponentSource,
                    "cannot store the setting " + sSection + "/" + sKey + ": " + *why);
    IniFile file = readUserStore(path, which);
    file.setValue(sSection, sKey, sValue);
    std::error_code ec;
    makeFolders(std::filesystem::path(path).parent_path(), newMode ? std::optional<mode_t>(0755) : std::nullopt, ec);
    if (ec) throw userStoreError("write", path, ec.value(), which);
    if (int error = replaceFile(path, file.text(), newMode)) throw userStoreError("write", path, error, which);
}

// A decimal text that a REG_DWORD holds: digits only, at most 4294967295.
std::optional<std::uint32_t> dwordOf(const std::string& text) {
    // Ten digits is the length of 4294967295 and keeps stoull far from overflow; 4294967296 passes
    // here and is refused below. Leading zeros are accepted, so 007 gives 7.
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
    const std::string config = platform::userBaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        throw Error(kPathFileAccessError, kComponentSource,
                    "no home folder to hold the per-user settings; set HOME or BRACKWELL_USER_SETTINGS");
    return config + kStoreFile;
}

std::vector<std::string> systemStorePaths() {
    std::vector<std::string> paths;
    for (const std::string& folder : platform::systemConfigFolders()) paths.push_back(folder + kStoreFile);
    return paths;
}

std::optional<std::string> userStoreValue(const std::string& sSection, const std::string& sKey) {
    std::optional<StoredSetting> found = findIn(userStoreFiles(), sSection, sKey);
    return found ? std::optional<std::string>(std::move(found->value)) : std::nullopt;
}

std::optional<StoredSetting> FindUserSetting(const std::string& sSection, const std::string& sKey) {
    return withoutPlaceholder(findIn(userStoreFiles(), sSection, sKey));
}

std::optional<StoredSetting> FindSystemSetting(const std::string& sSection, const std::string& sKey) {
    return withoutPlaceholder(findIn(systemFiles(), sSection, sKey));
}

void WriteUserSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    writeStoreFile(userStorePath(), UserStoreFile::Own, sSection, sKey, sValue, std::nullopt);
}

void WriteSystemSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    writeStoreFile(systemStorePaths().front(), UserStoreFile::System, sSection, sKey, sValue, 0644);
}

void WriteMachineSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    const std::string path = machineStorePath();
    RegistryStore store(path);
    RegistryKey key;
    // A new section is saved here and its value by setValue below, so a failure in between leaves
    // the key without the value.
    std::int32_t error = store.createKey(HKEY_LOCAL_MACHINE, std::string(kSettingsKey) + "\\" + sSection, key);
    if (error == kErrorSuccess) {
        // Stored with its terminating zero, as the registry's own tools store text, so that
        // the file shows it as plain "text".
        std::uint32_t type = REG_SZ;
        std::string data = sValue + '\0';
        std::array<unsigned char, kReadBufferSize> buffer{};
        std::uint32_t size = kReadBufferSize;
        std::uint32_t storedType = 0;
        const std::optional<std::uint32_t> number = dwordOf(sValue);
        // The number form is kept only where a REG_DWORD is already stored and the new text fits
        // one. A value that is absent, stored as text or larger than the buffer is written as
        // REG_SZ.
        if (number && store.queryValue(key, sKey, storedType, buffer.data(), size) == kErrorSuccess &&
            storedType == REG_DWORD) {
            type = REG_DWORD;
            data.clear();
            // Lowest byte first, as REG_DWORD data is laid out: 258 becomes the bytes 02 01 00 00.
            for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>(*number >> shift & 0xFF);
        }
        // The result of closeKey is not taken, so error still holds the outcome of the write for
        // the check below.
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
