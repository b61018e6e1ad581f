#pragma once
// Files as the component sees them: whether an ordinary file exists, the component's own
// folder, and joining a folder and a name with the platform's separator.

#include <string>

namespace brackwell::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for an existing regular file that is not hidden (its name does not start with a
// dot; on Windows, neither hidden nor system file); folders and other kinds of file do
// not count.
bool isOrdinaryFile(const std::string& path);

// The folder that holds the component: BRACKWELL_HOME when set, else the folder of the
// shared library (on Windows, the DLL), or of the executable when the library is linked in.
std::string componentFolder();

// folder + separator + name; an empty folder gives the name at the root ("/name", "\\name").
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace brackwell::platform
