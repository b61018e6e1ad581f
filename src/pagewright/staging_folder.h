#pragma once
// A private folder beside an output's target for files that must appear together or not at
// all (the pages of an export, an export the host may still refuse): they are written
// inside it and moved into the target's folder together by commit(). Until then nothing
// beside the target changes; the folder goes, with whatever is still in it, when the object
// does, and when an interrupt ends the program.

#include <filesystem>
#include <string>
#include <vector>

#include "pagewright/interrupt.h"

namespace pagewright {

class StagingFolder {
public:
    // Creates the folder ".NAME-XXXXXX" in the target's folder; raises brackwell::Error (75)
    // naming the target and the reason when it cannot be made there.
    StagingFolder(const std::string& target, const std::string& name);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    // Where a file of the target's folder named `name` is written meanwhile.
    std::string inside(const std::string& name) const;
    // Moves the files written here (hidden names, which are temporary files, left out) into
    // the target's folder in name order, each keeping the owner, group and permissions of the
    // file it replaces; their new paths. Raises brackwell::Error (75) when a move fails.
    std::vector<std::string> commit();

private:
    std::filesystem::path destination_;
    std::filesystem::path folder_;
    RemovedOnInterrupt removal_;
};

}  // namespace pagewright
