/*
 * Starts programs with an adjusted environment, waits for them to end and returns their exit
 * status and output. Both ways of starting build a ProgramLine in the parent first. spawn sends
 * the two output streams to files and reads them after the wait, while runOnTerminal reads a
 * pseudo-terminal until it closes and only then waits. A sandbox keeps its environment changes in
 * a map that it hands to every run, so a change made between two runs affects the later one.
 */
#include "cli/cli_process.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "data/sqlite_script.h"

extern char** environ;

namespace brackwell::testing {

namespace {

// The process environment with `changes` applied (an empty value removes the variable).
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        // Inherited entries named in `changes` are dropped here even if they get a new value
        // below; otherwise the name would stand twice and the program might read the old one.
        if (!changes.count(name)) result.push_back(text);
    }
    // With LC_ALL set to C.UTF-8 and LANG empty, the result has one LC_ALL entry and no LANG at
    // all.
    for (const auto& [name, value] : changes) {
        if (!value.empty()) result.push_back(name + "=" + value);
    }
    return result;
}

// A program's arguments and an environment as the exec calls take them.
struct ProgramLine {
    ProgramLine(const std::string& program, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& changes)
        : args(arguments), env(environmentWith(changes)) {
        // The program's name goes in before any pointer is taken, because an insertion moves the
        // strings. From here on args and env must stay unchanged: argv and envp point into them.
        args.insert(args.begin(), program);
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    // A copy's pointers would still lead to the strings of the source.
    ProgramLine(const ProgramLine&) = delete;
    ProgramLine& operator=(const ProgramLine&) = delete;

    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

CommandResult spawn(const std::string& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& changes, bool searchPath) {
    // Files take any amount of output, so the program cannot block on a full pipe while the parent
    // waits for it.
    TempDir capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");

    ProgramLine line(program, arguments, changes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, line.argv.data(), line.envp.data())
                        : posix_spawn(&pid, program.c_str(), &actions, nullptr, line.argv.data(), line.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    CommandResult result;
    // As in a shell, death by a signal counts as 128 plus its number: SIGKILL (9) gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

}  // namespace

std::string describe(const CommandResult& result) {
    return "exit status " + std::to_string(result.exitStatus) + "\n--- stdout\n" + result.out + "--- stderr\n" +
           result.err;
}

CliSandbox::CliSandbox() {
    // Below a plain file no store can be created, not even by root.
    writeFile(dir_.file("plain"), "");
    environment_["BRACKWELL_MACHINE_REGISTRY"] = dir_.file("plain/machine.reg");
    environment_["BRACKWELL_USER_SETTINGS"] = userStore();
    environment_["XDG_CONFIG_DIRS"] = systemConfigFolder();
    environment_["BRACKWELL_HOME"] = "";
    environment_["LC_ALL"] = "C.UTF-8";
    environment_["LANG"] = "";
}

std::string CliSandbox::writeDatabase(const std::string& folder, const std::string& change) const {
    std::string path = dir_.file(folder);
    std::filesystem::create_directories(path);
    dao::createDatabase(path + "/property.mdb",
                        dao::hostSchema() + readFile(BRACKWELL_TEST_FIXTURES "/cli/statement.sql") + change);
    return path;
}

CommandResult CliSandbox::run(const std::vector<std::string>& arguments) const {
    return spawn(BRACKWELL_BINARY_DIR "/brackwell", arguments, environment_, false);
}

CommandResult CliSandbox::runOnTerminal(const std::vector<std::string>& arguments) const {
    // Built before the fork, so the child has nothing left to do but execve, or _exit if that
    // fails.
    ProgramLine line(BRACKWELL_BINARY_DIR "/brackwell", arguments, environment_);
    int terminal = -1;
    winsize size{24, 200, 0, 0};
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error(std::string("no terminal for the command: ") + std::strerror(errno));
    if (pid == 0) {
        ::execve(line.argv[0], line.argv.data(), line.envp.data());
        ::_exit(127);
    }
    CommandResult result;
    // Read until every process with the terminal open has ended (then EIO).
    char buffer[4096];
    // Reading comes before waiting: a command that fills the terminal's buffer would stall if
    // nobody read it, and the wait would not end.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        result.err.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

CommandResult runProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment) {
    // `arguments` must hold at least the program; what follows it becomes the program's own
    // arguments.
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    return spawn(arguments.front(), rest, environment, true);
}

std::string pdfText(const std::string& pdf) { return runProgram({"pdftotext", "-layout", pdf, "-"}).out; }

}  // namespace brackwell::testing
