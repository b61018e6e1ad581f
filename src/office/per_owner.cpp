/*
 * Writes one statement file per owner and an index, all into a work folder first. Workers name
 * their files by owner number, and the folder is then scanned to learn which files each owner got.
 * Final names are assigned from that scan, the index is written with them, and one commit moves
 * everything into the target folder. The vectors for stems, entries, success, files and names all
 * share the owner's index, so none may be reordered or shortened alone.
 */
#include "office/per_owner.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "office/error_text.h"
#include "office/owner_file_names.h"
#include "office/owner_runner.h"
#include "office/run_error.h"
#include "office/staged_folder.h"
#include "office/statement_csv.h"
#include "pagewright/atomic_file.h"
#include "pagewright/csv_writer.h"
#include "pagewright/engine.h"
#include "pagewright/interrupt.h"

namespace brackwell::office {

namespace {

namespace fs = std::filesystem;

constexpr const char* kIndexName = "index.csv";

// What the index needs from an owner's outcome, kept until all owners are done.
struct IndexEntry {
    int pages = 0;
    OwnerFigures figures;
};

// CSV text is written by this code and not by an engine, so its engine only has to keep the report
// in memory. The other formats are resolved from a made-up file name, such as "statement.pdf".
std::int32_t destinationOf(const std::string& format) {
    if (format == "csv") return pagewright::destination::kMemory;
    return destinationFor("statement." + format, "--format");
}

// The work file name of owner i: its number, a period and its stem, then the format's part.
std::string workPrefix(std::size_t i, const std::string& stem) { return std::to_string(i) + "." + stem; }

// The folder inside `work` that owner i's files are written into: one for every 64 owners
// next to one another, so that workers building different owners seldom create their
// files in the same folder, where they would queue for its lock.
fs::path ownerFolder(const fs::path& work, std::size_t i) { return work / std::to_string(i / 64); }

// The files the workers wrote, per owner: its stem followed by each one's own part (".pdf",
// or "-2.png" for the second page of several).
std::vector<OwnerFiles> filesWritten(const fs::path& folder, const std::vector<std::string>& stems) {
    std::vector<OwnerFiles> files;
    // Every owner gets an entry, even one without files, so positions match the owners.
    for (const std::string& stem : stems) files.push_back(OwnerFiles{stem, {}});
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dot = name.find('.');
        // A work file name starts with digits and a period; anything else is passed over, which
        // also keeps stoul from meeting text that is not a number.
        if (!entry.is_regular_file(ec) || dot == std::string::npos || dot == 0 ||
            name.find_first_not_of("0123456789") != dot)
            continue;  // the engine's own temporary files start with a dot
        const std::size_t i = std::stoul(name.substr(0, dot));
        // For "12.smith-2.png" the number is 12 and the stem "smith"; the prefix "12.smith" is 8
        // characters long, which leaves the part "-2.png". A name too short for the prefix fails
        // the comparison, so substr never starts past its end.
        if (i < files.size() && name.compare(0, dot + 1 + files[i].stem.size(), workPrefix(i, files[i].stem)) == 0)
            files[i].parts.push_back(name.substr(dot + 1 + files[i].stem.size()));
    }
    // Directory iteration has no fixed order; sorting makes the result the same from run to run.
    for (OwnerFiles& owner : files) std::sort(owner.parts.begin(), owner.parts.end());
    return files;
}

// The index of the owners whose statements were written.
std::string indexText(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                      const std::vector<IndexEntry>& entries, const std::vector<std::vector<std::string>>& names,
                      const std::vector<bool>& written) {
    std::string text = pagewright::csvStart(request.csvByteOrderMark);
    pagewright::appendCsvRecord(text, {"owner code", "owner name", "file", "pages", "properties", "total income",
                                       "total expenses", "net profit", "depreciation", "net after depreciation"});
    for (std::size_t i = 0; i < owners.size(); ++i) {
        // Failed owners have no usable figures or files and get no record.
        if (!written[i]) continue;
        const IndexEntry& entry = entries[i];
        const StatementFigures& total = entry.figures.total;
        pagewright::appendCsvRecord(
            text, {owners[i].code, entry.figures.name, names[i].empty() ? std::string() : names[i].front(),
                   std::to_string(entry.pages), std::to_string(entry.figures.properties.size()),
                   plainAmount(total.income), plainAmount(total.expenses), plainAmount(total.netProfit),
                   plainAmount(total.depreciation), plainAmount(total.netAfterDepreciation)});
    }
    return text;
}

}  // namespace

