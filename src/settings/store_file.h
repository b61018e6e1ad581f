#pragma once
// The files behind the two settings stores: read whole on every use, replaced atomically
// (a temporary file in the same folder renamed over the old one), and the test whether
// this process may replace one at all.

#include <optional>
#include <string>
#include <string_view>

namespace brackwell {

struct StoreFileText {
    bool exists = false;
    int error = 0;  // errno of a failed read; a missing file (or folder on its way) is no failure
    std::string content;
};

StoreFileText readStoreFile(const std::string& path);

// True when the process may put a new file at `path`: the path (or the file a symbolic
// link there points to) is an existing regular file it may write, or nothing yet, and its
// folder exists and may be written. Holds for root too: a missing folder, a regular file
// standing where the folder should be, or a folder standing at the path all answer false.
bool canReplaceFile(const std::string& path);

// Replaces the file at `path` (through a symbolic link, the file it points to) with
// `content`, keeping the old file's permissions and owner; a reader sees the old file or
// the new one, never a part. A file that was not there gets `newMode` when given, whatever
// the umask, else what the umask leaves. Returns 0 or the errno of the step that failed.
int replaceFile(const std::string& path, std::string_view content, std::optional<unsigned> newMode = std::nullopt);

// Whether replaceFile makes each replacement durable on this thread, syncing the file and its
// folder: on, unless turned off for files that need not outlive the process, such as a run's
// private copies of the stores.
void setStoreFileSync(bool sync);

// The system's text for an errno.
std::string describeError(int error);

}  // namespace brackwell
