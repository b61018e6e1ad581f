/*
 * Creates a hidden folder next to a target, hands out paths inside it, and on commit renames the
 * finished files into the target's folder. Sharing the parent folder lets each move be a plain
 * rename. Destroying the object removes the folder and whatever was not moved, so skipping
 * commit() discards the output.
 */
#include "pagewright/staging_folder.h"

#include <algorithm>
#include <cstring>

#include "pagewright/atomic_file.h"
#include "platform/files.h"

namespace pagewright {

namespace fs = std::filesystem;

namespace {

fs::path makeFolder(const fs::path& destination, const std::string& target, const std::string& name) {
    std::string created;
    if (int error = brackwell::platform::createUniqueFolder((destination / ("." + name + "-")).string(), created))
        raiseFileAccessError(target, std::string("cannot create a folder beside it: ") + std::strerror(error));
    return created;
}

}  // namespace

// The members' order matters: folder_ is made inside destination_, and removal_ needs the path of
// the folder just created.
StagingFolder::StagingFolder(const std::string& target, const std::string& name)
    : destination_(fs::absolute(target).parent_path()),
      folder_(makeFolder(destination_, target, name)),
      removal_(folder_.string()) {}

StagingFolder::~StagingFolder() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::string StagingFolder::inside(const std::string& name) const { return (folder_ / name).string(); }

std::vector<std::string> StagingFolder::commit() {
    // Paths are gathered before any move, because renaming entries during the iteration could
    // change what it yields.
    std::vector<fs::path> written;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        if (entry.is_regular_file(ec) && entry.path().filename().string().front() != '.')
            written.push_back(entry.path());
    }
    std::sort(written.begin(), written.end());
    std::vector<std::string> placed;
    for (const fs::path& file : written) {
        const fs::path destination = destination_ / file.filename();
        // This must precede the rename, which replaces the file whose attributes are taken.
        brackwell::platform::keepAttributes(destination.string(), file.string());
        fs::rename(file, destination, ec);
        if (ec) raiseFileAccessError(destination.string(), "cannot move it into place: " + ec.message());
        placed.push_back(destination.string());
    }
    return placed;
}

}  // namespace pagewright
