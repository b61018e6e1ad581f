/*
 * Gives one run private copies of the two settings stores and points the environment at them, so
 * that a database location can be set without touching the user's files. The two factory functions
 * check the path first, then build the scope, which copies and redirects, and then write the
 * location into the copies. The destructor undoes the redirection and deletes the folder. The
 * environment belongs to the whole process, so the redirection is seen by all code that runs
 * during the scope's life.
 */
#include "cli/run_scope.h"

#include <cstdlib>
#include <fstream>

#include "cli/command_error.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "settings/store_file.h"

namespace brackwell::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMachineVariable = "BRACKWELL_MACHINE_REGISTRY";
constexpr const char* kUserVariable = "BRACKWELL_USER_SETTINGS";

// A store that does not exist is no error: nothing is copied, and the run starts without that
// file.
void copyStore(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(from, ec) && !fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
        throw RunFailure("cannot copy the settings file " + from.string() + " for this run: " + ec.message());
    }
}

}  // namespace

RunScope::RunScope() {
    std::string pattern = (fs::temp_directory_path() / "brackwell-run-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on the pattern holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw RunFailure("cannot create a temporary folder for this run's settings in " +
                         fs::temp_directory_path().string() + "; set TMPDIR to a writable folder");
    }
    folder_ = pattern;
    removal_.emplace(pattern);
    // The destructor does not run for an object whose constructor throws, so the changes made so
    // far are undone by hand before the error goes on.
    try {
        // The path is taken before pointAt() changes the variable that can name it; afterwards it
        // would lead to the copy. The user store below keeps the same order.
        fs::path machine = machineStorePath();
        // The component reads the machine-wide store only when it can write there.
        machineStoreInUse_ = canReplaceFile(machine.string());
        if (machineStoreInUse_) {
            copyStore(machine, folder_ / "machine.reg");
            pointAt(kMachineVariable, folder_ / "machine.reg");
        } else {
            // The user's machine-wide store cannot be written, so the component reads the
            // per-user store; a path below a plain file keeps the copy unwritable as well.
            std::ofstream(folder_ / "unwritable");
            pointAt(kMachineVariable, folder_ / "unwritable" / "machine.reg");
        }
        copyStore(userStorePath(), folder_ / "settings.ini");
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
