#include "office/staged_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "office/run_error.h"
#include "pagewright/atomic_file.h"

namespace brackwell::office {

namespace fs = std::filesystem;

namespace {

// A move done by commit, to be undone if a later one fails.
struct Move {
    fs::path from;
    fs::path to;
};

void undo(const std::vector<Move>& moves) {
    std::error_code ec;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) fs::rename(it->to, it->from, ec);
}

}  // namespace

StagedFolder::StagedFolder(const std::string& target, bool force, const std::string& option) {
    std::error_code ec;
    target_ = fs::absolute(target, ec).lexically_normal();
    if (!ec && target_.filename().empty()) target_ = target_.parent_path();
    if (ec || target.empty()) throw UsageError(option + " needs the folder to write into, such as statements");
    const fs::file_status status = fs::symlink_status(target_, ec);
    targetExists_ = fs::exists(status);
    if (targetExists_ && !fs::is_directory(fs::status(target_, ec))) {
        throw UsageError(option + " " + target + " is a file, not a folder; give a folder for the statements");
    }
    if (targetExists_ && !force && !fs::is_empty(target_, ec)) {
        throw UsageError(option + " " + target +
                         " is not empty; give a new or empty folder, or --force to replace the files this run "
                         "writes there (and keep the others)");
    }
    fs::path place = targetExists_ ? target_ : target_.parent_path();
    if (!targetExists_ && !fs::is_directory(place, ec)) {
        throw UsageError(option + " " + target + ": the folder " + place.string() +
                         " does not exist; create it or write elsewhere");
    }
    std::string pattern = (place / ".brackwell-staging-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw UsageError(option + " " + target + ": cannot write in " + place.string() + " (" + std::strerror(errno) +
                         "); nothing was written; choose a folder you may write to");
    }
    private_ = pattern;
    removal_.emplace(private_.string());
    fs::create_directory(private_ / "work", ec);
}

StagedFolder::~StagedFolder() {
    std::error_code ec;
    fs::remove_all(private_, ec);
}

std::string StagedFolder::asTarget(std::string text) const {
    const std::string work = workFolder().string() + "/";
    for (std::size_t at = text.find(work); at != std::string::npos; at = text.find(work, at)) {
        // The work files are numbered by owner: "work/0/12.HARWOOD.pdf" is the target's
        // "HARWOOD.pdf".
        std::size_t end = text.find('.', text.find('/', at + work.size()));
        if (end == std::string::npos) break;
        text.replace(at, end + 1 - at, target_.string() + "/");
    }
    return text;
}

void StagedFolder::commit(const std::vector<std::pair<fs::path, std::string>>& files) {
    // A new target is made whole in the private folder and then moved into place at once.
    const fs::path destination = targetExists_ ? target_ : private_ / "out";
    const fs::path replaced = private_ / "replaced";
    try {
        pagewright::syncFileSystem(private_.string());
    } catch (const Error& error) {
        throw RunFailure("cannot write the files to the disk: " + error.description() + "; nothing was written, " +
                         target_.string() + " is as it was");
    }
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (!ec) fs::create_directories(replaced, ec);
    if (ec) throw RunFailure("cannot prepare the statements for " + target_.string() + ": " + ec.message());

    // A second interrupt now would remove the private folder, and with it the files
    // replaced so far: it waits until every move is done or undone.
    const pagewright::ProgramEndHeld held;
    std::vector<Move> done;
    auto move = [&](const fs::path& from, const fs::path& to) {
        fs::rename(from, to, ec);
        if (ec) {
            const std::string reason = ec.message();
            undo(done);
            throw RunFailure("cannot move " + to.filename().string() + " into " + target_.string() + ": " + reason +
                             "; nothing was written, " + target_.string() + " is as it was");
        }
        done.push_back({from, to});
    };
    for (const auto& [file, name] : files) {
        const fs::path to = destination / name;
        if (fs::exists(fs::symlink_status(to, ec))) {
            if (fs::is_directory(fs::symlink_status(to, ec))) {
                undo(done);
                throw RunFailure("cannot write " + name + " into " + target_.string() +
                                 ": a folder of that name is there; nothing was written");
            }
            move(to, replaced / name);
        }
        move(file, to);
    }
    if (!targetExists_) move(destination, target_);
}

}  // namespace brackwell::office
