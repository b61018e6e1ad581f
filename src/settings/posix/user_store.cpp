/*
 * Locates the two settings files and reads or writes single settings in them: the per-user store
 * is an INI file, the machine-wide one a registry file. User reads go through a per-thread cache
 * of the parsed text; user writes change a copy of it and replace the file. Machine writes go
 * through RegistryStore, which creates the key if needed, looks up the type already stored and
 * then sets the value. Failures are thrown as Error.
 */
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/error.h"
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

Error userStoreError(const std::string& what, const std::string& path, int error) {
    return Error(kPathFileAccessError, kComponentSource,
                 "cannot " + what + " the per-user settings file " + path + ": " + describeError(error));
}

// The per-user store read afresh, parsed again only when its text differs from this
// thread's read before (the header of every property reads it).
const IniFile& readUserStore(const std::string& path) {
    struct Parsed {
        std::string content;
        IniFile file;
    };
    // The comparison below looks at the text and not at the path, since equal text parses to the
    // same result. Being per thread, the cache needs no lock.
    thread_local std::optional<Parsed> last;
    StoreFileText text = readStoreFile(path);
    if (text.error != 0) throw userStoreError("read", path, text.error);
    if (!last || last->content != text.content) {
        // Parsing comes first, because the next line moves the text into the cache.
        IniFile file = IniFile::parse(text.content);
        last = Parsed{std::move(text.content), std::move(file)};
    }
    // Runs on each call, so malformed lines are reported again even when the cached parse is
    // reused.
    reportProblems(path, last->file.problems());
    // The reference points into the cache, and a later call on this thread may replace what it
    // refers to.
    return last->file;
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

// Tries BRACKWELL_USER_SETTINGS as a full path, then XDG_CONFIG_HOME, then HOME and last the home
// folder in the password database. With only HOME=/home/x set, the result is
// /home/x/.config/tollhaven/settings.ini.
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
        // The call can return 0 and still find no user, hence the test of found. pw_dir points
        // into buffer, so it is copied into home before buffer goes out of scope.
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    if (home.empty())
        throw Error(kPathFileAccessError, kComponentSource,
                    "no home folder to hold the per-user settings; set HOME or BRACKWELL_USER_SETTINGS");
    return home + "/.config" + kRelative;
}

// A missing file counts as empty and gives nullopt; a file that cannot be read throws.
std::optional<std::string> userStoreValue(const std::string& sSection, const std::string& sKey) {
    return readUserStore(userStorePath()).value(sSection, sKey);
}

void WriteUserSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    if (auto why = IniFile::unwritable(sSection, sKey, sValue))
        throw Error(kInvalidArgument, kComponentSource,
                    "cannot store the setting " + sSection + "/" + sKey + ": " + *why);
    const std::string path = userStorePath();
    // This is a copy, so a failed write leaves the cached parse in step with its text. After a
    // successful write the next read sees different text and parses it again.
    IniFile file = readUserStore(path);
    file.setValue(sSection, sKey, sValue);
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The folders must exist first, because replaceFile creates its temporary file beside the
    // target. A bare file name has no parent folder and skips this.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) throw userStoreError("write", path, ec.value());
    if (int error = replaceFile(path, file.text())) throw userStoreError("write", path, error);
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
