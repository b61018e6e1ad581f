#pragma once
// An export file (or, for page images, a file per page) written into a private folder
// beside its target and moved into place only when the whole run succeeded, so that a
// failed run leaves no partial output behind and keeps what was at the target before.

#include <filesystem>
#include <string>
#include <vector>

namespace brackwell::cli {

class StagedOutput {
public:
    // Creates the private folder beside `target`; a UsageError that names the folder and
    // why when it cannot be written there.
    explicit StagedOutput(const std::string& target);
    // Removes the private folder and anything still in it.
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Where the engine is to write: the target's name inside the private folder.
    std::string stagingPath() const;
    // Moves every file the engine wrote into the target's folder; returns their paths.
    // A RunFailure when nothing was written or a move fails.
    std::vector<std::string> commit();

private:
    std::filesystem::path target_;
    std::filesystem::path folder_;
};

}  // namespace brackwell::cli
