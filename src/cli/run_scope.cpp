#include "cli/run_scope.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "cli/command_error.h"
#include "office/folder_lock.h"
#include "platform/files.h"
#include "settings/ini_file.h"
#include "settings/registry_file.h"
#include "settings/settings.h"
#include "settings/store_file.h"

namespace brackwell::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMachineVariable = "BRACKWELL_MACHINE_REGISTRY";
constexpr const char* kUserVariable = "BRACKWELL_USER_SETTINGS";

constexpr std::string_view kRunFolderPrefix = "brackwell-run-";
constexpr std::string_view kNewFolderPrefix = "brackwell-new-";
// A file in a run's folder that says its run holds the lock on the folder. Earlier versions'
// runs took no lock and made no such file: their folders, live or not, are left alone.
constexpr const char* kLockedMark = "locked";

// Removes the folders of this user's runs in `temporary` that no live run holds: left by
// runs that were killed.
void removeEndedRunFolders(const fs::path& temporary) {
    std::error_code ec;
    std::vector<fs::path> ended;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary, ec)) {
        struct stat info {};
        if (!entry.path().filename().string().starts_with(kRunFolderPrefix) ||
            ::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
            ::lstat((entry.path() / kLockedMark).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (office::FolderLock(entry.path()).state() == office::FolderLock::State::Held) ended.push_back(entry.path());
    }
    for (const fs::path& folder : ended) fs::remove_all(folder, ec);
}

// Copies a store's file for the run. What is malformed in it is told once, against the
// user's own file, not against the copy the component then reads.
template <typename StoreFile>
void copyStore(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(from, ec) && !fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
        throw RunFailure("cannot copy the settings file " + from.string() + " for this run: " + ec.message());
    }
    if (const StoreFileText text = readStoreFile(from.string()); text.error == 0)
        reportProblems(from.string(), StoreFile::parse(text.content).problems());
    reportNothingOfCopy(to.string());
}

}  // namespace

RunScope::RunScope() {
    const fs::path temporary = fs::temp_directory_path();
    removeEndedRunFolders(temporary);
    // Made under another name and renamed once locked, so that a folder of a run's name is
    // locked for as long as its run lives.
    for (;;) {
        std::string pattern = (temporary / (std::string(kNewFolderPrefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw RunFailure("cannot create a temporary folder for this run's settings in " + temporary.string() +
                             "; set TMPDIR to a writable folder");
        }
        lock_.emplace(pattern);
        std::ofstream(fs::path(pattern) / kLockedMark);
        const fs::path named =
            temporary / (std::string(kRunFolderPrefix) + fs::path(pattern).filename().string().substr(kNewFolderPrefix.size()));
        if (::renameat2(AT_FDCWD, pattern.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0) {
            folder_ = named;
            break;
        }
        const int error = errno;
        ::rmdir(pattern.c_str());
        if (error != EEXIST) {
            throw RunFailure("cannot create a temporary folder for this run's settings in " + temporary.string() +
                             " (" + std::strerror(error) + "); set TMPDIR to a writable folder");
        }
    }
    removal_.emplace(folder_.string());
    try {
        fs::path machine = machineStorePath();
        // The component reads the machine-wide store only when it can write there.
        machineStoreInUse_ = canReplaceFile(machine.string());
        if (machineStoreInUse_) {
            copyStore<RegistryFile>(machine, folder_ / "machine.reg");
            pointAt(kMachineVariable, folder_ / "machine.reg");
        } else {
            // The user's machine-wide store cannot be written, so the component reads the
            // per-user store; a path below a plain file keeps the copy unwritable as well.
            std::ofstream(folder_ / "unwritable");
            pointAt(kMachineVariable, folder_ / "unwritable" / "machine.reg");
        }
        copyStore<IniFile>(userStorePath(), folder_ / "settings.ini");
        pointAt(kUserVariable, folder_ / "settings.ini");
    } catch (...) {
        restore();
        throw;
    }
    resetRegistryState();
}

RunScope::~RunScope() { restore(); }

// Leaves nothing to undo, so a second call changes no variable and removes no folder. A variable
// that was unset before is unset again, not left as an empty string.
void RunScope::restore() {
    for (const auto& [variable, value] : savedEnvironment_) {
        if (value) {
            ::setenv(variable.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(variable.c_str());
        }
    }
    savedEnvironment_.clear();
    resetRegistryState();
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of the destructor. The
    // interrupt guard is released after this, so the folder stays covered until then.
    if (!folder_.empty()) fs::remove_all(folder_, ec);
    folder_.clear();
    removal_.reset();
}

void RunScope::pointAt(const char* variable, const fs::path& path) {
    // The value is saved on the first redirection only; a later one would otherwise record the
    // copy's path as the value to put back.
    if (!savedEnvironment_.count(variable)) {
        const char* previous = std::getenv(variable);
        savedEnvironment_[variable] = previous ? std::optional<std::string>(previous) : std::nullopt;
    }
    ::setenv(variable, path.c_str(), 1);
}

void RunScope::set(const std::string& key, const std::string& value) {
    // The copies are the run's own and are removed when it ends: they need not reach the disk.
    struct Unsynced {
        Unsynced() { setStoreFileSync(false); }
        ~Unsynced() { setStoreFileSync(true); }
        Unsynced(const Unsynced&) = delete;
        Unsynced& operator=(const Unsynced&) = delete;
    } unsynced;
    const std::string section = "Settings";
    // A copy that refuses the write (a malformed store file) refuses the component's
    // registry test as well, and the component then reads the per-user copy.
    if (machineStoreInUse_)
        WriteRegistryValue(HKEY_LOCAL_MACHINE, std::string(kSettingsKey) + "\\" + section, key, value);
    WriteUserSetting(section, key, value);
}

std::unique_ptr<RunScope> RunScope::forDataFolder(const std::string& dir) {
    std::error_code ec;
    fs::path folder = fs::absolute(dir, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        throw UsageError("--data " + dir + ": no such folder; give the folder that holds property.mdb");
    }
    if (!platform::isOrdinaryFile(platform::joinPath(folder.string(), "property.mdb"))) {
        throw UsageError("--data " + dir +
                         ": there is no property.mdb in that folder; give the folder that holds "
                         "the database, or --database FILE");
    }
    // Built after the checks, so a wrong path is reported before the environment changes. The
    // private constructor is out of reach of std::make_unique, hence the plain new.
    std::unique_ptr<RunScope> scope(new RunScope());
    scope->set("apppath", folder.lexically_normal().string());
    // A networked location in the user's settings would be tried before the data folder.
    scope->set("Networkable", "0");
    return scope;
}

std::unique_ptr<RunScope> RunScope::forDatabaseFile(const std::string& file) {
    std::error_code ec;
    fs::path path = fs::absolute(file, ec);
    // Tested ahead of the missing file, so that a folder gets the message that leads to --data.
    if (!ec && fs::is_directory(path, ec)) {
        throw UsageError("--database " + file +
                         " is a folder; give the database file itself, or --data DIR for the folder that holds "
                         "property.mdb");
    }
    if (ec || !platform::isOrdinaryFile(path.string())) {
        throw UsageError("--database " + file + ": no such file; give the path of the database file");
    }
    std::unique_ptr<RunScope> scope(new RunScope());
    scope->set("Networkable", "1");
    scope->set("DatabaseLocation", path.lexically_normal().string());
    return scope;
}

}  // namespace brackwell::cli
