#include "data/dao.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "data/mdb_import.h"
#include "data/sqlite_database.h"

namespace brackwell::dao {

namespace {

enum class FileFormat { Sqlite, Jet, Unknown };

// Tells the format by the file's first bytes: SQLite's 16-byte magic, or the Jet (and ACE)
// engine's name at offset 4.
FileFormat formatOf(std::string_view head) {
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
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (path.empty() || status.type() == fs::file_type::not_found)
        throw Error(errors::kFileNotFound, kEngineSource, "Could not find file '" + path + "'.");
    if (ec) throw cannotOpen(path, ec.message());
    if (fs::is_directory(status)) throw cannotOpen(path, "it is a folder, not a database file");
    if (!fs::is_regular_file(status)) throw cannotOpen(path, "it is not an ordinary file");

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw cannotOpen(path, std::strerror(errno));
    std::array<char, 32> buffer{};
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw cannotOpen(path, std::strerror(error));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return std::string(buffer.data(), got);
}

// What tells one version of a file from another: the file itself and when it last changed.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified;  // nanoseconds
    std::int64_t changed;

    static std::optional<FileStamp> of(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return std::nullopt;
        auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
        return FileStamp{status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
                         nanoseconds(status.st_ctim)};
    }
    bool operator==(const FileStamp&) const = default;
};

}  // namespace

Workspace& DBEngine::Workspaces(int index) {
    if (index != 0)
        throw Error(errors::kItemNotFound, kEngineSource,
                    "Item not found in this collection: workspace " + std::to_string(index));
    return workspace_;
}

struct DBEngine::LastImport {
    std::string path;
    FileStamp stamp;
    std::weak_ptr<Database> database;
};

DatabasePtr DBEngine::OpenDatabase(const std::string& path, bool, bool) {
    switch (formatOf(readHead(path))) {
        case FileFormat::Sqlite:
            return SqliteDatabase::openFile(path);
        case FileFormat::Jet: {
            const std::optional<FileStamp> stamp = FileStamp::of(path);
            if (stamp && lastImport_ && lastImport_->path == path && lastImport_->stamp == *stamp)
                if (DatabasePtr held = lastImport_->database.lock()) return held;
            DatabasePtr imported = importMdb(path);
            if (stamp) lastImport_ = std::make_shared<LastImport>(LastImport{path, *stamp, imported});
            return imported;
        }
        case FileFormat::Unknown:
            break;
    }
    throw unrecognizedFormat(path);
}

}  // namespace brackwell::dao