const std::vector<std::string>& perOwnerFormats() {
    static const std::vector<std::string> formats = {"pdf", "png", "json", "txt", "csv"};
    return formats;
}

std::string writePerOwner(const StatementRequest& request, const std::vector<OwnerProperties>& owners,
                          const PerOwnerOptions& options) {
    checkLayout(request.layout);
    const bool csv = options.format == "csv";
    // A CSV run draws no summary, so it does not need that layout.
    if (options.summaries && !csv) checkLayout(kOwnerSummaryLayout);
    const std::int32_t destination = destinationOf(options.format);
    // Held until the files are in place, so that an interrupt after the last owner still
    // writes nothing.
    pagewright::InterruptWatch interrupts;
    StagedFolder staged(options.folder, options.force, "--per-owner");
    std::error_code ec;
    // equivalent compares the files themselves, so a link or another spelling of the path is
    // caught too. With an error code given it returns false on failure, so a folder without an
    // index passes.
    if (!options.databaseFile.empty() && fs::equivalent(options.databaseFile, staged.target() / kIndexName, ec)) {
        throw UsageError("--per-owner " + options.folder + ": the database is " +
                         (staged.target() / kIndexName).string() +
                         ", which the run's index would replace; write the statements into another folder");
    }

    std::vector<std::string> stems;
    for (const OwnerProperties& owner : owners) stems.push_back(safeFileStem(owner.code));
    auto fileOf = [&](std::size_t i) {
        // Owner 130 with stem "smith" and format pdf gets "2/130.smith.pdf" in the work folder, as
        // 130 / 64 is 2. The leading number keeps owners apart even when their codes give the same
        // stem.
        return ownerFolder(staged.workFolder(), i) / (workPrefix(i, stems[i]) + "." + options.format);
    };

    OwnerJob job;
    job.request = request;
    job.readStatement = true;
    job.ownerByOwner = options.keepGoing;
    job.drawsFiles = options.format == "pdf" || options.format == "png";
    // The lambda refers to locals of this function, which outlive the runOwners call.
    job.engineOptions = [&](std::size_t i) {
        std::error_code ec;
        // Up to 64 owners share a folder, and one that already exists is no error.
        fs::create_directories(ownerFolder(staged.workFolder(), i), ec);
        EngineOptions engine = documentOptions("Owner statement " + owners[i].code, request);
        engine.destination = destination;
        // A memory engine gets no output path; in a CSV run afterBuild writes the file under that
        // name.
        if (destination != pagewright::destination::kMemory) engine.outputPath = fileOf(i).string();
        return engine;
    };
    if (csv) {
        job.afterBuild = [&](std::size_t i, OwnerOutcome& outcome) {
            std::string text;
            appendStatementCsvHeader(text, request);
            // In CSV the summary takes the form of extra total records, asked for by the last
            // argument.
            appendStatementCsv(text, request, owners[i].code, outcome.statement,
                               options.summaries && options.summaries->covers(owners[i]));
            pagewright::writeFileAtomically(fileOf(i).string(), text);
        };
    } else if (options.summaries) {
        job.summaries = &*options.summaries;
    }

    std::vector<IndexEntry> entries(owners.size());
    // All owners start as succeeded; the failures that the checks report are cleared below.
    std::vector<bool> succeeded(owners.size(), true);
    std::string failedList;
    std::size_t taken = 0;
    {
        registerReportEngine();
        OwnerRunChecks checks(owners, "nothing was written, " + staged.target().string() + " is as it was", true,
                              options.keepGoing);
            taken = runOwners(owners, job, options.jobs, [&](std::size_t i, OwnerOutcome& outcome) {
            if (!checks.take(i, outcome)) return false;
            // The statement is moved out of the outcome here, so nothing may read it from there
            // afterwards.
            entries[i] = IndexEntry{outcome.pages, ownerFigures(owners[i].code, std::move(outcome.statement))};
            return true;
        });
        try {
            checks.finish(taken);
        } catch (const RunFailure& failure) {
            throw RunFailure(staged.asTarget(failure.what()));
        }
        // The failures are copied out because `checks` ends with this block.
        for (const OwnerRunChecks::Failed& failed : checks.failed()) succeeded[failed.index] = false;
        failedList = staged.asTarget(checks.failedList());
        // Without the empty test, a run of no owners would compare 0 with 0 and count as a total
        // failure.
        if (!checks.failed().empty() && checks.failed().size() == owners.size()) {
            std::cerr << failedList;
            throw RunFailure("every owner's statement failed (listed above); nothing was written, " +
                             staged.target().string() + " is as it was");
        }
    }

    std::vector<OwnerFiles> written = filesWritten(staged.workFolder(), stems);
    // An owner that failed has no files, whatever its worker left behind.
    for (std::size_t i = 0; i < owners.size(); ++i) {
        // The parts are cleared but the entry stays, so later owners keep their index.
        if (!succeeded[i]) written[i].parts.clear();
    }
    // In CSV format an owner with the stem "index" would otherwise claim the index's own name.
    std::vector<std::string> reserved = {kIndexName};
    if (!options.databaseFile.empty() && fs::equivalent(fs::path(options.databaseFile).parent_path(),
                                                        staged.target(), ec))
        reserved.push_back(fs::path(options.databaseFile).filename().string());
    const std::vector<std::vector<std::string>> names = assignFileNames(written, reserved);

    // The index can only be written now, because its file column needs the assigned names.
    const fs::path index = staged.workFolder() / kIndexName;
    try {
        pagewright::writeFileAtomically(index.string(), indexText(request, owners, entries, names, succeeded));
    } catch (const Error& error) {
        throw RunFailure(staged.asTarget(errorText(error)) + "; nothing was written, " + staged.target().string() +
                         " is as it was");
    }
    std::vector<std::pair<fs::path, std::string>> moves;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        // names[i][f] is the final name for parts[f]; the source path is rebuilt from the same
        // prefix and part that the scan split.
        for (std::size_t f = 0; f < names[i].size(); ++f)
            moves.emplace_back(ownerFolder(staged.workFolder(), i) / (workPrefix(i, written[i].stem) + written[i].parts[f]),
                               names[i][f]);
    }
    moves.emplace_back(index, kIndexName);
    // Syncing comes before the interrupt test, so an interrupt during a slow sync still cancels
    // the run with the target unchanged.
    staged.syncToDisk();
    if (interrupts.interrupted()) {
        throw RunCancelled("cancelled after all " + std::to_string(owners.size()) +
                           " owners' statements were built; nothing was written, " + staged.target().string() +
                           " is as it was");
    }
    staged.commit(moves);
    const std::size_t statements = static_cast<std::size_t>(std::count(succeeded.begin(), succeeded.end(), true));
    // From here the files are in place. A run with failures still throws, so the caller learns
    // that it was incomplete.
    if (statements == owners.size()) return staged.target().string();
    std::cerr << failedList;
    const std::size_t failures = owners.size() - statements;
    // With 5 owners of which 2 failed, the text reads "wrote 3 statements and index.csv in", then
    // the folder, then "2 of 5 owners' statements failed".
    throw RunFailure("wrote " + std::to_string(statements) + (statements == 1 ? " statement" : " statements") +
                     " and " + kIndexName + " in " + staged.target().string() + "; " + std::to_string(failures) +
                     " of " + std::to_string(owners.size()) +
                     " owners' statements failed (listed above) and were not written");
}

}  // namespace brackwell::office
