/*
 * Keeps a small text file of moves, one per line as source, tab and target, between a first and a
 * last marker line. writeJournal builds it in the scratch folder and renames it into place, so
 * that it appears under its final name complete; its caller makes the moves and then calls
 * removeJournal. After an interrupted run finishJournal has readJournal check the whole text,
 * makes the moves still open and removes the journal. Moves already made are skipped, so finishing
 * can itself be interrupted and started again.
 */
#include "office/move_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/error.h"
#include "office/run_error.h"
#include "pagewright/atomic_file.h"

namespace brackwell::office {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirstLine = "brackwell journal 1";
// Cannot be mistaken for a move, since a move's line has a tab in it.
constexpr std::string_view kLastLine = "end";
constexpr std::string_view kPrivatePrefix = ".brackwell-staging-";

// A field of a line: the bytes that would break the line or the field written as %XX.
std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Tab and newline fall below 0x20, so a raw tab in a line is always the separator. '%' is
        // escaped too, to keep decoding unambiguous: a name "a%", tab, "b" is written "a%25%09b".
        if (c < 0x20 || c == 0x7F || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // A '%' needs two characters after it: in "a%2" it stands at 1 and 1 + 2 reaches the size
        // 3, so the text is refused.
        if (i + 2 >= text.size() || std::sscanf(std::string(text.substr(i + 1, 2)).c_str(), "%2X", &value) != 1)
            return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// A name in the folder itself, not hidden (no journal, no private folder, nothing above).
bool plainName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos;
}

// A path inside one of the folder's private folders, without a step out of it.
bool privatePath(const std::string& path) {
    const fs::path relative(path);
    if (relative.is_absolute() || !path.starts_with(kPrivatePrefix)) return false;
    // The prefix alone would let ".brackwell-staging-x/../../y" through, so each step is looked
    // at. A trailing slash gives an empty last step and is refused as well.
    for (const fs::path& part : relative) {
        const std::string step = part.string();
        if (step.empty() || step == "." || step == "..") return false;
    }
    // The private folder itself is one step and no file to move; ".brackwell-staging-x/a.pdf" is
    // two and passes.
    return std::distance(relative.begin(), relative.end()) > 1;
}

[[noreturn]] void unreadable(const fs::path& folder, const std::string& what) {
    throw RunFailure(folder.string() + " holds " + kJournalName +
                     ", the record of a run that was ended while it moved its files into the folder, but " + what +
                     "; look the folder over, then remove that file to write there again");
}

std::vector<JournalMove> readJournal(const fs::path& folder, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kFirstLine) unreadable(folder, "its first line is not \"" + std::string(kFirstLine) + "\"");
    std::vector<JournalMove> moves;
    // Starts at 2 because the first line is already read; the number is used only in the message.
    for (std::size_t number = 2; std::getline(in, line); ++number) {
        if (line == kLastLine) return moves;
        const std::size_t tab = line.find('\t');
        std::optional<std::string> from = tab == std::string::npos ? std::nullopt : unescaped(line.substr(0, tab));
        std::optional<std::string> to = tab == std::string::npos ? std::nullopt : unescaped(line.substr(tab + 1));
        // One bad line rejects the whole journal. The moves are handed back only after the last
        // line is found, so none has been made by then.
        if (!from || !to || !privatePath(*from) || !plainName(*to))
            unreadable(folder, "its line " + std::to_string(number) + " is not a move of a file of the run into it");
        moves.push_back({*from, *to});
    }
    // Reached when the text runs out without the closing line, as a journal cut short would.
    unreadable(folder, "it ends before its last line");
}

}  // namespace

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures are ignored here and in the sync itself, so callers cannot learn from this whether
    // the entries reached the disk.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void writeJournal(const fs::path& folder, const fs::path& scratch, const std::vector<JournalMove>& moves) {
    std::string text(kFirstLine);
    text += '\n';
    for (const JournalMove& move : moves) text += escaped(move.from) + '\t' + escaped(move.to) + '\n';
    text += kLastLine;
    text += '\n';
    const fs::path journal = folder / kJournalName;
    // The scratch folder lies inside the target folder, which lets rename put the journal in place
    // in one step.
    const fs::path temporary = scratch / kJournalName;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) pagewright::raiseFileAccessError(journal.string(), std::strerror(errno));
    std::string_view rest = text;
    int error = 0;
    while (!rest.empty() && error == 0) {
        // A write may take only part of the text; the rest goes round again. EINTR sets no error
        // and removes nothing, so the same bytes are tried again.
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno != EINTR) error = errno;
        if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // The contents must be on the disk before the rename, or a power cut could leave the final
    // name on an incomplete file. Each later step keeps the first error instead of overwriting it.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), journal.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        pagewright::raiseFileAccessError(journal.string(), std::strerror(error));
    }
    // Makes the new name itself durable before the caller starts moving files.
    syncFolder(folder);
}

void removeJournal(const fs::path& folder) {
    // The moves must reach the disk before their record goes; otherwise a power cut could undo a
    // move with no journal left to repeat it.
    syncFolder(folder);
    const fs::path journal = folder / kJournalName;
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        pagewright::raiseFileAccessError(journal.string(), std::strerror(errno));
    syncFolder(folder);
}

bool finishJournal(const fs::path& folder) {
    const fs::path journal = folder / kJournalName;
    std::ifstream in(journal, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // Only a journal that does not exist counts as none. One that exists but cannot be opened
        // stops the run, because moves may still be open; symlink_status also finds a link whose
        // target is gone.
        if (!fs::exists(fs::symlink_status(journal, ec))) return false;
        unreadable(folder, std::string("it cannot be read (") + std::strerror(errno) + ")");
    }
    std::ostringstream text;
    text << in.rdbuf();
    for (const JournalMove& move : readJournal(folder, text.str())) {
        const fs::path from = folder / move.from;
        const fs::path to = folder / move.to;
        std::error_code ec;
        // A file no longer in the private folder was moved before the run ended.
        if (!fs::is_regular_file(fs::symlink_status(from, ec))) continue;
        // A file cannot be renamed over a folder, so this case gets a message that tells the user
        // what to do. An existing file of that name is replaced.
        if (fs::is_directory(fs::symlink_status(to, ec)))
            throw RunFailure("cannot finish the files an interrupted run left in " + folder.string() + ": " +
                             move.to + " is a folder now; move it away and run again");
        fs::rename(from, to, ec);
        if (ec)
            throw RunFailure("cannot finish the files an interrupted run left in " + folder.string() +
                             ": cannot move " + move.to + " into place (" + ec.message() + ")");
    }
    try {
        // All moves are made by now. If the removal fails, the next run finds nothing left to move
        // and only tries the removal again.
        removeJournal(folder);
    } catch (const Error& error) {
        throw RunFailure("cannot finish the files an interrupted run left in " + folder.string() + ": " +
                         error.description());
    }
    return true;
}

}  // namespace brackwell::office
