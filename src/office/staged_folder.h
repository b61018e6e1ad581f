#pragma once
// A folder of output files (a statement per owner and their index) written into a private
// folder first and moved into place only when the whole run succeeded, so that a run that
// fails or is cancelled leaves the target folder as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pagewright/interrupt.h"

namespace brackwell::office {

class StagedFolder {
public:
    // `target` is a folder that does not exist yet (its parent must), an empty folder, or,
    // with `force`, a folder with files in it, of which only those the run writes are
    // replaced. A UsageError naming `option` says what is wrong with any other, or that
    // the private folder cannot be made there.
    StagedFolder(const std::string& target, bool force, const std::string& option);
    // Removes the private folder and anything still in it.
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    const std::filesystem::path& target() const { return target_; }
    // The folder inside the private folder to write into.
    std::filesystem::path workFolder() const { return private_ / "work"; }

    // The text with each path inside the private folder shown as the target folder's,
    // for messages: the user knows only the target.
    std::string asTarget(std::string text) const;

    // Syncs the files to the disk, then moves each into the target folder under its name,
    // replacing a file of that name: all of them, or none when a move fails (the files it
    // replaced are put back), in which case a RunFailure says which move failed.
    void commit(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

private:
    std::filesystem::path target_;
    std::filesystem::path private_;
    std::optional<pagewright::RemovedOnInterrupt> removal_;  // should a second interrupt end the program
    bool targetExists_ = false;
};

}  // namespace brackwell::office
