#pragma once
// The system's exclusive lock on a folder (flock on the folder itself), taken without
// waiting and held for as long as the object lives. It ends with the process however the
// process ends, so a run that is killed leaves no lock behind, and it covers the folder
// whatever the run does inside it.

#include <filesystem>
#include <optional>
#include <string>

namespace brackwell::office {

class FolderLock {
public:
    enum class State {
        Held,       // this process holds it
        Busy,       // another process holds it
        Unlockable  // the folder cannot be opened or its file system keeps no locks
    };

    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    // The process that holds the lock when it is busy, when the system says.
    std::optional<long> holder() const { return holder_; }
    // Why it is unlockable.
    const std::string& reason() const { return reason_; }

private:
    int fd_ = -1;
    State state_ = State::Unlockable;
    std::optional<long> holder_;
    std::string reason_;
};

}  // namespace brackwell::office
