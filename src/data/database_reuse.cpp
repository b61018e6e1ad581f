/*
 * Answers a request for a Jet file with a new reader on a copy already in memory when one is live
 * for the same file version, and imports the file otherwise. Threads share the connections through
 * one mutex-guarded map, which holds them weakly.
 */
#include "data/database_reuse.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "data/mdb_import.h"
#include "data/sqlite_database.h"
#include "platform/files.h"

namespace brackwell::dao {

namespace {

// The connections to each Jet file's copy, while any of them is held: any one serves.
struct LiveImport {
    platform::FileVersion file;
    std::vector<std::weak_ptr<SqliteDatabase>> connections;
};

std::mutex importsMutex;
std::map<std::string, LiveImport> imports;

}  // namespace

DatabasePtr openJetFile(const std::string& path) {
    // Taken before the import, so that a file changing meanwhile is recorded under its older
    // version and not matched later.
    const std::optional<platform::FileVersion> identity = platform::fileVersion(path);
    if (!identity) return importMdb(path);
    const platform::FileVersion& file = *identity;
    const std::string key = sqliteFileName(path);
    {
        std::lock_guard lock(importsMutex);
        if (auto it = imports.find(key); it != imports.end() && it->second.file == file) {
            std::vector<std::weak_ptr<SqliteDatabase>>& connections = it->second.connections;
            std::erase_if(connections, [](const std::weak_ptr<SqliteDatabase>& c) { return c.expired(); });
            for (const std::weak_ptr<SqliteDatabase>& connection : connections) {
                std::shared_ptr<SqliteDatabase> live = connection.lock();
                if (std::shared_ptr<SqliteDatabase> reader = live ? SqliteDatabase::memoryReader(live) : nullptr) {
                    // push_back may invalidate the loop's iterators, so the function must return
                    // at once.
                    connections.push_back(reader);
                    return reader;
                }
            }
        }
    }
    // The lock is not held during the import, so other threads can go on; two may then import the
    // same file, and the later entry replaces the earlier.
    DatabasePtr imported = importMdb(path);
    if (auto database = std::dynamic_pointer_cast<SqliteDatabase>(imported)) {
        std::lock_guard lock(importsMutex);
        imports[key] = LiveImport{file, {database}};
    }
    return imported;
}

}  // namespace brackwell::dao
