#include "data/mdb_import.h"

// clang-format off
#include <glib.h>
#include <mdbtools.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "data/jet_text.h"
#include "data/query_helpers.h"
#include "data/sqlite_database.h"
#include "data/sqlite_script.h"

namespace brackwell::dao {

namespace {

static_assert(std::endian::native == std::endian::little, "Jet values are read as little-endian bytes");

// The low 13 bits of an entry in a data page's row table are the row's offset; the high bits
// are flags (deleted, lookup).
constexpr int kRowOffsetMask = 0x1fff;
// The child reports progress at least this often, in rows.
constexpr unsigned kHeartbeatRows = 1000;
// The longest progress or error text the child sends, and the most the parent reads at once.
constexpr std::uint64_t kMaxTextFrame = 64 * 1024;
constexpr std::uint64_t kReadChunk = 1 << 20;

// ---------------------------------------------------------------------------------------------
// The child's side: libmdb into an in-memory SQLite database.

// What went wrong while reading; the parent puts it into the error naming the file.
class ReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Frames to the parent: a kind byte, the payload length (8 bytes), the payload.
class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}

    void send(char kind, const void* data, std::uint64_t size) {
        char header[9];
        header[0] = kind;
        std::memcpy(header + 1, &size, sizeof size);
        writeAll(header, sizeof header);
        writeAll(data, size);
    }
    void send(char kind, const std::string& text) { send(kind, text.data(), text.size()); }

private:
    void writeAll(const void* data, std::uint64_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);  // the parent has gone; nobody is left to tell
            p += n;
            size -= static_cast<std::uint64_t>(n);
        }
    }
    int fd_;
};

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
const char* declaredType(int jetType) {
    switch (jetType) {
        case MDB_TEXT:
        case MDB_MEMO:
        case MDB_REPID:
            return "TEXT COLLATE NOCASE";
        case MDB_BOOL:
            return "BOOLEAN";
        case MDB_DATETIME:
            return "DATETIME";
        case MDB_MONEY:
            return "CURRENCY";
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC:
            return "DOUBLE";
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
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
        throw ReadFailure("SQLite refused '" + sql + "': " + text);
    }
}

