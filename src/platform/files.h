#pragma once
// Files as the component sees them: whether an ordinary file exists, the component's own
// folder, and joining a folder and a name with the platform's separator.

#include <cstdint>
#include <filesystem>
#include <optional>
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
// An installed POSIX library (PREFIX/lib) keeps its layouts and logo in PREFIX/share/brackwell,
// which is then the component's folder.
std::string componentFolder();

// The data folder when the settings name none: the component's folder, except for an
// installed POSIX program, whose default is the user's own ($XDG_DATA_HOME/brackwell, else
// ~/.local/share/brackwell) rather than a folder of the installation.
std::string defaultDataFolder();

// What tells one version of a file from another: the file itself (its device or volume and
// its number there), its size, and when its content and its attributes last changed.
struct FileVersion {
    std::uint64_t device;
    std::uint64_t file;
    std::uint64_t size;
    std::int64_t modified;  // in the system's own units
    std::int64_t changed;
    bool operator==(const FileVersion&) const = default;
};

// The version of the file at `path`, or nothing when it cannot be read.
std::optional<FileVersion> fileVersion(const std::string& path);

// Creates a new, empty file named `base` followed by a unique suffix, readable by all and
// writable by its owner, and puts its name in `created`; returns 0 or the errno of the failure.
int createUniqueFile(const std::string& base, std::string& created);

// Creates a new, empty folder named `base` followed directly by a unique suffix, open to
// its owner alone, and puts its name in `created`; returns 0 or the errno of the failure.
int createUniqueFolder(const std::string& base, std::string& created);

// Appends text to a file, creating it; false when it cannot be written. On Windows the
// path reaches the system as UTF-16 and the text is written in the ANSI code page.
bool appendToTextFile(const std::string& path, const std::string& text);

// Writes a file's data through to the disk (best effort), before it replaces another.
void flushToDisk(const std::string& path);

// Gives the file at `replacement`, about to take the place of the regular file at `replaced`,
// that file's owner, group and permissions, as far as the process may set them (best effort;
// nothing when `replaced` is not a regular file). When the group cannot be kept, the group's
// permissions are left off rather than granted to another group. On Windows the new file
// has the folder's inherited permissions, as any new file there: nothing to do.
void keepAttributes(const std::string& replaced, const std::string& replacement);

// folder + separator + name; an empty folder gives the name at the root ("/name", "\\name").
std::string joinPath(const std::string& folder, const std::string& name);

// Paths are UTF-8 text in the component; these turn them into the standard library's paths
// and back, whatever the system's narrow encoding (Windows' is its ANSI code page).
std::filesystem::path filePath(const std::string& utf8);
std::string utf8Path(const std::filesystem::path& path);

}  // namespace brackwell::platform
