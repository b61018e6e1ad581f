#pragma once
// Standard output as the command leaves it: a write to it that failed (a full disk,
// /dev/full) makes the command fail, and when standard output is a file the command was
// adding to, what this run added is taken back, so that no cut-short text is left there.

#include <optional>
#include <string>
#include <sys/types.h>

namespace brackwell::cli {

class StandardOutput {
public:
    // Notes where standard output ends now, when it is a file being added to.
    StandardOutput();

    // Flushes standard output; nothing when all of it was written, else why not (the
    // text added is then taken back).
    std::optional<std::string> finish();

private:
    std::optional<off_t> start_;
};

}  // namespace brackwell::cli
