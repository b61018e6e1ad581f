#pragma once
// The host's settings: the machine-wide store when a one-time test shows it can be
// written and read back, else the per-user store. On Windows they are the registry's
// HKEY_LOCAL_MACHINE\SOFTWARE\Tollhaven and the per-user application settings under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Tollhaven; on POSIX a registry
// export file and an INI file. (On Windows include this before <windows.h>, whose macros
// carry the same names as the constants here.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brackwell {

// Root handle of the machine-wide store.
inline constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;

// Registry value types.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

// The registry key of the host application's settings.
inline constexpr const char* kSettingsKey = "SOFTWARE\\Tollhaven";
// The application name of the per-user store.
inline constexpr const char* kApplicationName = "Tollhaven";
// A stored text exactly equal to this stands for the empty text.
inline constexpr const char* kNullPlaceholder = "vbNullString";

std::string ReadSetting(const std::string& sSection, const std::string& sKey, const std::string& sDefault);
bool RegistryWritable();
bool QueryRegistryValue(std::uint32_t hKey, const std::string& sKeyName, const std::string& sValueName,
                        std::string& sValue);
std::int32_t WriteRegistryValue(std::uint32_t hKey, const std::string& sKeyName, const std::string& sValueName,
                                const std::string& sValue);

// POSIX: where the two stores live: BRACKWELL_MACHINE_REGISTRY or /etc/tollhaven/machine.reg, and
// BRACKWELL_USER_SETTINGS or $XDG_CONFIG_HOME/tollhaven/settings.ini (~/.config/...).
std::string machineStorePath();
std::string userStorePath();
// POSIX: the office-wide defaults of the per-user store, read-only to it: tollhaven/settings.ini
// under each folder of XDG_CONFIG_DIRS (/etc/xdg when unset), in that order. A setting the
// user's own file does not hold is taken from the first of them that holds it.
std::vector<std::string> systemStorePaths();

// Forgets this thread's registry test, so that the next read tests again (a fresh copy
// of the module state).
void resetRegistryState();

// For the host's own tools, such as the command's settings get and set (the component
// itself reads through ReadSetting and never writes a setting): one store read or written
// directly, whichever answers the component. A read gives nullopt when the store does not
// hold the setting, and "vbNullString" as the empty text; a write keeps everything else
// in the file and raises an Error that names the file when it cannot be made.
std::optional<std::string> ReadUserSetting(const std::string& sSection, const std::string& sKey);
void WriteUserSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue);
// The machine-wide store is read even where it cannot be written (and so does not answer
// the component). A value stored as a number (REG_DWORD) stays one when the new text is a
// number that fits; any other is written as text (REG_SZ). (The writes of the machine-wide
// store are POSIX's, where it is a file.)
std::optional<std::string> ReadMachineSetting(const std::string& sSection, const std::string& sKey);
void WriteMachineSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue);

// POSIX: a setting with the file that answered it, as the per-user store reads it (the
// user's own file, then the system files) or from the system files alone; "vbNullString"
// reads as the empty text. The system write goes to the first of systemStorePaths(),
// readable by every user, and raises an Error that names the file when it cannot be made.
struct StoredSetting {
    std::string value;
    std::string file;
};
std::optional<StoredSetting> FindUserSetting(const std::string& sSection, const std::string& sKey);
std::optional<StoredSetting> FindSystemSetting(const std::string& sSection, const std::string& sKey);
void WriteSystemSetting(const std::string& sSection, const std::string& sKey, const std::string& sValue);

}  // namespace brackwell
