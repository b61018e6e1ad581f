/*
 * Builds and alters SQLite files by feeding a script, statement by statement, to one connection
 * inside one transaction. createDatabase works on a uniquely named temporary file and renames it
 * over the target as its last step, so the target is replaced only by a finished database.
 * changeDatabase works on the existing file and relies on SQLite's rollback instead. Both close
 * the connection before passing on an Error from runScript or execute. Since they open the
 * transaction themselves, the script must hold no BEGIN or COMMIT of its own.
 */
#include "data/sqlite_script.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/error.h"
#include "data/dao.h"
#include "data/sqlite_database.h"
#include "platform/files.h"

namespace brackwell::dao {

namespace {

// Takes the path the caller asked for, so that the message names that file rather than the
// temporary one.
Error cannotCreate(const std::string& path, const std::string& reason) {
    return Error(errors::kCannotOpen, kEngineSource, "Cannot create the database file '" + path + "': " + reason + ".");
}

// Works on the half-open range [begin, end) and yields an empty string when it holds only blanks.
// The casts are needed because std::isspace is undefined for negative char values, which UTF-8
// bytes can be.
std::string trimmed(const char* begin, const char* end) {
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    return std::string(begin, end);
}

// Runs every statement of the script in turn; raises an Error naming the one that fails.
void runScript(sqlite3* db, const std::string& script) {
    const char* rest = script.c_str();
    for (int number = 1; *rest != '\0'; ++number) {
        sqlite3_stmt* statement = nullptr;
        const char* begin = rest;
        // SQLite compiles only the first statement at `begin` and moves `rest` just past it, so
        // the next turn starts there: for "A; B;" the first turn leaves `rest` at " B;".
        int rc = sqlite3_prepare_v2(db, begin, -1, &statement, &rest);
        if (rc == SQLITE_OK && statement == nullptr) break;  // only blanks or comments remain
        // Steps to the end so that the statement takes full effect; rows it returns are discarded.
        // When preparing failed, the loop is skipped and `rc` keeps that error.
        while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        // Needed on failure as well as success, since an open statement would make sqlite3_close
        // refuse; a null statement is accepted.
        sqlite3_finalize(statement);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) continue;
        // A statement that does not prepare leaves `rest` where parsing stopped; name it whole.
        const char* semicolon = std::strchr(std::max(rest, begin), ';');
        const char* end = semicolon ? semicolon + 1 : begin + std::strlen(begin);
        throw Error(errors::kQueryFailed, kEngineSource,
                    "Statement " + std::to_string(number) + " of the script failed: " + sqlite3_errmsg(db) + ": " +
                        trimmed(begin, std::max(end, rest)));
    }
}

void execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before the buffer, which SQLite allocated, goes back through sqlite3_free.
        std::string text = message ? message : "unknown failure";
        sqlite3_free(message);
        throw Error(errors::kQueryFailed, kEngineSource, std::string(sql) + " failed: " + text);
    }
}

}  // namespace

