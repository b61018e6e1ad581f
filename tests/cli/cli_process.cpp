#include "cli/cli_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
        if (!changes.count(name)) result.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) result.push_back(name + "=" + value);
    }
    return result;
}

CommandResult spawn(const std::string& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& changes, bool searchPath) {
    TempDir capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");

    std::vector<std::string> args = arguments;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environmentWith(changes);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                        : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    CommandResult result;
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

CommandResult runProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment) {
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    return spawn(arguments.front(), rest, environment, true);
}

std::string pdfText(const std::string& pdf) { return runProgram({"pdftotext", "-layout", pdf, "-"}).out; }

}  // namespace brackwell::testing
