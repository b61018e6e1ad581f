#pragma once
// Where one run's data lies when the command line says so (--data, --database). The
// component still finds its database through its settings: the run gets a private copy of
// both settings stores with the location written into it, and the environment points the
// component at the copies. The user's own settings files are never written; the copies are
// removed and the environment put back when the scope ends, or by an interrupt that ends
// the program. The copies' folder is locked while the run lives, and marked as locked; a run
// removes the marked folders that killed runs of the same user left, which no run holds.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "office/folder_lock.h"
#include "pagewright/interrupt.h"

namespace brackwell::cli {

class RunScope {
public:
    // The data folder DIR: "apppath" = DIR and "Networkable" = 0. A UsageError when DIR
    // holds no property.mdb.
    static std::unique_ptr<RunScope> forDataFolder(const std::string& dir);
    // The database file FILE: "Networkable" = 1 and "DatabaseLocation" = FILE. A
    // UsageError when there is no such file.
    static std::unique_ptr<RunScope> forDatabaseFile(const std::string& file);

    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    RunScope();
    // Writes a "Settings" value into whichever copy the component will read.
    void set(const std::string& key, const std::string& value);
    // Puts the environment back and removes the copies.
    void restore();
    void pointAt(const char* variable, const std::filesystem::path& path);

    std::optional<office::FolderLock> lock_;
    std::filesystem::path folder_;
    std::optional<pagewright::RemovedOnInterrupt> removal_;
    bool machineStoreInUse_ = false;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

}  // namespace brackwell::cli
