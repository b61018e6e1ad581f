#include "data/mdb_import.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/jet_catalog.h"
#include "data/jet_file.h"
#include "data/jet_table.h"
#include "data/jet_value.h"
#include "data/nocase_collation.h"
#include "data/query_helpers.h"
#include "data/sqlite_database.h"
#include "data/sqlite_script.h"

namespace brackwell::dao {

namespace {

std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Jet names, like SQLite's, are the same whatever the case of their letters.
bool sameName(const std::string& a, const std::string& b) { return sqlite3_stricmp(a.c_str(), b.c_str()) == 0; }

// The declared column type of a Jet column type, chosen so that the engine's field types
// follow (text compares without regard to case, as in the host database).
const char* declaredType(unsigned jetType) {
    switch (jetType) {
        case jet_type::kText:
        case jet_type::kMemo:
        case jet_type::kGuid:
            return "TEXT COLLATE NOCASE";
        case jet_type::kBoolean:
            return "BOOLEAN";
        case jet_type::kDateTime:
            return "DATETIME";
        case jet_type::kCurrency:
            return "CURRENCY";
        case jet_type::kSingle:
        case jet_type::kDouble:
        case jet_type::kNumeric:
            return "DOUBLE";
        case jet_type::kByte:
        case jet_type::kInteger:
        case jet_type::kLong:
        case jet_type::kComplex:
            return "INTEGER";
        default:
            return "BLOB";
    }
}

void execute(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown failure";
        sqlite3_free(message);
        throw UnreadableJetFile("SQLite refused '" + sql + "': " + text);
    }
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// A row whose key is missing or repeats another's: the table is copied again without its key.
struct KeyConflict {};

// One Jet table copied into an SQLite table of the same name and columns.
class TableImport {
public:
    TableImport(const JetFile& file, const JetTable& table, std::string name, sqlite3* db)
        : file_(file), table_(table), name_(quotedName(name)), db_(db) {}
    ~TableImport() { sqlite3_finalize(insert_); }
    TableImport(const TableImport&) = delete;
    TableImport& operator=(const TableImport&) = delete;

    // Creates the table and copies its rows; a host table gets its primary key unless its rows
    // break it.
    void run(const std::vector<std::string>& hostKey) {
        const std::vector<std::size_t> key = keyColumns(hostKey);
        if (!key.empty()) {
            createTable(key);
            try {
                copyRows(key);
                return;
            } catch (const KeyConflict&) {
                sqlite3_finalize(insert_);
                insert_ = nullptr;
                execute(db_, "DROP TABLE " + name_);
            }
        }
        createTable({});
        copyRows({});
    }

private:
    // The table's columns that make up the host key, in the key's order; none unless the
    // table has all of them.
    std::vector<std::size_t> keyColumns(const std::vector<std::string>& hostKey) const {
        const std::vector<JetColumn>& columns = table_.columns();
        std::vector<std::size_t> key;
        for (const std::string& name : hostKey) {
            std::size_t i = 0;
            while (i < columns.size() && !sameName(columns[i].name, name)) ++i;
            if (i == columns.size()) return {};
            key.push_back(i);
        }
        return key;
    }

    void createTable(const std::vector<std::size_t>& key) {
        const std::vector<JetColumn>& columns = table_.columns();
        std::string create = "CREATE TABLE " + name_ + " (";
        std::string insert = "INSERT INTO " + name_ + " VALUES (";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) {
                create += ", ";
                insert += ", ";
            }
            create += quotedName(columns[i].name) + " " + declaredType(columns[i].type);
            insert += "?";
        }
        for (std::size_t k = 0; k < key.size(); ++k)
            create += (k == 0 ? ", PRIMARY KEY (" : ", ") + quotedName(columns[key[k]].name);
        if (!key.empty()) create += ")";
        if (sqlite3_exec(db_, (create + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw UnreadableJetFile(std::string("SQLite refused its columns: ") + sqlite3_errmsg(db_));
        insert += ")";
        if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &insert_, nullptr) != SQLITE_OK)
            throw UnreadableJetFile(std::string("SQLite refused its insert: ") + sqlite3_errmsg(db_));
    }

