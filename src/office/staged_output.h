#pragma once
// An export file (or, for page images, a file per page) written into a private folder
// beside its target and moved into place only when the whole run succeeded, so that a
// failed or cancelled run leaves no partial output behind and keeps what was at the target
// before.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pagewright/staging_folder.h"

namespace brackwell::office {

class StagedOutput {
public:
    // Creates the private folder beside `target`; a UsageError that names the folder and
    // why when it cannot be written there.
    explicit StagedOutput(const std::string& target);
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Where the engine is to write: the target's name inside the private folder.
    std::string stagingPath() const;
    // `text` with the private folder's paths written as the target folder's, so that a
    // message names the file the user asked for.
    std::string asTargetPaths(std::string text) const;
    // Moves every file the engine wrote into the target's folder; returns their paths.
    // A RunFailure when nothing was written or a move fails.
    std::vector<std::string> commit();

private:
    std::filesystem::path target_;
    std::optional<pagewright::StagingFolder> folder_;
};

// A UsageError when `output` (--output) is the database file itself: an export must never
// replace the database it is made from.
void refuseOutputOverDatabase(const std::string& output, const std::string& database);

}  // namespace brackwell::office
