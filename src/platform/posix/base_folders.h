#pragma once
// The user's and the system's base folders for settings and data, as the freedesktop.org
// base-directory rules name them: XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CONFIG_DIRS, with
// their defaults (~/.config, ~/.local/share, /etc/xdg). A relative folder in any of them
// is ignored, as the rules ask.

#include <string>
#include <vector>

namespace brackwell::platform {

// The user's home folder: HOME, else the password database's entry for this user; empty
// when neither gives one.
std::string homeFolder();

// The user's folder of `variable` (XDG_CONFIG_HOME, XDG_DATA_HOME), else `underHome` below
// the home folder (".config", ".local/share"); empty when there is no home folder either.
std::string userBaseFolder(const char* variable, const char* underHome);

// The system's configuration folders in the order they are searched: XDG_CONFIG_DIRS
// (colon-separated), else /etc/xdg.
std::vector<std::string> systemConfigFolders();

}  // namespace brackwell::platform