template <typename T>
T readLittleEndian(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

struct MdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableDefFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// A text libmdb allocated, freed when done.
struct GlibText {
    explicit GlibText(char* text) : text(text) {}
    ~GlibText() { g_free(text); }
    GlibText(const GlibText&) = delete;
    GlibText& operator=(const GlibText&) = delete;
    char* text;
};

// A row whose key is missing or repeats another's: the table is copied again without its key.
struct KeyConflict {};

// The open Jet file with what the import needs to know of it as a whole.
struct JetFile {
    MdbHandle* mdb;
    const JetText& text;
    std::uint32_t pages;  // how many pages the file holds
};

class TableImport {
public:
    TableImport(const JetFile& file, MdbTableDef* table, sqlite3* db, Channel& channel)
        : mdb_(file.mdb), pages_(file.pages), text_(file.text), table_(table), db_(db), channel_(channel),
          name_(table->name) {}

    ~TableImport() { sqlite3_finalize(insert_); }

    // Creates the table and copies its rows; a host table gets its primary key unless its rows
    // break it.
    void run(const std::vector<std::string>& hostKey) {
        if (mdb_read_columns(table_) == nullptr) fail("its columns cannot be read");
        if (table_->num_cols == 0 || table_->num_cols > MDB_MAX_COLS)
            fail("it has " + std::to_string(table_->num_cols) + " columns");
        const std::vector<unsigned> key = keyColumns(hostKey);
        if (!key.empty()) {
            createTable(key);
            try {
                copyRows(key);
                return;
            } catch (const KeyConflict&) {
                sqlite3_finalize(insert_);
                insert_ = nullptr;
                execute(db_, "DROP TABLE " + quotedName(name_));
            }
        }
        createTable({});
        copyRows({});
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw ReadFailure("table '" + name_ + "': " + what);
    }
    [[noreturn]] void failColumn(const MdbColumn* col, const std::string& what) const {
        fail("column '" + std::string(col->name) + "' " + what);
    }

    MdbColumn* column(unsigned i) const { return static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i)); }

    // The file's columns that make up the host key, in the key's order; none unless the file
    // has all of them.
    std::vector<unsigned> keyColumns(const std::vector<std::string>& hostKey) const {
        std::vector<unsigned> key;
        for (const std::string& name : hostKey) {
            unsigned i = 0;
            while (i < table_->num_cols && !sameName(column(i)->name, name)) ++i;
            if (i == table_->num_cols) return {};
            key.push_back(i);
        }
        return key;
    }

    void createTable(const std::vector<unsigned>& key) {
        std::string create = "CREATE TABLE " + quotedName(name_) + " (";
        std::string insert = "INSERT INTO " + quotedName(name_) + " VALUES (";
        for (unsigned i = 0; i < table_->num_cols; ++i) {
            if (i > 0) {
                create += ", ";
                insert += ", ";
            }
            create += quotedName(column(i)->name) + " " + declaredType(column(i)->col_type);
            insert += "?";
        }
        for (std::size_t k = 0; k < key.size(); ++k)
            create += (k == 0 ? ", PRIMARY KEY (" : ", ") + quotedName(column(key[k])->name);
        if (!key.empty()) create += ")";
        if (sqlite3_exec(db_, (create + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(std::string("SQLite refused its columns: ") + sqlite3_errmsg(db_));
        insert += ")";
        if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &insert_, nullptr) != SQLITE_OK)
            fail(std::string("SQLite refused its insert: ") + sqlite3_errmsg(db_));
    }

    void copyRows(const std::vector<unsigned>& key) {
        mdb_rewind_table(table_);
        std::vector<MdbField> fields(MDB_MAX_COLS);
        std::uint64_t lastPosition = 0;
        unsigned count = 0;
        while (mdb_fetch_row(table_)) {
            // Pages are walked in rising order; coming back to a row means the page chain
            // of a damaged file runs in a loop.
            const std::uint64_t position = (static_cast<std::uint64_t>(table_->cur_phys_pg) << 16) | table_->cur_row;
            if (position <= lastPosition) fail("its pages run in a loop (page " + std::to_string(table_->cur_phys_pg) + ")");
            lastPosition = position;

            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb_, static_cast<int>(table_->cur_row) - 1, &start, &size) != 0 ||
                mdb_crack_row(table_, start & kRowOffsetMask, size, fields.data()) < static_cast<int>(table_->num_cols))
                fail("a row on page " + std::to_string(table_->cur_phys_pg) + " cannot be read");
            for (unsigned k : key)
                if (fields[k].is_null) throw KeyConflict();
            for (unsigned i = 0; i < table_->num_cols; ++i) bindValue(static_cast<int>(i) + 1, column(i), fields[i]);
            const int stepped = sqlite3_step(insert_);
            sqlite3_reset(insert_);
            if (stepped == SQLITE_CONSTRAINT && !key.empty()) throw KeyConflict();
            if (stepped != SQLITE_DONE) fail(std::string("SQLite refused a row: ") + sqlite3_errmsg(db_));
            if (++count % kHeartbeatRows == 0) channel_.send('P', std::string());
        }
    }

    // Values are taken from the row's own bytes; only replication ids and decimals go through
    // libmdb's conversions.
    void bindValue(int index, MdbColumn* col, const MdbField& field) {
        if (col->col_type == MDB_BOOL) {  // held in the null mask: a set bit is true
            sqlite3_bind_int(insert_, index, field.is_null ? 0 : -1);
            return;
        }
        if (field.is_null) {
            sqlite3_bind_null(insert_, index);
            return;
        }
        if (field.start < 0 || field.siz < 0 || field.start + field.siz > mdb_->fmt->pg_size)
            failColumn(col, "lies outside its page");
        const unsigned char* p = mdb_->pg_buf + field.start;
        auto need = [&](int width) {
            if (field.siz < width) failColumn(col, "is too short");
        };
        switch (col->col_type) {
            case MDB_BYTE:
                need(1);
                sqlite3_bind_int(insert_, index, p[0]);
                return;
            case MDB_INT:
                need(2);
                sqlite3_bind_int(insert_, index, readLittleEndian<std::int16_t>(p));
                return;
            case MDB_LONGINT:
            case MDB_COMPLEX:
                need(4);
                sqlite3_bind_int(insert_, index, readLittleEndian<std::int32_t>(p));
                return;
            case MDB_MONEY:  // ten-thousandths
                need(8);
                sqlite3_bind_double(insert_, index, static_cast<double>(readLittleEndian<std::int64_t>(p)) / 10000.0);
                return;
            case MDB_FLOAT:
                need(4);
                sqlite3_bind_double(insert_, index, readLittleEndian<float>(p));
                return;
            case MDB_DOUBLE:
            case MDB_DATETIME:  // OLE Automation days
                need(8);
                sqlite3_bind_double(insert_, index, readLittleEndian<double>(p));
                return;
            case MDB_NUMERIC: {
                need(17);
                GlibText text(mdb_numeric_to_string(mdb_, field.start, col->col_scale, col->col_prec));
                if (text.text == nullptr) failColumn(col, "holds no number");
                sqlite3_bind_double(insert_, index, std::strtod(text.text, nullptr));
                return;
            }
            case MDB_TEXT:
                bindText(index, text_(p, static_cast<std::size_t>(field.siz)));
                return;
            case MDB_MEMO: {
                const std::string bytes = longValue(col, field);
                bindText(index, text_(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
                return;
            }
            case MDB_REPID: {
                if (field.siz == 0) {
                    bindText(index, "");
                    return;
                }
                GlibText text(mdb_col_to_string(mdb_, mdb_->pg_buf, field.start, col->col_type, field.siz));
                sqlite3_bind_text(insert_, index, text.text ? text.text : "", -1, SQLITE_TRANSIENT);
                return;
            }
            case MDB_BINARY:
                sqlite3_bind_blob(insert_, index, p, field.siz, SQLITE_TRANSIENT);
                return;
            case MDB_OLE: {
                const std::string bytes = longValue(col, field);
                sqlite3_bind_blob64(insert_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
                return;
            }
            default:
                sqlite3_bind_null(insert_, index);
        }
    }

    void bindText(int index, const std::string& text) {
        sqlite3_bind_text64(insert_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    // The bytes of a memo or OLE value. The row holds a header (the length, with the kind in
    // its top byte, then the page and row of the value) and, for the inline kind, the value
    // behind it; otherwise the value is one row of another page, or a chain of rows each
    // starting with the page and row of the next.
    std::string longValue(const MdbColumn* col, const MdbField& field) {
        if (field.siz == 0) return {};
        if (field.siz < MDB_MEMO_OVERHEAD) failColumn(col, "is too short");
        const unsigned char* header = mdb_->pg_buf + field.start;
        const auto lengthAndKind = readLittleEndian<std::uint32_t>(header);
        const std::size_t length = lengthAndKind & 0x00FFFFFF;
        auto pageRow = readLittleEndian<std::uint32_t>(header + 4);
        switch (lengthAndKind >> 24) {
            case 0x80:  // inline
                return std::string(reinterpret_cast<const char*>(header + MDB_MEMO_OVERHEAD), field.siz - MDB_MEMO_OVERHEAD);
            case 0x40:  // one row of another page
                return std::string(longValueRow(col, pageRow));
            case 0x00: {  // a chain of rows
                std::string value;
                while (value.size() < length && pageRow != 0) {
                    const std::string_view row = longValueRow(col, pageRow);
                    if (row.size() <= 4) failColumn(col, "holds a long value with an empty part");
                    pageRow = readLittleEndian<std::uint32_t>(reinterpret_cast<const unsigned char*>(row.data()));
                    value.append(row.substr(4, length - value.size()));
                }
                if (value.size() < length) failColumn(col, "holds a long value that is cut short");
                return value;
            }
            default:
                failColumn(col, "holds a long value of an unknown kind");
        }
    }

    // One row of another page, read into libmdb's second page buffer.
    std::string_view longValueRow(const MdbColumn* col, std::uint32_t pageRow) {
        void* page = nullptr;
        int offset = 0;
        size_t size = 0;
        const auto pageSize = static_cast<size_t>(mdb_->fmt->pg_size);
        if ((pageRow >> 8) >= pages_ || mdb_find_pg_row(mdb_, static_cast<int>(pageRow), &page, &offset, &size) != 0 ||
            size > pageSize || static_cast<size_t>(offset & kRowOffsetMask) > pageSize - size)
            failColumn(col, "points to a long value on page " + std::to_string(pageRow >> 8) + " that is not there");
        return {static_cast<const char*>(page) + (offset & kRowOffsetMask), size};
    }

    MdbHandle* mdb_;
    std::uint32_t pages_;
    const JetText& text_;
    MdbTableDef* table_;
    sqlite3* db_;
    Channel& channel_;
    std::string name_;
    sqlite3_stmt* insert_ = nullptr;
};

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
        throw ReadFailure("SQLite refused '" + sql + "': " + sqlite3_errmsg(db));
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
    if (opened != SQLITE_OK) throw ReadFailure("no in-memory database could be made");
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

// The converter of the file's text: UTF-16 from Jet 4 on, the header's code page before.
JetText textOf(const MdbHandle& mdb) {
    if (mdb.f->jet_version != MDB_VER_JET3) return JetText::unicode();
    try {
        return JetText::codePage(mdb.f->code_page);
    } catch (const std::invalid_argument& e) {
        throw ReadFailure(e.what());
    }
}

// Reads the Jet file into a new in-memory database and sends its image.
void readIntoImage(const std::string& path, Channel& channel) {
    channel.send('P', "the file's header");
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb) throw ReadFailure("libmdb does not take it for a Jet database");

    channel.send('P', "the list of tables");
    if (mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr) throw ReadFailure("its list of tables cannot be read");

    const JetText text = textOf(*mdb);
    struct stat status {};
    if (::fstat(::fileno(mdb->f->stream), &status) != 0) throw ReadFailure("its size cannot be read");
    const JetFile file{mdb.get(), text, static_cast<std::uint32_t>(status.st_size / mdb->fmt->pg_size)};
    const HostSchema host = readHostSchema();
    const auto db = newMemoryDatabase();
    execute(db.get(), "BEGIN");
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (!mdb_is_user_table(entry)) continue;
        channel.send('P', "table '" + std::string(entry->object_name) + "'");
        std::unique_ptr<MdbTableDef, TableDefFreer> table(mdb_read_table(entry));
        if (!table) throw ReadFailure("table '" + std::string(entry->object_name) + "': its definition cannot be read");
        TableImport(file, table.get(), db.get(), channel).run(host.keyOf(entry->object_name));
    }
    channel.send('P', "the indexes");
    createHostIndexes(db.get(), host);
    execute(db.get(), "COMMIT");

    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(db.get(), "main", &size, 0);
    // A database without tables has no pages, and so an empty image.
    if (image == nullptr && size != 0) throw ReadFailure("the in-memory database could not be copied out");
    channel.send('D', image, static_cast<std::uint64_t>(size));
    sqlite3_free(image);
}

// The child process: never returns. It dies with the process that started it, so a reader
// cannot outlive a command that was killed while it imported.
[[noreturn]] void runChild(const std::string& path, int fd, pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) _exit(3);
    // libmdb writes warnings and page dumps to the standard streams; they are no concern of
    // the host's user.
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
    }
    Channel channel(fd);
    try {
        readIntoImage(path, channel);
    } catch (const std::exception& e) {
        channel.send('E', std::string(e.what()).substr(0, kMaxTextFrame));
        _exit(1);
    } catch (...) {
        channel.send('E', "an unknown failure");
        _exit(1);
    }
    _exit(0);
}

