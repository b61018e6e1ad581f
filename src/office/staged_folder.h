#pragma once
// A folder of output files (a statement per owner and their index), written into a private
// folder inside it first and moved into place only when the whole run succeeded, so that a
// run that fails or is cancelled leaves the folder as it was (and one that did not exist,
// not there). The run holds the system's lock on the folder from start to end: a second
// run into it is refused at once, however the first splits its work. The moves are
// recorded in a journal in the folder before the first is made (move_journal.h); the run
// that next takes the folder finishes a journal an ended run left, and removes the private
// folders of runs that were killed, before anything else. The folder itself (its inode,
// permissions, owner and lock) is never replaced.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "office/folder_lock.h"
#include "pagewright/interrupt.h"

namespace brackwell::office {

class StagedFolder {
public:
    // `target` is a folder that does not exist yet (its parent must), an empty folder, or,
    // with `force`, a folder with files in it, of which only those the run writes are
    // replaced. A UsageError naming `option` says what is wrong with any other, or that
    // it cannot be written; a RunFailure when another run is writing it.
    StagedFolder(const std::string& target, bool force, const std::string& option);
    // Removes the private folder and anything still in it, and the target too when this run
    // made it and wrote nothing into it.
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    const std::filesystem::path& target() const { return target_; }
    // The folder inside the private folder to write into.
    std::filesystem::path workFolder() const { return private_ / "work"; }

    // The text with each path inside the private folder shown as the target folder's,
    // for messages: the user knows only the target.
    std::string asTarget(std::string text) const;

    // Syncs the files written to the disk; a RunFailure when that fails. Before commit, and
    // before the last look at whether the user cancelled, as it may take a while.
    void syncToDisk() const;
    // Gives each file the owner, group and permissions of the file it replaces, writes the
    // journal, then moves each into the target folder under its name, in order: all of
    // them, or, when a move fails, none (the moves made are undone) and a RunFailure says
    // which failed. Interrupts from the journal on are dropped: the files are written.
    void commit(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

private:
    // Finishes a journal left in the target and removes the private folders left by runs
    // that were killed.
    void tidyAfterEndedRuns();

    std::filesystem::path target_;
    std::filesystem::path private_;
    std::optional<FolderLock> lock_;
    std::optional<pagewright::RemovedOnInterrupt> removal_;  // should a second interrupt end the program
    bool created_ = false;  // this run made the target
    bool committed_ = false;
};

}  // namespace brackwell::office
