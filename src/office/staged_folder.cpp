/*
 * Writes a run's files into a private folder inside the target, then renames them into place as
 * one step that can be undone. The constructor checks the path, makes the folder if needed, locks
 * it, clears what ended runs left and only then makes the private folder. Callers fill
 * workFolder(), call syncToDisk() and finish with commit(), which journals the moves before making
 * them. The flags created_ and committed_ tell the destructor whether the target itself may go,
 * and removal_ names what a second interrupt should delete.
 */
#include "office/staged_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/error.h"
#include "office/move_journal.h"
#include "office/run_error.h"
#include "pagewright/atomic_file.h"
#include "platform/files.h"

namespace brackwell::office {

namespace fs = std::filesystem;

namespace {

// Both the name given to mkdtemp and the mark by which tidyAfterEndedRuns knows a leftover. With a
// changed prefix, folders left under the old one would stay and count as contents of the target.
constexpr std::string_view kPrivatePrefix = ".brackwell-staging-";

// A move done by commit, to be undone if a later one fails.
struct Move {
    fs::path from;
    fs::path to;
};

// Goes backwards because a replaced file takes two moves: the old file to "replaced", then the new
// one to its name. Undone forwards, the old file would land on the new one and then be carried off
// into the work folder, which the destructor deletes. A rename that fails does not stop the
// others.
void undo(const std::vector<Move>& moves) {
    std::error_code ec;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) fs::rename(it->to, it->from, ec);
}

}  // namespace

