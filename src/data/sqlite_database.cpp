#include "data/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "data/jet_sql.h"
#include "data/nocase_collation.h"
#include "data/query_shape.h"
#include "platform/files.h"

namespace brackwell::dao {

std::string sqliteFileName(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(platform::filePath(path), ec);
    return ec ? path : platform::utf8Path(absolute);
}

Error unrecognizedFormat(const std::string& path) {
    return Error(errors::kUnrecognizedFormat, kEngineSource, "Unrecognized database format '" + path + "'.");
}

Error cannotOpen(const std::string& path, const std::string& reason) {
    return Error(errors::kCannotOpen, kEngineSource, "Cannot open the database file '" + path + "': " + reason + ".");
}

Error cannotRead(const std::string& path, const std::string& reason) {
    return Error(errors::kCannotRead, kEngineSource, "Cannot read the database '" + path + "': " + reason + ".");
}

namespace {

Error objectClosed() { return Error(errors::kObjectClosed, kEngineSource, "Object invalid or no longer set."); }
Error noCurrentRecord() { return Error(errors::kNoCurrentRecord, kEngineSource, "No current record."); }
Error itemNotFound(const std::string& what) {
    return Error(errors::kItemNotFound, kEngineSource, "Item not found in this collection: " + what);
}
Error readOnly(const std::string& sql) {
    return Error(errors::kReadOnly, kEngineSource, "Cannot update. Database or object is read-only: '" + sql + "'.");
}
Error queryFailed(const std::string& message, const std::string& sql) {
    return Error(errors::kQueryFailed, kEngineSource,
                 "Syntax error in query expression '" + sql + "': " + message + ".");
}
Error textAfterStatement(const std::string& sql) {
    return Error(errors::kTextAfterStatement, kEngineSource, "Characters found after end of SQL statement: '" + sql + "'.");
}

// A byte of a field name without regard to case: ASCII letters as in every locale (Jet's
// names), other bytes as std::tolower makes them.
inline unsigned char folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return static_cast<unsigned char>(std::tolower(byte));
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// The column each field name finds, without regard to case: the first column of a name.
// Open addressing over the names, folded once, so that a look-up folds only the name asked.
class FieldIndex {
public:
    void add(const std::string& name, int column) {
        if (find(name) >= 0) return;
        if (2 * (count_ + 1) > slots_.size()) grow();
        place(Slot{name, fold(name), column});
        ++count_;
    }

    // The column of the name, or -1.
    int find(const std::string& name) const {
        if (slots_.empty()) return -1;
        for (std::size_t at = hashOf(name) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[at];
            if (slot.column < 0) return -1;
            // Callers mostly ask in the column's own case: the plain comparison first.
            if (slot.name.size() == name.size() &&
                (slot.name == name ||
                 std::equal(name.begin(), name.end(), slot.folded.begin(),
                            [](char asked, char kept) { return folded(asked) == static_cast<unsigned char>(kept); })))
                return slot.column;
        }
    }

private:
    struct Slot {
        std::string name;
        std::string folded;
        int column = -1;  // -1: empty
    };

    // The length and the first, middle and last letters: the few names of one recordset
    // rarely share them all.
    static std::size_t hashOf(const std::string& name) {
        if (name.empty()) return 0;
        return name.size() * 131u + folded(name.front()) * 61u + folded(name[name.size() / 2]) * 7u +
               folded(name.back());
    }
    static std::string fold(const std::string& name) {
        std::string out(name);
        for (char& c : out) c = static_cast<char>(folded(c));
        return out;
    }
    void place(Slot slot) {
        std::size_t at = hashOf(slot.folded) & (slots_.size() - 1);
        while (slots_[at].column >= 0) at = (at + 1) & (slots_.size() - 1);
        slots_[at] = std::move(slot);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(8, 2 * old.size()), Slot{});
        for (Slot& slot : old)
            if (slot.column >= 0) place(std::move(slot));
    }

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
};

}  // namespace

// The result columns of a statement, the same for every query of its shape: their names, the
// type each field has from the start (Null for an expression column whose first value
// decides it), and the column each name finds.
struct ColumnSet {
    std::vector<std::string> names;
    std::vector<VarType> types;
    FieldIndex byName;

