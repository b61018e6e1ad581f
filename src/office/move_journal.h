#pragma once
// The record of the moves that put a run's files into their folder: written and synced in
// the folder before the first move, removed once the last is made. While it is there the
// folder is known to be in the middle of a change; a run that was ended half-way through
// (killed, a power cut) leaves it, and the next run into the folder finishes the moves
// before it does anything else. Every file it names was complete and on the disk before it
// was written, so finishing only ever goes forward.

#include <filesystem>
#include <string>
#include <vector>

namespace brackwell::office {

struct JournalMove {
    std::string from;  // the file's path in the folder's private folder, relative to the folder
    std::string to;    // its name in the folder
};

// The journal's file name in the folder.
inline constexpr const char* kJournalName = ".brackwell-journal";

// Writes the journal of `moves` into `folder` and syncs it and the folder; the moves run in
// this order. `scratch` is a folder inside `folder` to write it in first. Raises
// brackwell::Error (75) when it cannot be written.
void writeJournal(const std::filesystem::path& folder, const std::filesystem::path& scratch,
                  const std::vector<JournalMove>& moves);
// Removes the journal once its moves are made (or undone), syncing the folder before and
// after; raises brackwell::Error (75) when it cannot be removed.
void removeJournal(const std::filesystem::path& folder);

// Makes the moves of a journal an earlier run left in `folder` that it had not made, then
// removes the journal; false when there was none. A RunFailure says what is wrong when the
// journal cannot be read or a move cannot be made (and the journal is left for another try).
bool finishJournal(const std::filesystem::path& folder);

// Syncs a folder's entries to the disk (best effort).
void syncFolder(const std::filesystem::path& folder);

}  // namespace brackwell::office
