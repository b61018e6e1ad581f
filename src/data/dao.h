#pragma once
// The database contract the component reads through, shaped like the host's data access
// objects: an engine that opens a database file, recordsets walked forward, fields by name.
// Every failure raises an Error whose source is the data engine's and whose description
// says what failed.

#include <cstdint>
#include <memory>
#include <string>

#include "core/variant.h"

namespace brackwell::dao {

inline constexpr const char* kEngineSource = "Brackwell Data Engine";

// Open arguments of OpenRecordset; every query of the component uses these two.
inline constexpr std::int16_t dbOpenForwardOnly = 8;
inline constexpr std::int16_t dbReadOnly = 4;

// Error numbers of the data engine.
namespace errors {
inline constexpr std::int32_t kNoCurrentRecord = 3021;
inline constexpr std::int32_t kFileNotFound = 3024;
inline constexpr std::int32_t kQueryFailed = 3075;
inline constexpr std::int32_t kItemNotFound = 3265;
inline constexpr std::int32_t kUnrecognizedFormat = 3343;
inline constexpr std::int32_t kObjectClosed = 3420;
inline constexpr std::int32_t kCannotOpen = 3051;
inline constexpr std::int32_t kCannotRead = 3049;
inline constexpr std::int32_t kReadOnly = 3027;
inline constexpr std::int32_t kTextAfterStatement = 3142;
}  // namespace errors

// One column of a recordset. Its type is the same for every row (see the engine).
class Field {
public:
    virtual ~Field() = default;
    virtual std::string Name() const = 0;
    // The column's declared type; for an expression column without one, the type of its
    // first non-Null value, and Null while no row has given it a value yet.
    virtual VarType Type() const = 0;
    // The value in the current row; error 3021 when there is no current row.
    virtual Variant Value() const = 0;
};

class Fields {
public:
    virtual ~Fields() = default;
    virtual int Count() const = 0;
    // By name without regard to case; error 3265 naming the field when there is none.
    virtual Field& Item(const std::string& name) = 0;
    virtual Field& Item(int index) = 0;
};

// A forward-only, read-only walk over the rows of a query.
class Recordset {
public:
    virtual ~Recordset() = default;
    virtual bool BOF() const = 0;
    // True past the last row. (EOF itself is a macro of the C library.)
    virtual bool Eof() const = 0;
    virtual void MoveNext() = 0;
    virtual void Close() = 0;
    virtual dao::Fields& Fields() = 0;

    // Shorthand for Fields().Item(name).Value().
    Variant Value(const std::string& name) { return Fields().Item(name).Value(); }
};

using RecordsetPtr = std::shared_ptr<Recordset>;

class Database {
public:
    virtual ~Database() = default;
    virtual std::string Name() const = 0;
    // Runs a query in the host's SQL dialect. Every recordset is forward-only and read-only,
    // whatever `type` and `lockEdit` ask; a query that does not prepare is error 3075, one
    // that would write 3027, text after the statement 3142.
    virtual RecordsetPtr OpenRecordset(const std::string& sql, std::int16_t type = dbOpenForwardOnly,
                                       std::int16_t lockEdit = dbReadOnly) = 0;
};

using DatabasePtr = std::shared_ptr<Database>;

class Workspace {
public:
    std::string Name() const { return "#Default Workspace#"; }
};

class DBEngine {
public:
    // Workspace 0, the default one; any other index is error 3265.
    Workspace& Workspaces(int index);

    // Opens a database file by its content: an SQLite file as it is, a host's Jet file
    // through the import; anything else is error 3343 naming the path. A missing file is
    // error 3024, a folder or a file that may not be read 3051. The file is always opened
    // shared and read-only, whatever `options` and `readOnly` say: nothing is ever written.
    // A Jet file that this engine imported and whose database a caller still holds is not
    // read again while the file stays unchanged: the same database is answered; another
    // engine (on another thread) gets a connection of its own to the same copy
    // (data/database_reuse.h).
    DatabasePtr OpenDatabase(const std::string& path, bool options = false, bool readOnly = false);

private:
    struct LastImport;

    Workspace workspace_;
    std::shared_ptr<LastImport> lastImport_;
};

}  // namespace brackwell::dao