    // True when a name shows a parameter: an unnamed expression column with a value in it
    // ("select 'a'" names its column "'a'"), which the query's own text names differently.
    bool namesShowParameters() const {
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& name) { return name.find('?') != std::string::npos; });
    }
};

// One stored value of a row: its SQLite type and the number, or where its bytes (text or
// blob) lie in the rows' byte buffer.
struct Cell {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::size_t offset = 0;
    std::size_t size = 0;

    bool numeric() const { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }
    double number() const { return type == SQLITE_INTEGER ? static_cast<double>(integer) : real; }
};

// The rows of a query, read whole: one cell a column, row after row, and one buffer for the
// bytes of every text and blob.
struct Rows {
    std::size_t columns = 0;
    std::size_t count = 0;
    std::vector<Cell> cells;
    std::string bytes;

    const Cell* row(std::size_t index) const { return cells.data() + index * columns; }
    std::string text(const Cell& cell) const { return bytes.substr(cell.offset, cell.size); }

    void append(sqlite3_stmt* statement) {
        for (std::size_t c = 0; c < columns; ++c) {
            const int column = static_cast<int>(c);
            Cell& cell = cells.emplace_back();
            cell.type = sqlite3_column_type(statement, column);
            switch (cell.type) {
                case SQLITE_INTEGER: cell.integer = sqlite3_column_int64(statement, column); break;
                case SQLITE_FLOAT: cell.real = sqlite3_column_double(statement, column); break;
                case SQLITE_NULL: break;
                default: {
                    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
                    cell.offset = bytes.size();
                    cell.size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
                    if (data != nullptr) bytes.append(data, cell.size);
                }
            }
        }
        ++count;
    }
};

namespace {

// The field type a declared column type gives, by the same word tests SQLite uses for its
// affinities; nothing for a type that fixes none (the first value decides then).
std::optional<VarType> typeOfDeclared(const char* declared) {
    if (declared == nullptr) return std::nullopt;
    std::string upper(declared);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* word) { return upper.find(word) != std::string::npos; };
    if (has("BOOL")) return VarType::Boolean;
    if (has("DATE") || has("TIME")) return VarType::Date;
    if (has("INT")) return VarType::Long;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return VarType::String;
    if (has("REAL") || has("FLOA") || has("DOUB") || has("CURRENCY") || has("MONEY") || has("NUMERIC") ||
        has("DECIMAL"))
        return VarType::Double;
    return std::nullopt;
}

