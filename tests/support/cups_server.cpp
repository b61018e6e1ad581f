/*
 * Runs a private cupsd in a temporary folder, with one queue whose backend writes PDF files into
 * that folder. The constructor starts the server, adds the queue and then points CUPS_SERVER at
 * the server's socket, so CUPS clients in this process print there; the destructor stops the
 * server and restores the variable. A test prints under a title from uniqueTitle and passes the
 * same title to waitForPdf. Failures throw with the tail of the server's log where it helps.
 */
#include "support/cups_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace brackwell::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemServerBin = "/usr/lib/cups";
// A generic PostScript printer, from the driver file that comes with CUPS.
constexpr const char* kGenericPostScript = "drv:///sample.drv/generic.ppd";
constexpr const char* kSampleDriver = "/usr/share/cups/drv/sample.drv";
// The backend script among the test sources; the server runs a copy of its own.
constexpr const char* kBackendSource = BRACKWELL_SOURCE_DIR "/tests/support/pdf_backend.sh";
// CUPS picks a backend by the scheme of the device URI, so this name serves both as the backend's
// file name and as the start of the queue's URI.
constexpr const char* kBackendScheme = "brackwell-pdf";

// The program's path in PATH or the system folders, or empty.
std::string findProgram(const std::string& name) {
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string candidate = path.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Starts a program with its output going to `logPath`; returns its process id.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& logPath) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in order: standard error is copied from output only after output has been
    // opened on the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // The error number is the return value; errno is not used.
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
    return pid;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Connecting tells more than the socket file's existence, as the file appears before the server
// listens on it.
bool acceptsConnections(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A PDF is complete once its end-of-file marker is written.
bool isCompletePdf(const fs::path& path) {
    const std::string content = readText(path.string());
    // The marker is looked for in the last 64 bytes only, so one further up does not count: in a
    // file of 1000 bytes the search starts at byte 936.
    return content.rfind("%PDF", 0) == 0 && content.find("%%EOF", content.size() > 64 ? content.size() - 64 : 0) != std::string::npos;
}

}  // namespace

// Returns the first thing lacking, worded for a skip message, or an empty text when the server can
// be started.
std::string CupsServer::missingPrerequisite() {
    if (findProgram("cupsd").empty()) return "cupsd is not installed (package cups-daemon)";
    for (const char* tool : {"lpadmin", "cupsreject"}) {
        if (findProgram(tool).empty()) return std::string(tool) + " is not installed (package cups-client)";
    }
    if (!fs::exists(kSampleDriver)) return std::string(kSampleDriver) + " is missing (package cups-common)";
    if (!fs::exists(std::string(kSystemServerBin) + "/filter/pdftops")) return "the CUPS pdftops filter is not installed (package cups-filters)";
    if (findProgram("gs").empty()) return "gs is not installed (package ghostscript)";
    if (::geteuid() != 0) return "a private cupsd must run as root to run its backend as root";
    return {};
}

CupsServer::CupsServer(std::string queue, bool makeDefault) : queue_(std::move(queue)) {
    // Copied into a string, because the setenv below may invalidate the pointer from getenv.
    if (const char* previous = std::getenv("CUPS_SERVER")) previousServer_ = previous;
    start();
    // A destructor does not run for an object whose constructor throws, so the server has to be
    // stopped here. -E must come after -p, where it enables the queue and lets it accept jobs;
    // ahead of it, it would ask for encryption.
    try {
        // Without the pdftops renderer the queue turns text into outlines.
        runTool("lpadmin", {"-p", queue_, "-E", "-v", std::string(kBackendScheme) + ":" + outputFolder_, "-m",
                            kGenericPostScript, "-o", "pdftops-renderer-default=pdftops"});
        if (makeDefault) runTool("lpadmin", {"-d", queue_});
    } catch (...) {
        stop();
        throw;
    }
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
}

CupsServer::~CupsServer() {
    stop();
    if (previousServer_) {
        ::setenv("CUPS_SERVER", previousServer_->c_str(), 1);
    } else {
        ::unsetenv("CUPS_SERVER");
    }
}

void CupsServer::rejectJobs() { runTool("cupsreject", {queue_}); }