// ---------------------------------------------------------------------------------------------
// The parent's side: read the child's frames, watching that it makes progress.

class Stalled : public std::exception {};

class FrameReader {
public:
    FrameReader(int fd, std::chrono::milliseconds stallLimit) : fd_(fd), stallLimit_(stallLimit) {}

    // Fills `size` bytes; false when the child closed the pipe first.
    bool readExact(void* data, std::uint64_t size) {
        char* p = static_cast<char*>(data);
        while (size > 0) {
            pollfd poller{fd_, POLLIN, 0};
            const int ready = ::poll(&poller, 1, static_cast<int>(stallLimit_.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) throw Stalled();
            const ssize_t n = ::read(fd_, p, std::min<std::uint64_t>(size, kReadChunk));
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::chrono::milliseconds stallLimit_;
};

struct SqliteFreer {
    void operator()(unsigned char* p) const { sqlite3_free(p); }
};

struct ChildResult {
    bool gotImage = false;
    std::unique_ptr<unsigned char, SqliteFreer> image;  // none for an empty database
    std::uint64_t imageSize = 0;
    std::string error;
    std::string step = "the file";
    bool stalled = false;
};

void readFrames(FrameReader& reader, ChildResult& result) {
    for (;;) {
        char header[9];
        if (!reader.readExact(header, sizeof header)) return;
        std::uint64_t size;
        std::memcpy(&size, header + 1, sizeof size);
        if (header[0] == 'D') {
            result.image.reset(size > 0 ? static_cast<unsigned char*>(sqlite3_malloc64(size)) : nullptr);
            if (size > 0 && !result.image) {
                result.error = "there is not enough memory for its " + std::to_string(size) + " bytes";
                return;
            }
            result.imageSize = size;
            result.gotImage = reader.readExact(result.image.get(), size);
            continue;
        }
        if (size > kMaxTextFrame) return;
        std::string text(size, '\0');
        if (!reader.readExact(text.data(), size)) return;
        if (header[0] == 'E') result.error = text;
        if (header[0] == 'P' && !text.empty()) result.step = text;
    }
}

// What a child that left no image died of.
std::string childFailure(const ChildResult& result, int status, std::chrono::milliseconds stallLimit) {
    if (!result.error.empty()) return result.error;
    const std::string where = " while reading " + result.step + "; the file looks damaged";
    if (result.stalled)
        return "libmdb made no progress for " + std::to_string(stallLimit.count()) + " ms" + where;
    if (WIFSIGNALED(status))
        return "libmdb failed with signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")" + where;
    return "the reader ended without a result" + where;
}

// The reading process: started by the constructor, reaped by finish() or, should the parent
// fail first, by the destructor.
class ReaderProcess {
public:
    explicit ReaderProcess(const std::string& path) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw cannotRead(path, std::string("no pipe: ") + std::strerror(errno));
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) {
            const int error = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            throw cannotRead(path, std::string("no reader process: ") + std::strerror(error));
        }
        if (pid_ == 0) {
            ::close(fds[0]);
            runChild(path, fds[1], parent);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~ReaderProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            finish();
        }
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    int fd() const { return fd_; }
    void kill() { ::kill(pid_, SIGKILL); }

    // Waits for the process to end; its wait status.
    int finish() {
        ::close(fd_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        return status;
    }

private:
    pid_t pid_ = 0;
    int fd_ = -1;
};

}  // namespace

DatabasePtr importMdb(const std::string& path, std::chrono::milliseconds stallLimit) {
    ChildResult result;
    int status = 0;
    {
        ReaderProcess reader(path);
        FrameReader frames(reader.fd(), stallLimit);
        try {
            readFrames(frames, result);
        } catch (const Stalled&) {
            result.stalled = true;
        }
        // Without its image the child is of no more use, whether it still runs or not.
        if (!result.gotImage) reader.kill();
        status = reader.finish();
    }

    const bool complete = result.gotImage && result.error.empty() && !result.stalled &&
                          WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!complete) throw cannotRead(path, childFailure(result, status, stallLimit));

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw cannotRead(path, "no in-memory database could be made");
    }
    // The connection frees the image from here on, whatever the outcome.
    const auto size = static_cast<sqlite3_int64>(result.imageSize);
    if (size > 0 && sqlite3_deserialize(db, "main", result.image.release(), size, size,
                                        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        throw cannotRead(path, "its copy could not be loaded: " + message);
    }
    return std::make_shared<SqliteDatabase>(db, path);
}

}  // namespace brackwell::dao