bool fitsLong(sqlite3_int64 value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The type a stored value gives a field whose type its first value decides.
VarType typeOfStored(const Cell& cell) {
    switch (cell.type) {
        case SQLITE_INTEGER: return fitsLong(cell.integer) ? VarType::Long : VarType::Double;
        case SQLITE_FLOAT: return VarType::Double;
        default: return VarType::String;
    }
}

// Converts stored text as the host language does; text without that form is a type mismatch
// naming the field.
template <typename Convert>
auto fromText(const std::string& text, const std::string& fieldName, Convert convert) {
    try {
        return convert(text);
    } catch (const Error&) {
        throw brackwell::errors::typeMismatch("field '" + fieldName + "' holds '" + text + "'");
    }
}

// Reads a stored value as the field's type.
Variant readAs(const Rows& rows, const Cell& cell, VarType type, const std::string& fieldName) {
    if (cell.type == SQLITE_NULL) return Variant::null();
    auto number = [&] {
        if (cell.numeric()) return cell.number();
        return fromText(rows.text(cell), fieldName, type == VarType::Date ? text::toDate : text::toNumber);
    };
    switch (type) {
        case VarType::Boolean:
            if (!cell.numeric()) return Variant(fromText(rows.text(cell), fieldName, text::toBoolean));
            return Variant(number() != 0);
        case VarType::Date:
            return Variant::fromDate(number());
        case VarType::Long:
            if (cell.type == SQLITE_INTEGER && fitsLong(cell.integer)) return Variant(static_cast<std::int32_t>(cell.integer));
            return Variant(Variant(number()).toLong());
        case VarType::Double:
            return Variant(number());
        default:
            if (cell.type == SQLITE_INTEGER) return Variant(std::to_string(cell.integer));
            if (cell.type == SQLITE_FLOAT) return Variant(text::fromDouble(cell.real));
            return Variant(rows.text(cell));
    }
}

class SqliteRecordset;

class SqliteField : public Field {
public:
    SqliteField(SqliteRecordset& owner, int column, VarType type) : owner_(owner), column_(column), type_(type) {}

    std::string Name() const override;
    VarType Type() const override;
    Variant Value() const override;

    void settle(VarType type) { type_ = type; }

private:
    SqliteRecordset& owner_;
    int column_;
    VarType type_;  // Null while no value has decided it
};

class SqliteFields : public Fields {
public:
    explicit SqliteFields(SqliteRecordset& owner) : owner_(owner) {}
    int Count() const override;
    Field& Item(const std::string& name) override;
    Field& Item(int index) override;

private:
    SqliteRecordset& owner_;
};

// A recordset over rows read at open: it holds no statement, so no lock on the file.
class SqliteRecordset : public Recordset {
public:
    SqliteRecordset(std::shared_ptr<const ColumnSet> columns, Rows rows)
        : columns_(std::move(columns)), fields_(*this), rows_(std::move(rows)) {
        fieldList_.reserve(columns_->names.size());
        for (std::size_t c = 0; c < columns_->names.size(); ++c) {
            fieldList_.emplace_back(*this, static_cast<int>(c), columns_->types[c]);
            if (columns_->types[c] == VarType::Null) undecided_.push_back(static_cast<int>(c));
        }
        eof_ = rows_.count == 0;
        bof_ = eof_;
        settleFromCurrentRow();
    }

    bool BOF() const override {
        checkOpen();
        return bof_;
    }
    bool Eof() const override {
        checkOpen();
        return eof_;
    }
    void MoveNext() override {
        checkOpen();
        if (eof_) throw noCurrentRecord();
        eof_ = ++current_ >= rows_.count;
        settleFromCurrentRow();
    }
    void Close() override {
        checkOpen();
        open_ = false;
        rows_ = Rows();
    }
    dao::Fields& Fields() override {
        checkOpen();
        return fields_;
    }

    void checkOpen() const {
        if (!open_) throw objectClosed();
    }

    const ColumnSet& columns() const { return *columns_; }
    std::vector<SqliteField>& fieldList() { return fieldList_; }

    Variant value(int column, VarType type) const {
        checkOpen();
        if (eof_) throw noCurrentRecord();
        const auto index = static_cast<std::size_t>(column);
        return readAs(rows_, rows_.row(current_)[index], type, columns_->names[index]);
    }

private:
    // An expression column without a type takes the type of its first value met in the walk.
    void settleFromCurrentRow() {
        if (eof_ || undecided_.empty()) return;
        const Cell* row = rows_.row(current_);
        std::erase_if(undecided_, [&](int column) {
            const Cell& cell = row[static_cast<std::size_t>(column)];
            if (cell.type == SQLITE_NULL) return false;
            fieldList_[static_cast<std::size_t>(column)].settle(typeOfStored(cell));
            return true;
        });
    }

    std::shared_ptr<const ColumnSet> columns_;
    SqliteFields fields_;
    std::vector<SqliteField> fieldList_;
    std::vector<int> undecided_;
    Rows rows_;
    std::size_t current_ = 0;
    bool bof_ = false;
    bool eof_ = false;
    bool open_ = true;
};

std::string SqliteField::Name() const {
    owner_.checkOpen();
    return owner_.columns().names[static_cast<std::size_t>(column_)];
}

VarType SqliteField::Type() const {
    owner_.checkOpen();
    return type_;
}

Variant SqliteField::Value() const { return owner_.value(column_, type_); }

int SqliteFields::Count() const {
    owner_.checkOpen();
    return static_cast<int>(owner_.fieldList().size());
}

Field& SqliteFields::Item(const std::string& name) {
    owner_.checkOpen();
    const int column = owner_.columns().byName.find(name);
    if (column < 0) throw itemNotFound("field '" + name + "'");
    return owner_.fieldList()[static_cast<std::size_t>(column)];
}

Field& SqliteFields::Item(int index) {
    owner_.checkOpen();
    if (index < 0 || index >= Count()) throw itemNotFound("field number " + std::to_string(index));
    return owner_.fieldList()[static_cast<std::size_t>(index)];
}

// Steps a statement whose first step gave `rc` through the rest of its rows, appending them;
// returns SQLITE_DONE or the failure.
int readRows(sqlite3_stmt* statement, int rc, Rows& rows) {
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement)) rows.append(statement);
    return rc;
}

