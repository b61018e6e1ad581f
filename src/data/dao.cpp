/*
 * Opens a database file after telling its format from its first bytes rather than its name.
 * OpenDatabase passes the path through readHead and formatOf, then hands SQLite files to
 * SqliteDatabase and Jet files to openJetFile. For Jet files the engine also remembers its latest
 * import, so that an unchanged file whose database is still held isn't imported again.
 */
#include "data/dao.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "data/database_reuse.h"
#include "data/sqlite_database.h"
#include "platform/files.h"

namespace brackwell::dao {

namespace {

enum class FileFormat { Sqlite, Jet, Unknown };

// Tells the format by the file's first bytes: SQLite's 16-byte magic, or the Jet (and ACE)
// engine's name at offset 4.
FileFormat formatOf(std::string_view head) {
    // The length is given because the magic ends in a NUL byte, which would otherwise be cut off.
    static constexpr std::string_view kSqlite("SQLite format 3\0", 16);
    if (head.substr(0, kSqlite.size()) == kSqlite) return FileFormat::Sqlite;
    const std::string_view name = head.size() > 4 ? head.substr(4, 15) : std::string_view();
    if (name == "Standard Jet DB" || name == "Standard ACE DB") return FileFormat::Jet;
    return FileFormat::Unknown;
}

// The first bytes of a database file, after checking that it is an ordinary file this process
// may read.
std::string readHead(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file = platform::filePath(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // This test precedes the one on ec, since a missing file may set ec as well and would then be
    // reported as one that can't be opened.
    if (path.empty() || status.type() == fs::file_type::not_found)
        throw Error(errors::kFileNotFound, kEngineSource, "Could not find file '" + path + "'.");
    if (ec) throw cannotOpen(path, ec.message());
    if (fs::is_directory(status)) throw cannotOpen(path, "it is a folder, not a database file");
    if (!fs::is_regular_file(status)) throw cannotOpen(path, "it is not an ordinary file");

    std::ifstream in(file, std::ios::binary);
    if (!in) throw cannotOpen(path, std::strerror(errno));
    std::array<char, 32> buffer{};
    in.read(buffer.data(), buffer.size());
    if (in.bad()) throw cannotOpen(path, std::strerror(errno));
    const auto got = static_cast<std::size_t>(in.gcount());
    // A file shorter than the buffer ends the read early without setting bad(); an empty one gives
    // empty text, which formatOf calls Unknown.
    return std::string(buffer.data(), got);
}

}  // namespace

Workspace& DBEngine::Workspaces(int index) {
    if (index != 0)
        throw Error(errors::kItemNotFound, kEngineSource,
                    "Item not found in this collection: workspace " + std::to_string(index));
    return workspace_;
}

// The weak pointer leaves the database's lifetime to its callers; once they drop it, lock() fails
// and the file goes through openJetFile again.
struct DBEngine::LastImport {
    std::string path;
    platform::FileVersion stamp;
    std::weak_ptr<Database> database;
};

DatabasePtr DBEngine::OpenDatabase(const std::string& path, bool, bool) {
    configureSqlite();
    switch (formatOf(readHead(path))) {
        case FileFormat::Sqlite:
            return SqliteDatabase::openFile(path);
        case FileFormat::Jet: {
            // The stamp is taken before the import, so a file changed during it no longer matches
            // next time. Without a stamp, nothing is remembered here.
            const std::optional<platform::FileVersion> stamp = platform::fileVersion(path);
            if (stamp && lastImport_ && lastImport_->path == path && lastImport_->stamp == *stamp)
                if (DatabasePtr held = lastImport_->database.lock()) return held;
            DatabasePtr imported = openJetFile(path);
            if (stamp) lastImport_ = std::make_shared<LastImport>(LastImport{path, *stamp, imported});
            return imported;
        }
        case FileFormat::Unknown:
            break;
    }
    throw unrecognizedFormat(path);
}

}  // namespace brackwell::dao