StagedFolder::StagedFolder(const std::string& target, bool force, const std::string& option) {
    std::error_code ec;
    target_ = fs::absolute(target, ec).lexically_normal();
    // "out/" normalises to a path with an empty last part; dropping it makes parent_path() below
    // give the folder that holds "out" and not "out" itself.
    if (!ec && target_.filename().empty()) target_ = target_.parent_path();
    if (ec || target.empty()) throw UsageError(option + " needs the folder to write into, such as statements");
    // Takes the status of the name itself and of what it leads to, as only the pair shows a link
    // to nothing. A name that does not exist passes both tests and is left for mkdir.
    const auto refuseKind = [&](const fs::file_status& link, const fs::file_status& status) {
        if (fs::is_symlink(link) && !fs::exists(status)) {
            throw UsageError(option + " " + target + " is a broken link (to " + fs::read_symlink(target_, ec).string() +
                             "); give a folder for the statements, or create the folder it names");
        }
        if (fs::exists(status) && !fs::is_directory(status))
            throw UsageError(option + " " + target + " is a file, not a folder; give a folder for the statements");
    };
    refuseKind(fs::symlink_status(target_, ec), fs::status(target_, ec));
    if (!fs::exists(fs::status(target_, ec))) {
        const fs::path parent = target_.parent_path();
        // Only the last folder of the path is made, so a mistyped parent is reported and not
        // created.
        if (!fs::is_directory(parent, ec)) {
            throw UsageError(option + " " + target + ": the folder " + parent.string() +
                             " does not exist; create it or write elsewhere");
        }
        // Made now, so that the run has the folder to lock from the start.
        if (::mkdir(target_.c_str(), 0777) == 0) {
            created_ = true;
        } else if (errno == EEXIST) {
            // Something took the name between the test and mkdir, and it may be a file or a broken
            // link. A folder made that way is not this run's: created_ stays false, so it must
            // pass the emptiness test and is not removed at the end.
            refuseKind(fs::symlink_status(target_, ec), fs::status(target_, ec));
        } else {
            throw UsageError(option + " " + target + ": cannot write in " + parent.string() + " (" +
                             std::strerror(errno) + "); nothing was written; choose a folder you may write to");
        }
    }
    lock_.emplace(target_);
    // Refused outside the try block below, so that a folder this run has just made is not removed
    // while another run holds it.
    if (lock_->state() == FolderLock::State::Busy) {
        const std::optional<long> holder = lock_->holder();
        throw RunFailure(target + " is being written by another run" +
                         (holder ? " (process " + std::to_string(*holder) + ")" : std::string()) +
                         "; nothing was written");
    }
    // The destructor does not run for a constructor that throws, so the handler has to remove a
    // folder made above.
    try {
        if (lock_->state() == FolderLock::State::Unlockable) {
            std::cerr << "brackwell: warning: cannot lock " << target_.string() << " (" << lock_->reason()
                      << "); another run into it meanwhile would not be refused\n";
        }
        // For a folder this run made, one removal covers the private folder inside it as well. For
        // a folder that was there before, only the private folder may go, so removal_ is set
        // further down, once that has a name.
        if (created_) removal_.emplace(target_.string());
        // Has to come before the emptiness test, or the private folder of a killed run would make
        // an otherwise empty target look used.
        tidyAfterEndedRuns();
        if (!created_ && !force && !fs::is_empty(target_, ec)) {
            throw UsageError(option + " " + target +
                             " is not empty; give a new or empty folder, or --force to replace the files this run "
                             "writes there (and keep the others)");
        }
        // mkdtemp writes the chosen name over the X's, so the pattern must be a modifiable string
        // and afterwards holds the path. Lying inside the target, the folder is on the same file
        // system, which the renames in commit need.
        std::string pattern = (target_ / (std::string(kPrivatePrefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw UsageError(option + " " + target + ": cannot write in " + target_.string() + " (" +
                             std::strerror(errno) + "); nothing was written; choose a folder you may write to");
        }
        private_ = pattern;
        if (!created_) removal_.emplace(private_.string());
        fs::create_directory(private_ / "work", ec);
    } catch (...) {
        if (created_) fs::remove_all(target_, ec);
        throw;
    }
}

StagedFolder::~StagedFolder() {
    std::error_code ec;
    // After a commit this also deletes the files that were replaced, kept until now for undo. The
    // lock is a member and so is still held while this runs.
    if (!private_.empty()) fs::remove_all(private_, ec);
    // Only while it is empty: a run that failed part-way through its moves put back what it could.
    if (created_ && !committed_) fs::remove(target_, ec);
}

// The journal comes first, since the files it names lie in the private folders that the loop below
// deletes.
void StagedFolder::tidyAfterEndedRuns() {
    // This run holds the folder's lock, so no live run is writing any of it.
    if (finishJournal(target_))
        std::cerr << "brackwell: finished the files an interrupted run left in " << target_.string() << "\n";
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& entry : fs::directory_iterator(target_, ec)) {
        // The entry's own status is asked for, so a link with such a name is not taken for a
        // folder. The paths are gathered before any is removed, because deleting entries during
        // the iteration would leave open which ones it still visits.
        if (entry.path().filename().string().starts_with(kPrivatePrefix) &&
            fs::is_directory(entry.symlink_status(ec)))
            leftovers.push_back(entry.path());
    }
    for (const fs::path& leftover : leftovers) fs::remove_all(leftover, ec);
}

std::string StagedFolder::asTarget(std::string text) const {
    const std::string work = workFolder().string() + "/";
    for (std::size_t at = text.find(work); at != std::string::npos; at = text.find(work, at)) {
        // The work files are numbered by owner: "work/0/12.HARWOOD.pdf" is the target's
        // "HARWOOD.pdf".
        std::size_t end = text.find('.', text.find('/', at + work.size()));
        if (end == std::string::npos) break;
        // With "0/12.HARWOOD.pdf" after the work path, the search passes the slash after 0 and
        // stops at the dot after 12. Everything up to that dot gives way to the target's path,
        // which leaves "HARWOOD.pdf"; later dots in the name are untouched.
        text.replace(at, end + 1 - at, target_.string() + "/");
    }
    return text;
}

void StagedFolder::syncToDisk() const {
    try {
        pagewright::syncFileSystem(private_.string());
    } catch (const Error& error) {
        throw RunFailure("cannot write the files to the disk: " + error.description() + "; nothing was written, " +
                         target_.string() + " is as it was");
    }
}

// Everything that can be refused is looked at before the journal and the first rename, so a folder
// in the way of the last file stops the run with nothing moved. Names must be plain and distinct:
// no subfolder is made under "replaced", and a repeated name would push the first new file over
// the old one kept there.
void StagedFolder::commit(const std::vector<std::pair<fs::path, std::string>>& files) {
    const std::string asItWas = "nothing was written, " + target_.string() + " is as it was";
    const fs::path replaced = private_ / "replaced";
    std::error_code ec;
    fs::create_directories(replaced, ec);
    if (ec) throw RunFailure("cannot prepare the statements for " + target_.string() + ": " + ec.message());
    std::vector<JournalMove> journal;
    for (const auto& [file, name] : files) {
        const fs::path to = target_ / name;
        if (fs::is_directory(fs::symlink_status(to, ec))) {
            throw RunFailure("cannot write " + name + " into " + target_.string() +
                             ": a folder of that name is there; " + asItWas);
        }
        platform::keepAttributes(to.string(), file.string());
        // The source is stored relative to the target, in the form
        // ".brackwell-staging-…/work/0/12.HARWOOD.pdf", beside the final name.
        journal.push_back({file.lexically_relative(target_).string(), name});
    }

    // From the journal on, the files are written whatever comes; a second interrupt no
    // longer removes the private folder, whose files the journal names.
    const pagewright::InterruptsIgnored ignored;
    try {
        writeJournal(target_, private_, journal);
    } catch (const Error& error) {
        throw RunFailure(error.description() + "; " + asItWas);
    }
    removal_.reset();
    std::vector<Move> done;
    auto move = [&](const fs::path& from, const fs::path& to) {
        fs::rename(from, to, ec);
        if (ec) {
            const std::string reason = ec.message();
            // The journal may go only after the moves are undone; until then it is the record of
            // what was under way.
            undo(done);
            try {
                removeJournal(target_);
            } catch (const Error&) {
                // The next run finds the journal's files gone and removes it then.
            }
            throw RunFailure("cannot move " + to.filename().string() + " into " + target_.string() + ": " + reason +
                             "; " + asItWas);
        }
        done.push_back({from, to});
    };
    for (const auto& [file, name] : files) {
        const fs::path to = target_ / name;
        // Moves the old file aside instead of renaming over it, as an overwritten file could not
        // be brought back. Asking for the name's own status means that even a broken link is set
        // aside and restored.
        if (fs::exists(fs::symlink_status(to, ec))) move(to, replaced / name);
        move(file, to);
    }
    // From here the destructor leaves a folder this run made, even if the list of files was empty.
    committed_ = true;
    try {
        removeJournal(target_);
    } catch (const Error&) {
        // Every file is in place; the next run into the folder finds nothing left to move
        // and removes the journal.
    }
}

}  // namespace brackwell::office