bool holdsNoStatement(sqlite3* db, const char* tail) {
    sqlite3_stmt* next = nullptr;
    const bool empty = sqlite3_prepare_v2(db, tail, -1, &next, nullptr) == SQLITE_OK && next == nullptr;
    sqlite3_finalize(next);
    return empty;
}

std::uint32_t bigEndian(const unsigned char* bytes, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Tells a whole SQLite file from one cut short, by its header: the page size, and the page
// count that SQLite writes there (valid when its change counter matches the one beside it).
bool looksWhole(const std::string& path) {
    std::ifstream in(platform::filePath(path), std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    std::array<unsigned char, 100> header{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
    std::uint32_t pageSize = bigEndian(&header[16], 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return false;
    if (size < pageSize || size % pageSize != 0) return false;
    const std::uint32_t pages = bigEndian(&header[28], 4);
    const bool pagesValid = pages != 0 && bigEndian(&header[24], 4) == bigEndian(&header[92], 4);
    return !pagesValid || static_cast<std::uint64_t>(pages) * pageSize <= size;
}

}  // namespace

DatabasePtr SqliteDatabase::openFile(const std::string& path) {
    if (!looksWhole(path)) throw unrecognizedFormat(path);
    sqlite3* handle = nullptr;
    // One thread uses a connection (the data module's state is per thread): it needs no mutex.
    const int rc =
        sqlite3_open_v2(sqliteFileName(path).c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close_v2(handle);
        throw cannotOpen(path, message);
    }
    auto database = std::make_shared<SqliteDatabase>(handle, path);
    // Reading the schema proves the file is a database SQLite understands.
    sqlite3_stmt* statement = nullptr;
    int check = sqlite3_prepare_v2(handle, "select count(*) from sqlite_master", -1, &statement, nullptr);
    if (check == SQLITE_OK) check = sqlite3_step(statement) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(handle);
    const std::string message = sqlite3_errmsg(handle);
    sqlite3_finalize(statement);
    if (check == SQLITE_NOTADB || check == SQLITE_CORRUPT) throw unrecognizedFormat(path);
    if (check != SQLITE_OK) throw cannotOpen(path, message);
    return database;
}

void configureSqlite() {
    // Without its count of the memory in use SQLite takes no process-wide lock for each
    // allocation, which statements built on several threads would otherwise queue for.
    // It only takes effect before SQLite's first use in the process.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

namespace {

// A query only reads: it may not attach another file, change a setting or hold a
// transaction open on the host's file.
int authorizeReading(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
        case SQLITE_PRAGMA:
        case SQLITE_TRANSACTION:
            return SQLITE_DENY;
        default:
            return SQLITE_OK;
    }
}

}  // namespace

SqliteDatabase::SqliteDatabase(sqlite3* handle, std::string name, std::size_t statementCacheSize)
    : db_(handle), name_(std::move(name)), statements_(statementCacheSize) {
    sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    // SQLite's own NOCASE stays if it cannot be replaced: the order is the same.
    useFastNoCase(handle);
    // The host may be writing the file while it is read; wait for its locks a while.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_set_authorizer(handle, authorizeReading, nullptr);
}

std::shared_ptr<SqliteDatabase> SqliteDatabase::memoryReader(const std::shared_ptr<const SqliteDatabase>& owner) {
    sqlite3_int64 size = 0;
    unsigned char* memory = sqlite3_serialize(owner->db_, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (memory == nullptr) return nullptr;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_deserialize(handle, "main", memory, size, size, SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        sqlite3_close_v2(handle);
        return nullptr;
    }
    auto reader = std::make_shared<SqliteDatabase>(handle, owner->name_);
    reader->memoryOwner_ = owner;
    return reader;
}

SqliteDatabase::~SqliteDatabase() {
    statements_.clear();
    sqlite3_close_v2(db_);
}

std::size_t SqliteDatabase::statementCacheSizeSetting() {
    constexpr std::size_t kDefault = 64;
    const char* setting = std::getenv("BRACKWELL_STATEMENT_CACHE");
    if (setting == nullptr || *setting == '\0') return kDefault;
    char* end = nullptr;
    const unsigned long long size = std::strtoull(setting, &end, 10);
    return *end == '\0' && *setting != '-' ? static_cast<std::size_t>(size) : kDefault;
}

RecordsetPtr SqliteDatabase::OpenRecordset(const std::string& sql, std::int16_t, std::int16_t) {
    if (statements_.capacity() > 0) {
        // Most queries repeat one kept before with other values: their text is matched
        // against that one's before its shape is taken afresh.
        if (std::optional<StatementCache::Match> match = statements_.match(sql)) {
            if (RecordsetPtr recordset = runKept(match->shape, *match->entry, match->values, sql)) return recordset;
            return openText(sql);
        }
        if (const std::optional<jet::QueryShape> shape = jet::shapeOf(sql)) {
            if (RecordsetPtr recordset = openShape(*shape, sql)) return recordset;
        }
    }
    return openText(sql);
}

// The query through the statement of its shape, prepared now unless the cache holds it.
// Nothing when this way cannot answer exactly as the query's own text would: the shape does
// not prepare, holds more than one statement, writes, explains itself or names a column with
// a parameter, or a value does not bind; the query then runs from its own text, which gives
// every failure its usual number and description. A run that fails fails as the text's own
// statement fails when it runs (a table dropped by another process since, a writer's lock),
// and the statement is dropped, so the next query of the shape is prepared anew.
RecordsetPtr SqliteDatabase::openShape(const jet::QueryShape& shape, const std::string& sql) {
    StatementCache::Entry* entry = statements_.find(shape.text);
    if (entry == nullptr) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(db_, shape.text.c_str(), static_cast<int>(shape.text.size()), &statement, &tail);
        auto owned = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(statement, sqlite3_finalize);
        if (rc != SQLITE_OK || statement == nullptr || !holdsNoStatement(db_, tail) ||
            !sqlite3_stmt_readonly(statement) || sqlite3_stmt_isexplain(statement) != 0 ||
            sqlite3_bind_parameter_count(statement) != static_cast<int>(shape.values.size()))
            return nullptr;
        std::shared_ptr<const ColumnSet> columns = describeColumns(statement);
        if (columns->namesShowParameters()) return nullptr;
        const int reprepares = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
        entry = &statements_.insert(shape.text, StatementCache::Entry{owned.release(), std::move(columns), reprepares, 0,
                                                                      0, sql, shape.spans});
    }
    return runKept(shape.text, *entry, shape.values, sql);
}

// The query through a kept statement with its values; nothing when it must run from its own
// text. A run that fails drops the statement (see openShape).
RecordsetPtr SqliteDatabase::runKept(std::string_view shape, StatementCache::Entry& entry,
                                     const std::vector<jet::ShapeValue>& values, const std::string& sql) {
    Rows rows;
    std::string message;
    const int rc = run(entry, values, rows, message);
    if (rc == SQLITE_DONE) return std::make_shared<SqliteRecordset>(entry.columns, std::move(rows));
    statements_.erase(shape);
    if (rc == kNotRun) return nullptr;
    throw readFailure(rc, message, sql);
}

// One run of a kept statement with these values bound, its rows read into `rows`. Answers
// SQLITE_DONE, kNotRun when a value does not bind or the columns come to show a parameter,
// or the code of the run's failure with its message in `message`. The statement is reset
// and its values unbound afterwards, whatever happens.
int SqliteDatabase::run(StatementCache::Entry& entry, const std::vector<jet::ShapeValue>& values, Rows& rows,
                        std::string& message) {
    sqlite3_stmt* statement = entry.statement;
    struct ResetOnExit {
        sqlite3_stmt* statement;
        ~ResetOnExit() {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const jet::ShapeValue& value = values[i];
        const int index = static_cast<int>(i + 1);
        const int bound = value.isText ? sqlite3_bind_text64(statement, index, value.text.data(), value.text.size(),
                                                             SQLITE_STATIC, SQLITE_UTF8)
                                       : sqlite3_bind_int64(statement, index, value.number);
        if (bound != SQLITE_OK) return kNotRun;
    }
    int rc = sqlite3_step(statement);
    // SQLite prepares a statement anew when the schema has changed since: its columns are
    // described again then.
    const int reprepares = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (reprepares != entry.reprepares) {
        entry.columns = describeColumns(statement);
        entry.reprepares = reprepares;
        if (entry.columns->namesShowParameters()) return kNotRun;
    }
    rows.columns = entry.columns->names.size();
    rows.cells.reserve(entry.cells);
    rows.bytes.reserve(entry.bytes);
    rc = readRows(statement, rc, rows);
    if (rc != SQLITE_DONE) message = sqlite3_errmsg(db_);
    entry.cells = std::max(entry.cells, rows.cells.size());
    entry.bytes = std::max(entry.bytes, rows.bytes.size());
    return rc;
}

RecordsetPtr SqliteDatabase::openText(const std::string& sql) {
    const std::string text = jet::rewriteDateLiterals(sql);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &statement, &tail) != SQLITE_OK)
        throw queryFailed(sqlite3_errmsg(db_), sql);
    if (statement == nullptr) throw queryFailed("the query holds no statement", sql);
    auto owned = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(statement, sqlite3_finalize);
    if (!holdsNoStatement(db_, tail)) throw textAfterStatement(sql);
    if (!sqlite3_stmt_readonly(statement)) throw readOnly(sql);

    // Every row is read at once and the statement ended, so that the recordset holds no lock
    // on the file while the component walks it.
    int rc = sqlite3_step(statement);
    std::shared_ptr<const ColumnSet> columns = describeColumns(statement);
    Rows rows;
    rows.columns = columns->names.size();
    rc = readRows(statement, rc, rows);
    if (rc == SQLITE_DONE) return std::make_shared<SqliteRecordset>(std::move(columns), std::move(rows));
    throw readFailure(rc, sqlite3_errmsg(db_), sql);
}

Error SqliteDatabase::readFailure(int rc, const std::string& message, const std::string& sql) const {
    switch (rc & 0xff) {
        case SQLITE_READONLY:
            return readOnly(sql);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
            return cannotRead(name_, message);
        default:
            return Error(errors::kQueryFailed, kEngineSource,
                         "Query failed while reading its rows: " + message + ", in query '" + sql + "'.");
    }
}

std::shared_ptr<const ColumnSet> SqliteDatabase::describeColumns(sqlite3_stmt* statement) {
    auto columns = std::make_shared<ColumnSet>();
    const int count = sqlite3_column_count(statement);
    columns->names.reserve(static_cast<std::size_t>(count));
    columns->types.reserve(static_cast<std::size_t>(count));
    std::optional<jet::SelectShape> shape;
    bool shapeRead = false;
    for (int column = 0; column < count; ++column) {
        std::optional<VarType> type = typeOfDeclared(sqlite3_column_decltype(statement, column));
        if (!type) {
            if (!shapeRead) {
                shape = jet::parseSelect(sqlite3_sql(statement));
                shapeRead = true;
            }
            if (shape && shape->items.size() == static_cast<std::size_t>(count))
                type = typeOfExpression(shape->items[static_cast<std::size_t>(column)], shape->from);
        }
        const char* name = sqlite3_column_name(statement, column);
        columns->names.emplace_back(name ? name : "");
        columns->types.push_back(type.value_or(VarType::Null));
        columns->byName.add(columns->names.back(), column);
    }
    return columns;
}

// sum() is a double; max() and min() take the type of their argument, found by preparing
// the argument alone over the same FROM clause; anything else is left to its first value.
std::optional<VarType> SqliteDatabase::typeOfExpression(const jet::SelectItem& item, const std::string& from) {
    if (item.function == "sum") return VarType::Double;
    if (item.function != "max" && item.function != "min") return std::nullopt;
    std::string probe = "select " + item.argument;
    if (!from.empty()) probe += " from " + from;
    auto found = probedTypes_.find(probe);
    if (found != probedTypes_.end()) return found->second;
    std::optional<VarType> type;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, probe.c_str(), static_cast<int>(probe.size()), &statement, nullptr) == SQLITE_OK &&
        statement != nullptr && sqlite3_column_count(statement) == 1)
        type = typeOfDeclared(sqlite3_column_decltype(statement, 0));
    sqlite3_finalize(statement);
    probedTypes_.emplace(std::move(probe), type);
    return type;
}

}  // namespace brackwell::dao
