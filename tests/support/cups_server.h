#pragma once
// A private CUPS server for a test: its own configuration, spool, state, logs and programs
// in a temporary folder, listening on a Unix socket, with one queue of a PostScript printer
// whose backend writes each job back as a PDF into that folder. CUPS_SERVER points at it
// while it lives, and the PDFs of its jobs can be waited for. Nothing is written outside
// the folder.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brackwell::testing {

class CupsServer {
public:
    // Why a private server cannot run on this machine (cupsd, the CUPS tools, the generic
    // PostScript driver, the pdftops filter or ghostscript missing, or not root, which cupsd
    // needs to run its backend as root), or empty when it can. Tests skip with this text.
    static std::string missingPrerequisite();

    // Starts cupsd and adds the queue; throws std::runtime_error with the server's log
    // when either fails. `makeDefault` also makes the queue the server's default.
    explicit CupsServer(std::string queue = "brackwell-pdf", bool makeDefault = false);
    // Stops the server by its process id, removes its folder with every PDF delivered, and
    // puts CUPS_SERVER back.
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    const std::string& queue() const { return queue_; }
    const std::string& socketPath() const { return socket_; }
    // The folder, inside the server's own, that the backend writes the jobs' PDFs into.
    const std::string& outputFolder() const { return outputFolder_; }

    // Makes the queue refuse new jobs, as a stopped printer does.
    void rejectJobs();

    // A job title no other job on this machine has, made of letters, digits and dashes
    // so that the backend's output file name starts with it.
    std::string uniqueTitle() const;
    // Waits for the complete PDF that the backend wrote for the job of `title`; its path,
    // or empty when none came within the timeout.
    std::string waitForPdf(const std::string& title, std::chrono::seconds timeout = std::chrono::seconds(60));
    // The end of the server's error log, to explain a failure.
    std::string log() const;

private:
    void start();
    void stop();
    // Runs a CUPS administration tool against this server; throws with its output when
    // it fails.
    void runTool(const std::string& tool, const std::vector<std::string>& arguments);

    TempDir folder_;
    std::string queue_;
    std::string socket_;
    std::string outputFolder_;
    std::optional<std::string> previousServer_;
    pid_t pid_ = -1;
};

}  // namespace brackwell::testing