    void copyRows(const std::vector<std::size_t>& key) {
        const std::vector<JetColumn>& columns = table_.columns();
        JetValueReader reader(file_);
        std::vector<JetValue> values(columns.size());
        table_.forEachRow([&](std::span<const JetField> fields) {
            for (std::size_t i = 0; i < columns.size(); ++i) reader.read(columns[i], fields[i], values[i]);
            for (std::size_t k : key)
                if (values[k].kind == JetValue::Kind::Null) throw KeyConflict();
            for (std::size_t i = 0; i < columns.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
            const int stepped = sqlite3_step(insert_);
            sqlite3_reset(insert_);
            if (stepped == SQLITE_CONSTRAINT && !key.empty()) throw KeyConflict();
            if (stepped != SQLITE_DONE)
                throw UnreadableJetFile(std::string("SQLite refused a row: ") + sqlite3_errmsg(db_));
        });
    }

    // The values stay where they are until the row is inserted, so SQLite need not copy them.
    void bind(int index, const JetValue& value) {
        switch (value.kind) {
            case JetValue::Kind::Null:
                sqlite3_bind_null(insert_, index);
                return;
            case JetValue::Kind::Integer:
                sqlite3_bind_int64(insert_, index, value.integer);
                return;
            case JetValue::Kind::Real:
                sqlite3_bind_double(insert_, index, value.real);
                return;
            case JetValue::Kind::Text:
                sqlite3_bind_text64(insert_, index, value.bytes.data(), value.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
                return;
            case JetValue::Kind::Blob:
                sqlite3_bind_blob64(insert_, index, value.bytes.data(), value.bytes.size(), SQLITE_STATIC);
                return;
        }
    }

    const JetFile& file_;
    const JetTable& table_;
    std::string name_;  // of the SQLite table, quoted
    sqlite3* db_;
    sqlite3_stmt* insert_ = nullptr;
};

// The name of a table in SQLite: its own, unless SQLite keeps names that start with "sqlite_"
// for itself; such a table gets underscores in front until the name is no other table's.
std::string sqliteName(const std::string& name, const std::vector<JetTableEntry>& tables) {
    if (sqlite3_strnicmp(name.c_str(), "sqlite_", 7) != 0) return name;
    const auto taken = [&](const std::string& n) {
        return std::any_of(tables.begin(), tables.end(), [&](const JetTableEntry& t) { return sameName(t.name, n); });
    };
    std::string candidate = "_" + name;
    while (taken(candidate)) candidate.insert(0, 1, '_');
    return candidate;
}

// The host schema's primary keys and indexes, read from the schema itself in a scratch
// database, so that the import builds what the host's SQLite files hold.
struct HostSchema {
    // Each host table (named in any case) with the columns of its primary key.
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    std::vector<std::string> indexes;  // CREATE INDEX statements

    // The primary key of a host table; none for any other table.
    std::vector<std::string> keyOf(const std::string& table) const {
        for (const auto& [name, columns] : keys)
            if (sameName(name, table)) return columns;
        return {};
    }
};

void eachRow(sqlite3* db, const std::string& sql, const std::function<void(sqlite3_stmt*)>& visit) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw UnreadableJetFile("SQLite refused '" + sql + "': " + sqlite3_errmsg(db));
    }
    while (sqlite3_step(statement) == SQLITE_ROW) visit(statement);
    sqlite3_finalize(statement);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? text : "";
}

std::unique_ptr<sqlite3, SqliteCloser> newMemoryDatabase() {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (opened != SQLITE_OK) throw UnreadableJetFile("no in-memory database could be made");
    // The index builds sort the text columns without regard to case.
    useFastNoCase(raw);
    return db;
}

HostSchema readHostSchema() {
    const auto db = newMemoryDatabase();
    execute(db.get(), hostSchema());
    HostSchema host;
    eachRow(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid",
            [&](sqlite3_stmt* row) { host.keys.emplace_back(columnText(row, 0), std::vector<std::string>()); });
    for (auto& key : host.keys)
        eachRow(db.get(), "SELECT name FROM pragma_table_info(" + SqlQuoted(key.first) + ") WHERE pk > 0 ORDER BY pk",
                [&](sqlite3_stmt* row) { key.second.push_back(columnText(row, 0)); });
    eachRow(db.get(), "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid",
            [&](sqlite3_stmt* row) { host.indexes.push_back(columnText(row, 0)); });
    return host;
}

// Builds each of the host schema's indexes whose table and columns the file has; one that
// does not fit the file is left out, and the others are still built.
void createHostIndexes(sqlite3* db, const HostSchema& host) {
    for (const std::string& index : host.indexes) sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr);
}

// Copies every user table of the file, which is held only as long as this takes.
void copyTables(const std::string& path, sqlite3* db, const HostSchema& host) {
    const JetFile file = JetFile::read(path);
    const std::vector<JetTableEntry> tables = userTables(file);
    for (const JetTableEntry& entry : tables) {
        try {
            const JetTable table(file, entry.definitionPage, entry.name);
            TableImport(file, table, sqliteName(entry.name, tables), db).run(host.keyOf(entry.name));
        } catch (const UnreadableJetFile& e) {
            throw UnreadableJetFile("table '" + entry.name + "': " + e.what());
        }
    }
}

}  // namespace

DatabasePtr importMdb(const std::string& path) {
    try {
        // The schema is the program's own, the same for every file.
        static const HostSchema host = readHostSchema();
        auto db = newMemoryDatabase();
        // The index builds sort in memory too, rather than through temporary files.
        execute(db.get(), "PRAGMA temp_store = MEMORY");
        execute(db.get(), "BEGIN");
        copyTables(path, db.get(), host);
        createHostIndexes(db.get(), host);
        execute(db.get(), "COMMIT");
        return std::make_shared<SqliteDatabase>(db.release(), path);
    } catch (const UnreadableJetFile& e) {
        throw cannotRead(path, e.what());
    }
}

}  // namespace brackwell::dao