// Runs a CUPS tool against the private socket and waits for it. An exit code other than 0 or an
// end by signal throws. The tool's log is appended to, so the message may include output from
// earlier runs of the same tool.
void CupsServer::runTool(const std::string& tool, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {findProgram(tool), "-h", socket_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string toolLog = (folder_.path() / "log" / (tool + ".log")).string();
    int status = 0;
    ::waitpid(spawn(command, toolLog), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(tool + " failed on the queue " + queue_ + ": " + readText(toolLog) + "\n" + log());
    }
}

void CupsServer::start() {
    const fs::path root = folder_.path();
    // cupsd runs filters as the user lp, who must reach the spool inside this folder.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "pdf"}) fs::create_directories(root / sub);
    outputFolder_ = (root / "pdf").string();
    // The server's own program folder: the system's filters and helpers, and the PDF
    // backend alone, which runs as root (mode 0700) and writes only into outputFolder_.
    const fs::path serverBin = root / "serverbin";
    fs::create_directories(serverBin / "backend");
    for (const char* sub : {"filter", "daemon", "cgi-bin", "monitor", "notifier", "driver"})
        fs::create_directory_symlink(fs::path(kSystemServerBin) / sub, serverBin / sub);
    const fs::path backend = serverBin / "backend" / kBackendScheme;
    // A copy, so that the mode can be set to 0700 without touching the source file. cupsd runs a
    // backend as root only when group and others have no access to it.
    fs::copy_file(kBackendSource, backend);
    fs::permissions(backend, fs::perms::owner_all);
    socket_ = (root / "cups.sock").string();
    // sun_path also needs room for the terminating zero, hence >= and not >.
    if (socket_.size() >= sizeof(sockaddr_un{}.sun_path)) {
        throw std::runtime_error("the temporary folder's path is too long for a Unix socket: " + socket_);
    }
    const std::string dir = root.string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // cupsd reads it.
    std::ofstream(root / "conf" / "cupsd.conf") << "Listen " << socket_ << "\n"
        << "LogLevel debug\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\n"
        << "DefaultAuthType None\nDefaultEncryption Never\nMaxJobs 0\nPreserveJobHistory Yes\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
    std::ofstream(root / "conf" / "cups-files.conf") << "ServerRoot " << dir << "/conf\n"
        << "ServerBin " << serverBin.string() << "\nDataDir /usr/share/cups\n"
        << "RequestRoot " << dir << "/spool\nTempDir " << dir << "/spool/tmp\n"
        << "CacheDir " << dir << "/cache\nStateDir " << dir << "/state\n"
        << "AccessLog " << dir << "/log/access_log\nErrorLog " << dir << "/log/error_log\n"
        << "PageLog " << dir << "/log/page_log\nPrintcap " << dir << "/state/printcap\n"
        << "User lp\nGroup lp\nSystemGroup root\n";

    // -f keeps cupsd in the foreground, so pid_ is the server itself and can be waited for and
    // signalled.
    pid_ = spawn({findProgram("cupsd"), "-f", "-c", dir + "/conf/cupsd.conf", "-s", dir + "/conf/cups-files.conf"},
                 dir + "/log/cupsd.out");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!acceptsConnections(socket_)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The process has already been reaped, so its id must not be signalled later.
            pid_ = -1;
            throw std::runtime_error("cupsd stopped at start: " + readText(dir + "/log/cupsd.out") + "\n" + log());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The constructor calls start() outside its try block, so the running server has to be
            // stopped before throwing.
            stop();
            throw std::runtime_error("cupsd did not open " + socket_ + " within 20 seconds\n" + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Asks the server to end, gives it 10 seconds and then kills it. The check on pid_ makes a second
// call harmless and keeps -1 from kill(), which would signal every process it may reach.
void CupsServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

// The process id separates test programs running at the same time, and the static counter
// separates titles across the servers of one process.
std::string CupsServer::uniqueTitle() const {
    static std::atomic<unsigned> counter{0};
    return "brackwell-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Scans at least once, even with a zero timeout, and returns an empty text when time runs out. The
// check on the next character keeps a title ending in -1 from matching the file of one ending in
// -10.
std::string CupsServer::waitForPdf(const std::string& title, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(outputFolder_, ec)) {
            const std::string name = entry.path().filename().string();
            // The backend adds to the title; the next character is never a letter or digit.
            const bool ours = name.rfind(title, 0) == 0 && name.size() > title.size() &&
                              !std::isalnum(static_cast<unsigned char>(name[title.size()])) &&
                              entry.path().extension() == ".pdf";
            if (ours && isCompletePdf(entry.path())) return entry.path().string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

std::string CupsServer::log() const {
    const std::string text = readText((folder_.path() / "log" / "error_log").string());
    std::size_t start = text.size();
    // Counts line ends backwards. The log's final newline is the first, so the 101st is the one
    // before the last 100 lines; a shorter log is returned whole.
    for (int lines = 0; start > 0 && lines <= 100; --start) lines += text[start - 1] == '\n';
    return text.substr(start);
}

}  // namespace brackwell::testing
