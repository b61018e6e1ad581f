#include "data/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "data/jet_sql.h"

namespace brackwell::dao {

// The open connection, shared by the database and its recordsets so that whichever goes last
// closes it.
struct SqliteDatabase::Connection {
    sqlite3* db = nullptr;
    std::string name;
    // Declared types of the argument of max()/min() columns, by the probe query that found
    // them; the FROM clauses of the component's queries repeat from property to property.
    std::unordered_map<std::string, std::optional<VarType>> probedTypes;

    ~Connection() { sqlite3_close_v2(db); }
};

std::string sqliteFileName(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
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

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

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
VarType typeOfStored(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return fitsLong(sqlite3_value_int64(value)) ? VarType::Long : VarType::Double;
        case SQLITE_FLOAT:
            return VarType::Double;
        default:
            return VarType::String;
    }
}

std::string storedText(sqlite3_value* value) {
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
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
Variant readAs(sqlite3_value* v, VarType type, const std::string& fieldName) {
    const int stored = sqlite3_value_type(v);
    if (stored == SQLITE_NULL) return Variant::null();
    const bool numeric = stored == SQLITE_INTEGER || stored == SQLITE_FLOAT;
    auto number = [&] {
        if (numeric) return sqlite3_value_double(v);
        return fromText(storedText(v), fieldName,
                        type == VarType::Date ? text::toDate : text::toNumber);
    };
    switch (type) {
        case VarType::Boolean:
            if (!numeric) return Variant(fromText(storedText(v), fieldName, text::toBoolean));
            return Variant(number() != 0);
        case VarType::Date:
            return Variant::fromDate(number());
        case VarType::Long:
            if (stored == SQLITE_INTEGER && fitsLong(sqlite3_value_int64(v)))
                return Variant(static_cast<std::int32_t>(sqlite3_value_int64(v)));
            return Variant(Variant(number()).toLong());
        case VarType::Double:
            return Variant(number());
        default:
            if (stored == SQLITE_INTEGER) return Variant(std::to_string(sqlite3_value_int64(v)));
            if (stored == SQLITE_FLOAT) return Variant(text::fromDouble(sqlite3_value_double(v)));
            return Variant(storedText(v));
    }
}

class SqliteRecordset;

class SqliteField : public Field {
public:
    SqliteField(SqliteRecordset& owner, int column, std::string name, VarType type)
        : owner_(owner), column_(column), name_(std::move(name)), type_(type) {}

    std::string Name() const override;
    VarType Type() const override;
    Variant Value() const override;

    const std::string& name() const { return name_; }
    void settle(VarType type) { type_ = type; }

private:
    SqliteRecordset& owner_;
    int column_;
    std::string name_;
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

class SqliteRecordset : public Recordset {
public:
    SqliteRecordset(std::shared_ptr<SqliteDatabase::Connection> connection, sqlite3_stmt* statement,
                    std::string sql)
        : connection_(std::move(connection)), statement_(statement), sql_(std::move(sql)), fields_(*this) {
        try {
            describeColumns();
            readAll();
        } catch (...) {
            clearRows();
            sqlite3_finalize(statement_);
            throw;
        }
        eof_ = rows_.empty();
        bof_ = eof_;
        settleFromCurrentRow();
    }

    ~SqliteRecordset() override {
        clearRows();
        sqlite3_finalize(statement_);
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
        eof_ = ++current_ >= rows_.size();
        settleFromCurrentRow();
    }
    void Close() override {
        checkOpen();
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
    dao::Fields& Fields() override {
        checkOpen();
        return fields_;
    }

    void checkOpen() const {
        if (statement_ == nullptr) throw objectClosed();
    }

    std::vector<SqliteField>& fieldList() { return fieldList_; }

    Variant value(int column, VarType type, const std::string& name) const {
        checkOpen();
        if (eof_) throw noCurrentRecord();
        return readAs(rows_[current_][static_cast<std::size_t>(column)], type, name);
    }

private:
    void describeColumns() {
        const int count = sqlite3_column_count(statement_);
        fieldList_.reserve(static_cast<std::size_t>(count));
        std::optional<jet::SelectShape> shape;
        bool shapeRead = false;
        for (int column = 0; column < count; ++column) {
            std::optional<VarType> type = typeOfDeclared(sqlite3_column_decltype(statement_, column));
            if (!type) {
                if (!shapeRead) {
                    shape = jet::parseSelect(sqlite3_sql(statement_));
                    shapeRead = true;
                }
                if (shape && shape->items.size() == static_cast<std::size_t>(count))
                    type = typeOfExpression(shape->items[static_cast<std::size_t>(column)], shape->from);
            }
            const char* name = sqlite3_column_name(statement_, column);
            fieldList_.emplace_back(*this, column, name ? name : "", type.value_or(VarType::Null));
            if (!type) undecided_.push_back(column);
        }
    }

    // sum() is a double; max() and min() take the type of their argument, found by preparing
    // the argument alone over the same FROM clause; anything else is left to its first value.
    std::optional<VarType> typeOfExpression(const jet::SelectItem& item, const std::string& from) {
        if (item.function == "sum") return VarType::Double;
        if (item.function != "max" && item.function != "min") return std::nullopt;
        std::string probe = "select " + item.argument;
        if (!from.empty()) probe += " from " + from;
        auto found = connection_->probedTypes.find(probe);
        if (found != connection_->probedTypes.end()) return found->second;
        std::optional<VarType> type;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection_->db, probe.c_str(), static_cast<int>(probe.size()), &statement,
                               nullptr) == SQLITE_OK &&
            statement != nullptr && sqlite3_column_count(statement) == 1)
            type = typeOfDeclared(sqlite3_column_decltype(statement, 0));
        sqlite3_finalize(statement);
        connection_->probedTypes.emplace(std::move(probe), type);
        return type;
    }

    void clearRows() {
        for (auto& row : rows_)
            for (sqlite3_value* value : row) sqlite3_value_free(value);
        rows_.clear();
    }

    // Reads every row at once and ends the statement, so that the recordset holds no lock
    // on the file while the component walks it.
    void readAll() {
        const int count = static_cast<int>(fieldList_.size());
        for (;;) {
            const int rc = sqlite3_step(statement_);
            if (rc == SQLITE_ROW) {
                rows_.emplace_back(static_cast<std::size_t>(count), nullptr);
                for (int c = 0; c < count; ++c) {
                    sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(statement_, c));
                    if (value == nullptr) throw std::bad_alloc();
                    rows_.back()[static_cast<std::size_t>(c)] = value;
                }
                continue;
            }
            sqlite3_reset(statement_);
            if (rc == SQLITE_DONE) return;
            const std::string message = sqlite3_errmsg(connection_->db);
            switch (rc & 0xff) {
                case SQLITE_READONLY:
                    throw readOnly(sql_);
                case SQLITE_CORRUPT:
                case SQLITE_NOTADB:
                case SQLITE_IOERR:
                    throw cannotRead(connection_->name, message);
                default:
                    throw Error(errors::kQueryFailed, kEngineSource,
                                "Query failed while reading its rows: " + message + ", in query '" + sql_ + "'.");
            }
        }
    }

    // An expression column without a type takes the type of its first value met in the walk.
    void settleFromCurrentRow() {
        if (!eof_ && !undecided_.empty()) settleUndecided(rows_[current_]);
    }

    void settleUndecided(const std::vector<sqlite3_value*>& row) {
        std::erase_if(undecided_, [&](int column) {
            sqlite3_value* value = row[static_cast<std::size_t>(column)];
            if (sqlite3_value_type(value) == SQLITE_NULL) return false;
            fieldList_[static_cast<std::size_t>(column)].settle(typeOfStored(value));
            return true;
        });
    }

    std::shared_ptr<SqliteDatabase::Connection> connection_;
    sqlite3_stmt* statement_;
    std::string sql_;
    SqliteFields fields_;
    std::vector<SqliteField> fieldList_;
    std::vector<int> undecided_;
    std::vector<std::vector<sqlite3_value*>> rows_;
    std::size_t current_ = 0;
    bool bof_ = false;
    bool eof_ = false;
};

std::string SqliteField::Name() const {
    owner_.checkOpen();
    return name_;
}

VarType SqliteField::Type() const {
    owner_.checkOpen();
    return type_;
}

Variant SqliteField::Value() const { return owner_.value(column_, type_, name_); }

int SqliteFields::Count() const {
    owner_.checkOpen();
    return static_cast<int>(owner_.fieldList().size());
}

Field& SqliteFields::Item(const std::string& name) {
    owner_.checkOpen();
    for (SqliteField& field : owner_.fieldList())
        if (equalsNoCase(field.name(), name)) return field;
    throw itemNotFound("field '" + name + "'");
}

Field& SqliteFields::Item(int index) {
    owner_.checkOpen();
    if (index < 0 || index >= Count()) throw itemNotFound("field number " + std::to_string(index));
    return owner_.fieldList()[static_cast<std::size_t>(index)];
}

// True when the text behind a statement holds no further statement (blanks, semicolons and
// comments only).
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
    std::ifstream in(path, std::ios::binary | std::ios::ate);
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
    const int rc = sqlite3_open_v2(sqliteFileName(path).c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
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

SqliteDatabase::SqliteDatabase(sqlite3* handle, std::string name)
    : connection_(std::make_shared<Connection>()), name_(std::move(name)) {
    connection_->db = handle;
    connection_->name = name_;
    sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    // The host may be writing the file while it is read; wait for its locks a while.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_set_authorizer(handle, authorizeReading, nullptr);
}

SqliteDatabase::~SqliteDatabase() = default;

RecordsetPtr SqliteDatabase::OpenRecordset(const std::string& sql, std::int16_t, std::int16_t) {
    const std::string text = jet::rewriteDateLiterals(sql);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(connection_->db, text.c_str(), static_cast<int>(text.size()), &statement, &tail) !=
        SQLITE_OK)
        throw queryFailed(sqlite3_errmsg(connection_->db), sql);
    if (statement == nullptr) throw queryFailed("the query holds no statement", sql);
    auto owned = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(statement, sqlite3_finalize);
    if (!holdsNoStatement(connection_->db, tail))
        throw Error(errors::kTextAfterStatement, kEngineSource,
                    "Characters found after end of SQL statement: '" + sql + "'.");
    if (!sqlite3_stmt_readonly(statement)) throw readOnly(sql);
    return std::make_shared<SqliteRecordset>(connection_, owned.release(), sql);
}

}  // namespace brackwell::dao
