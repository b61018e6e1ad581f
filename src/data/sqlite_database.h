#pragma once
// The data engine's Database over an SQLite connection: runs Jet-dialect queries as
// forward-only recordsets, read whole when opened, whose fields keep one type for all rows.
// Queries of one shape (the same text but for its literal values) share one prepared
// statement. Serves SQLite files opened read-only and the in-memory copies of the host's Jet
// files alike.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "data/dao.h"
#include "data/statement_cache.h"

struct sqlite3;
struct sqlite3_stmt;

namespace brackwell::jet {
struct QueryShape;
struct SelectItem;
struct ShapeValue;
}  // namespace brackwell::jet

namespace brackwell::dao {

struct Rows;

class SqliteDatabase : public Database {
public:
    // Opens an SQLite file shared and read-only (nothing can be written through it). A file
    // that SQLite cannot read as a database is error 3343; one it cannot open, 3051.
    static DatabasePtr openFile(const std::string& path);

    // Takes over a connection, made read-only here; `name` is what Name() answers. Up to
    // `statementCacheSize` prepared statements are kept by query shape; with 0 every query
    // is prepared afresh from its own text.
    SqliteDatabase(sqlite3* handle, std::string name, std::size_t statementCacheSize = statementCacheSizeSetting());
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::string Name() const override { return name_; }
    // Another read-only connection to the database that `owner` holds in memory (a Jet
    // file's copy), for another thread: it reads the same memory, keeping `owner` alive,
    // without copying it. nullptr when `owner`'s database is no copy in memory.
    static std::shared_ptr<SqliteDatabase> memoryReader(const std::shared_ptr<const SqliteDatabase>& owner);
    // Whether a query's statement comes from the cache or from its own text, what it returns
    // and every error it raises are the same.
    RecordsetPtr OpenRecordset(const std::string& sql, std::int16_t type = dbOpenForwardOnly,
                               std::int16_t lockEdit = dbReadOnly) override;

    // The number of prepared statements kept: BRACKWELL_STATEMENT_CACHE when it holds a
    // whole number (0 turns the cache off), else 64.
    static std::size_t statementCacheSizeSetting();

private:
    static constexpr int kNotRun = -1;
    RecordsetPtr openShape(const jet::QueryShape& shape, const std::string& sql);
    RecordsetPtr runKept(std::string_view shape, StatementCache::Entry& entry, const std::vector<jet::ShapeValue>& values,
                         const std::string& sql);
    int run(StatementCache::Entry& entry, const std::vector<jet::ShapeValue>& values, Rows& rows, std::string& message);
    RecordsetPtr openText(const std::string& sql);
    // The error of a statement whose run failed with `rc`.
    Error readFailure(int rc, const std::string& message, const std::string& sql) const;
    std::shared_ptr<const ColumnSet> describeColumns(sqlite3_stmt* statement);
    std::optional<VarType> typeOfExpression(const jet::SelectItem& item, const std::string& from);

    sqlite3* db_;
    // The database whose memory this one reads (memoryReader), kept while it does.
    std::shared_ptr<const SqliteDatabase> memoryOwner_;
    std::string name_;
    StatementCache statements_;
    // Declared types of the argument of max()/min() columns, by the probe query that found
    // them; the FROM clauses of the component's queries repeat from property to property.
    std::unordered_map<std::string, std::optional<VarType>> probedTypes_;
};

// Sets SQLite up for use on several threads (no lock of its own around every allocation);
// to be called before any use of SQLite (the engine's OpenDatabase does).
void configureSqlite();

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
