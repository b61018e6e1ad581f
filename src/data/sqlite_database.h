#pragma once
// The data engine's Database over an SQLite connection: runs Jet-dialect queries as lazy,
// forward-only recordsets whose fields keep one type for all rows. Serves SQLite files opened
// read-only and the in-memory copies of the host's Jet files alike.

#include <memory>
#include <string>

#include "core/error.h"
#include "data/dao.h"

struct sqlite3;

namespace brackwell::dao {

class SqliteDatabase : public Database {
public:
    // Opens an SQLite file shared and read-only (nothing can be written through it). A file
    // that SQLite cannot read as a database is error 3343; one it cannot open, 3051.
    static DatabasePtr openFile(const std::string& path);

    // Takes over a connection, made read-only here; `name` is what Name() answers.
    SqliteDatabase(sqlite3* handle, std::string name);
    ~SqliteDatabase() override;

    std::string Name() const override { return name_; }
    RecordsetPtr OpenRecordset(const std::string& sql, std::int16_t type = dbOpenForwardOnly,
                               std::int16_t lockEdit = dbReadOnly) override;

    struct Connection;

private:
    std::shared_ptr<Connection> connection_;
    std::string name_;
};

// The name under which SQLite is given a file: its absolute path, so that SQLite never takes
// a relative name such as "file:x?mode=ro" for a URI or ":memory:" for a database in memory.
std::string sqliteFileName(const std::string& path);

// Errors of opening a database file, each naming the file: 3343 for a file that is no
// database this engine knows, 3051 for one it may not or cannot open, 3049 for a database
// file that cannot be read (damaged, or of a version the engine does not read).
Error unrecognizedFormat(const std::string& path);
Error cannotOpen(const std::string& path, const std::string& reason);
Error cannotRead(const std::string& path, const std::string& reason);

}  // namespace brackwell::dao
