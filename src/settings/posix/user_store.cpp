#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/error.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "settings/store_file.h"

namespace brackwell {

namespace {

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

std::optional<std::string> ReadUserSetting(const std::string& sSection, const std::string& sKey) {
    return loadUserStore(userStorePath()).value(sSection, sKey);
}

void WriteUserSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    if (auto why = IniFile::unwritable(sSection, sKey, sValue))
        throw Error(kInvalidArgument, kComponentSource,
                    "cannot store the setting " + sSection + "/" + sKey + ": " + *why);
    std::string path = userStorePath();
    IniFile file = loadUserStore(path);
    file.setValue(sSection, sKey, sValue);
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) throw userStoreError("write", path, ec.value());
    if (int error = replaceFile(path, file.text())) throw userStoreError("write", path, error);
}

}  // namespace brackwell
