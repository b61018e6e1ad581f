/*
 * Puts an export beside its target first and moves it into place at the end. The constructor
 * refuses a target that cannot work before any report is built; the engine then writes to
 * stagingPath(), and commit() moves the result. Messages raised in between go through
 * asTargetPaths(), so that they name the user's path.
 */
#include "office/staged_output.h"

#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "office/run_error.h"

namespace brackwell::office {

namespace fs = std::filesystem;

StagedOutput::StagedOutput(const std::string& target) {
    std::error_code ec;
    target_ = fs::absolute(target, ec).lexically_normal();
    // A path ending in a slash, such as "out/", has an empty file name after normalising and is
    // caught here.
    if (ec || target_.filename().empty()) {
        throw UsageError("--output " + target + ": give a file name, such as statement.pdf");
    }
    if (fs::is_directory(target_, ec)) {
        throw UsageError("--output " + target + " is a folder; give a file name inside it, such as " +
                         (target_ / "statement.pdf").string());
    }
    fs::path parent = target_.parent_path();
    // A parent that is a file gets its own message, since creating the folder would not help
    // there.
    if (fs::exists(parent, ec) && !fs::is_directory(parent, ec)) {
        throw UsageError("--output " + target + ": " + parent.string() + " is not a folder; write elsewhere");
    }
    if (!fs::is_directory(parent, ec)) {
        throw UsageError("--output " + target + ": the folder " + parent.string() +
                         " does not exist; create it or write elsewhere");
    }
    try {
        folder_.emplace(target_.string(), "brackwell-output");
    } catch (const Error&) {
        // errno still holds why the folder could not be made: nothing since has failed.
        throw UsageError("--output " + target + ": cannot write in " + parent.string() + " (" + std::strerror(errno) +
                         "); choose a folder you may write to");
    }
}

std::string StagedOutput::stagingPath() const { return folder_->inside(target_.filename().string()); }

std::string StagedOutput::asTargetPaths(std::string text) const {
    const std::string staging = folder_->path().string();
    const std::string folder = target_.parent_path().string();
    // Only the folder part is swapped, so the file name after it stays. The search goes on behind
    // the inserted text, which is therefore not matched again.
    for (std::size_t at = text.find(staging); at != std::string::npos; at = text.find(staging, at + folder.size()))
        text.replace(at, staging.size(), folder);
    return text;
}

std::vector<std::string> StagedOutput::commit() {
    std::vector<std::string> placed;
    try {
        placed = folder_->commit();
    } catch (const Error& error) {
        throw RunFailure(error.description());
    }
    // An engine can end without an error and still have written nothing; that counts as a failure,
    // so callers get at least one path.
    if (placed.empty()) throw RunFailure("the report engine wrote no output to " + target_.string());
    return placed;
}

void refuseOutputOverDatabase(const std::string& output, const std::string& database) {
    std::error_code ec;
    // For an existing output the files themselves are compared, so a link to the database is
    // recognised under another name. One that does not exist yet can only be compared by path,
    // with links in the existing part resolved.
    bool same = fs::exists(output, ec) ? fs::equivalent(output, database, ec)
                                       : fs::weakly_canonical(output, ec) == fs::weakly_canonical(database, ec);
    if (same) {
        throw UsageError("--output " + output + " is the database the statement reads (" + database +
                         "); give another file to write");
    }
}

}  // namespace brackwell::office