void createDatabase(const std::string& path, const std::string& script) {
    std::string temporary;
    if (int error = platform::createUniqueFile(path, temporary)) throw cannotCreate(path, std::strerror(error));

    sqlite3* db = nullptr;
    try {
        // SQLITE_OPEN_CREATE is not needed, as createUniqueFile has already made the file.
        if (sqlite3_open_v2(sqliteFileName(temporary).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw cannotCreate(path, db ? sqlite3_errmsg(db) : "out of memory");
        // The file is new and private until the rename, so it needs no journal.
        execute(db, "PRAGMA journal_mode = OFF");
        execute(db, "PRAGMA synchronous = OFF");
        execute(db, "BEGIN");
        runScript(db, script);
        execute(db, "COMMIT");
        // sqlite3_close, unlike sqlite3_close_v2, reports a connection that is still in use and
        // leaves it open, so its message can be read here and the handler can still close it.
        if (sqlite3_close(db) != SQLITE_OK) throw cannotCreate(path, sqlite3_errmsg(db));
        // Keeps the handler from closing the connection a second time if the flush or the rename
        // fails; closing null does nothing.
        db = nullptr;
        platform::flushToDisk(temporary);
        std::error_code ec;
        // Comes after the flush, so that the target's name is not given to contents that may still
        // be unwritten.
        std::filesystem::rename(platform::filePath(temporary), platform::filePath(path), ec);
        if (ec) throw cannotCreate(path, ec.message());
    } catch (...) {
        sqlite3_close_v2(db);
        // A failed removal goes unreported so that the first error reaches the caller.
        std::error_code ignored;
        std::filesystem::remove(platform::filePath(temporary), ignored);
        throw;
    }
}

void changeDatabase(const std::string& path, const std::string& script) {
    sqlite3* db = nullptr;
    try {
        // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
        if (sqlite3_open_v2(sqliteFileName(path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            throw Error(errors::kCannotOpen, kEngineSource,
                        "Cannot open the database file '" + path + "' to change it: " +
                            (db ? sqlite3_errmsg(db) : "out of memory") + ".");
        }
        // Takes the write lock at once, so that a competing writer makes this line fail rather
        // than a statement halfway through the script.
        execute(db, "BEGIN IMMEDIATE");
        runScript(db, script);
        execute(db, "COMMIT");
    } catch (...) {
        // Closing with the transaction still open rolls it back, so the file keeps its former
        // contents.
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
}

const std::string& hostSchema() {
    // Built on the first call and kept for the program's life, so callers may hold the reference.
    // NOCASE on a column also governs its key and indexes: owner codes 'ab1' and 'AB1' collide.
    // The revenue and expense indexes end in Amount, so a sum by property, date and group can be
    // read from the index alone. glcodes has a plain index and no key, so it accepts duplicate
    // codes.
    static const std::string schema = R"sql(CREATE TABLE options      (YearEndMonth INTEGER);
CREATE TABLE owner        (code TEXT COLLATE NOCASE PRIMARY KEY, name TEXT COLLATE NOCASE,
                           street1 TEXT COLLATE NOCASE, street2 TEXT COLLATE NOCASE, street3 TEXT COLLATE NOCASE,
                           postal1 TEXT COLLATE NOCASE, postal2 TEXT COLLATE NOCASE, postal3 TEXT COLLATE NOCASE);
CREATE TABLE property     (Code TEXT COLLATE NOCASE PRIMARY KEY, ownercode TEXT COLLATE NOCASE,
                           address1 TEXT COLLATE NOCASE, address2 TEXT COLLATE NOCASE, address3 TEXT COLLATE NOCASE,
                           [When Acquired] DATETIME, [sale value] CURRENCY, depn_rate DOUBLE,
                           depn_method TEXT COLLATE NOCASE, depn_value CURRENCY);
CREATE TABLE glcodes      (gl_code TEXT COLLATE NOCASE, description TEXT COLLATE NOCASE, taxable_yn BOOLEAN,
                           type INTEGER, BankBalance CURRENCY, BalanceDate DATETIME, exclude_cashflow BOOLEAN,
                           exclude_pl BOOLEAN, exclude_disburse BOOLEAN, pay_to_owner BOOLEAN,
                           pay_extra_charges BOOLEAN);
CREATE TABLE revenues     (id INTEGER PRIMARY KEY, [Property Code] TEXT COLLATE NOCASE,
                           [revenue group] TEXT COLLATE NOCASE, [date] DATETIME, Amount CURRENCY,
                           description TEXT COLLATE NOCASE);
CREATE TABLE expenses     (id INTEGER PRIMARY KEY, [Property Code] TEXT COLLATE NOCASE,
                           [expense group] TEXT COLLATE NOCASE, [date] DATETIME, Amount CURRENCY,
                           description TEXT COLLATE NOCASE);
CREATE TABLE disbursement (id INTEGER PRIMARY KEY, owner TEXT COLLATE NOCASE, [date] DATETIME,
                           amount CURRENCY, fees CURRENCY);
CREATE TABLE chattel      (id INTEGER PRIMARY KEY, property_code TEXT COLLATE NOCASE,
                           description TEXT COLLATE NOCASE, purchase_value CURRENCY, purchase_date DATETIME,
                           depn_rate DOUBLE, depn_method TEXT COLLATE NOCASE, sold_yn BOOLEAN,
                           sale_date DATETIME, included_yn BOOLEAN);
CREATE INDEX ix_glcodes_code               ON glcodes (gl_code);
CREATE INDEX ix_revenues_property_date     ON revenues ([Property Code], [date], [revenue group], Amount);
CREATE INDEX ix_expenses_property_date     ON expenses ([Property Code], [date], [expense group], Amount);
CREATE INDEX ix_disbursement_owner_date    ON disbursement (owner, [date]);
CREATE INDEX ix_property_owner             ON property (ownercode);
CREATE INDEX ix_chattel_property           ON chattel (property_code);
)sql";
    return schema;
}

}  // namespace brackwell::dao
