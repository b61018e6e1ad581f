#pragma once
// Runs the built brackwell command as a user would, in a private setting: its own
// settings stores in a temporary folder, a fixed locale, and the test's extra environment.
// Captures the exit status, standard output and standard error.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brackwell::testing {

// The arguments `a` followed by `b`, to build a command line from its parts.
inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct CommandResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Standard output and standard error of a failed check, for its message.
std::string describe(const CommandResult& result);

// One way a command refuses to run: its arguments, the exit status and a piece of the
// one-line message it gives. Named by `name` in the test list.
struct ErrorCase {
    std::string name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string message;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class CliSandbox {
public:
    // Settings files inside a fresh temporary folder. The machine-wide store starts out
    // unwritable (as /etc/tollhaven is for most users), so the per-user store answers.
    CliSandbox();
    // Makes the machine-wide store a writable file, machineStore(), which then answers.
    void useWritableMachineStore() { setEnv("BRACKWELL_MACHINE_REGISTRY", machineStore()); }

    const TempDir& dir() const { return dir_; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string machineStore() const { return dir_.file("machine.reg"); }
    std::string userStore() const { return dir_.file("settings.ini"); }
    // The system's settings folder (XDG_CONFIG_DIRS), empty at first, and the file of the
    // per-user store's office-wide defaults in it.
    std::string systemConfigFolder() const { return dir_.file("xdg"); }
    std::string systemStore() const { return dir_.file("xdg/tollhaven/settings.ini"); }

    // Creates `folder` (inside the sandbox) holding property.mdb made from the host schema
    // and the fixture script tests/fixtures/cli/statement.sql, then `change` (SQL that
    // spoils it for a test); returns the folder's path.
    std::string writeDatabase(const std::string& folder = "data", const std::string& change = "") const;
    // Replaces the per-user settings file with `text`.
    void writeUserSettings(const std::string& text) const { writeFile(userStore(), text); }

    // Sets (or, with an empty value, removes) an environment variable of the command.
    void setEnv(const std::string& name, const std::string& value) { environment_[name] = value; }

    // Runs BRACKWELL_BINARY_DIR/brackwell with `arguments`; standard input is /dev/null.
    CommandResult run(const std::vector<std::string>& arguments) const;
    // Runs it on a terminal of its own (a pseudo-terminal), as a user at one does: `err`
    // holds what the terminal showed, standard output and error together.
    CommandResult runOnTerminal(const std::vector<std::string>& arguments) const;

private:
    TempDir dir_;
    std::map<std::string, std::string> environment_;
};

// Runs any program (found on PATH) with the environment of the test process plus
// `environment`; for the tools the tests use (cmake, pdftotext).
CommandResult runProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment = {});

// The text of a PDF, read with pdftotext.
std::string pdfText(const std::string& pdf);

}  // namespace brackwell::testing
