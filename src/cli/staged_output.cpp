/*
 * Lets an export be written out of sight and shown only when it is complete. The constructor vets
 * the target and makes a private folder beside it, the caller has its files written at
 * stagingPath(), and commit() renames them into the target's folder. The destructor removes the
 * private folder, so a run that ends without commit() leaves the target untouched.
 */
#include "cli/staged_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/command_error.h"

namespace brackwell::cli {

namespace fs = std::filesystem;

StagedOutput::StagedOutput(const std::string& target) {
    std::error_code ec;
    // Made absolute so that a later change of the working directory does not matter. A path that
    // ends in a slash has no file name and is refused here.
    target_ = fs::absolute(target, ec).lexically_normal();
    if (ec || target_.filename().empty()) {
        throw UsageError("--output " + target + ": give a file name, such as statement.pdf");
    }
    if (fs::is_directory(target_, ec)) {
        throw UsageError("--output " + target + " is a folder; give a file name inside it, such as " +
                         (target_ / "statement.pdf").string());
    }
    fs::path parent = target_.parent_path();
    if (fs::exists(parent, ec) && !fs::is_directory(parent, ec)) {
        throw UsageError("--output " + target + ": " + parent.string() + " is not a folder; write elsewhere");
    }
    if (!fs::is_directory(parent, ec)) {
        throw UsageError("--output " + target + ": the folder " + parent.string() +
                         " does not exist; create it or write elsewhere");
    }
    // The folder lies in the target's own directory so that commit() can rename, which does not
    // work across file systems. mkdtemp replaces the six X in place, so the pattern afterwards
    // holds the real name.
    std::string pattern = (parent / ".brackwell-output-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw UsageError("--output " + target + ": cannot write in " + parent.string() + " (" + std::strerror(errno) +
                         "); choose a folder you may write to");
    }
    folder_ = pattern;
}

StagedOutput::~StagedOutput() {
    std::error_code ec;
    // The error code overload is used because a destructor must not throw.
    fs::remove_all(folder_, ec);
}

// Keeps the target's file name, so that the extension still tells the format and commit() can
// reuse the names as they are.
std::string StagedOutput::stagingPath() const { return (folder_ / target_.filename()).string(); }

std::vector<std::string> StagedOutput::commit() {
    std::vector<fs::path> written;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        // Hidden names are the engine's own temporary files, never a finished export.
        if (entry.is_regular_file(ec) && entry.path().filename().string().front() != '.')
            written.push_back(entry.path());
    }
    if (written.empty()) throw RunFailure("the report engine wrote no output to " + target_.string());
    // A directory is listed in no particular order; sorting puts numbered pages in sequence, -0001
    // before -0002.
    std::sort(written.begin(), written.end());
    std::vector<std::string> placed;
    for (const fs::path& file : written) {
        fs::path destination = target_.parent_path() / file.filename();
        // A rename replaces an existing file of that name, so an earlier export stays in place up
        // to this moment.
        fs::rename(file, destination, ec);
        if (ec) throw RunFailure("cannot move the output into place at " + destination.string() + ": " + ec.message());
        placed.push_back(destination.string());
    }
    return placed;
}

}  // namespace brackwell::cli
