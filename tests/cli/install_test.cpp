// Installation: cmake --install into a temporary prefix puts each file in its usual place and
// gives a working command that finds its layouts in share/brackwell and its data in the
// user's data folder, and a package that the example host program builds against, through
// CMake (find_package) and through pkg-config, and then runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// The installed libraries carry the sanitizers of this build; what links them must too.
const std::string kSanitizerFlags = "-fsanitize=address,undefined";
#else
// Empty in a plain build, so the compile commands below gain no flag.
const std::string kSanitizerFlags;
#endif

// Gathers the text of control PA1 from the sections named Header, in page order. Repeats are kept:
// a property with two such sections would give its code twice, so comparing the list also checks
// how many there are. The document is const, so the keys looked up must be present; a lookup does
// not add them.
std::vector<std::string> propertyCodes(const std::string& json) {
    std::vector<std::string> codes;
    const nlohmann::json document = nlohmann::json::parse(json);
    for (const auto& page : document["pages"]) {
        for (const auto& section : page["sections"]) {
            if (section["name"] == "Header") codes.push_back(section["controls"]["PA1"]);
        }
    }
    return codes;
}

// The installation is made once and shared by the tests through the static pointers, since
// installing for each test would be slow. The database and the user settings are written anew
// before each test, so one test may change the settings without affecting the next.
class Installation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sandbox_ = new CliSandbox();
        prefix_ = new std::string(sandbox_->file("prefix"));
        // The outcome is only stored here; SetUp checks it, so after a failed installation each
        // test fails with cmake's output.
        install_ = new CommandResult(runProgram(
            {"cmake", "--install", fs::path(BRACKWELL_BINARY_DIR).parent_path().string(), "--prefix", *prefix_}));
    }
    static void TearDownTestSuite() {
        // The sandbox goes last, as its temporary folder holds the prefix.
        delete install_;
        delete prefix_;
        delete sandbox_;
    }
    void SetUp() override {
        ASSERT_EQ(install_->exitStatus, 0) << describe(*install_);
        data_ = sandbox_->writeDatabase();
        sandbox_->writeUserSettings("[Settings]\napppath=" + data_ + "\n");
    }

    // The installed file under the prefix, whichever library folder the platform uses.
    static std::string installed(const std::string& name) {
        // Gives the first match in the tree, and an empty string if there is none.
        for (const auto& entry : fs::recursive_directory_iterator(*prefix_)) {
            if (entry.path().filename() == name) return entry.path().string();
        }
        return {};
    }
    // For programs started with runProgram, which does not use the sandbox's environment. An empty
    // value removes the variable, so a BRACKWELL_HOME of the developer's has no influence.
    std::map<std::string, std::string> settings() const {
        return {{"BRACKWELL_MACHINE_REGISTRY", sandbox_->file("plain/machine.reg")},
                {"BRACKWELL_USER_SETTINGS", sandbox_->userStore()},
                {"BRACKWELL_HOME", ""},
                {"LC_ALL", "C.UTF-8"}};
    }
    // Runs a built example for two properties and picks the check by the output's extension: the
    // JSON must list exactly those codes in that order, while any other format is searched for an
    // address and a name. ASSERT_EQ leaves only this helper, so it is best called last in a test.
    void expectExampleStatement(const std::string& program, const std::string& output) {
        CommandResult run = runProgram({program, output, "2004-04-01", "2005-03-31", "A2", "O'NEIL"}, settings());
        ASSERT_EQ(run.exitStatus, 0) << describe(run);
        const std::string written = readFile(output);
        if (fs::path(output).extension() == ".json") {
            EXPECT_EQ(propertyCodes(written), (std::vector<std::string>{"A2", "O'NEIL"}));
        } else {
            EXPECT_NE(written.find("12 Elm Street"), std::string::npos) << written;
            EXPECT_NE(written.find("Bruce Baker"), std::string::npos) << written;
        }
    }

    static CliSandbox* sandbox_;
    static std::string* prefix_;
    static CommandResult* install_;
    std::string data_;
};

CliSandbox* Installation::sandbox_ = nullptr;
std::string* Installation::prefix_ = nullptr;
CommandResult* Installation::install_ = nullptr;

TEST_F(Installation, PutsEachFileInItsUsualPlace) {
    for (const char* file :
         {"bin/brackwell", "lib/libbrackwell.so", "lib/libbrackwell.so.0", "lib/libpagewright.so.0",
          "lib/cmake/Brackwell/BrackwellConfig.cmake", "lib/cmake/Brackwell/BrackwellTargets.cmake",
          "lib/pkgconfig/brackwell.pc", "include/brackwell/component/clsReport.h", "include/brackwell/pagewright/engine.h",
          "share/brackwell/owner.rdn", "share/brackwell/summary.rdn", "share/brackwell/reportlogo.bmp",
          "share/man/man1/brackwell.1", "share/bash-completion/completions/brackwell", "share/doc/brackwell/LICENSE",
          "share/doc/brackwell/copyright", "share/doc/brackwell/README.md"}) {
        // exists follows symbolic links, so a library link whose target was not installed counts
        // as missing.
        EXPECT_TRUE(fs::exists(*prefix_ + "/" + file)) << file << " is not installed";
    }
    EXPECT_FALSE(fs::exists(*prefix_ + "/include/brackwell/cli"));
    // Nothing but the libraries and their development files in lib.
    for (const auto& entry : fs::directory_iterator(*prefix_ + "/lib")) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tests for a prefix: libbrackwell.so.0 passes, while a stray
        // brackwell.rdn would fail.
        EXPECT_TRUE(name.rfind("lib", 0) == 0 || name == "cmake" || name == "pkgconfig") << name << " is in lib";
    }
}

TEST_F(Installation, InstalledCommandFindsItsLayoutsInShare) {
    const std::string output = sandbox_->file("installed.json");
    CommandResult run = runProgram({*prefix_ + "/bin/brackwell", "statement", "--from", "2004-04-01", "--to",
                                    "2005-03-31", "--owner", "BAKER", "--output", output},
                                   settings());
    ASSERT_EQ(run.exitStatus, 0) << describe(run);
    EXPECT_EQ(propertyCodes(readFile(output)), std::vector<std::string>{"O'NEIL"});
    // The path is resolved first, because the statement is expected to name the logo by its real
    // path even where the temporary folder is reached through a link.
    const std::string logo = fs::canonical(*prefix_ + "/share/brackwell/reportlogo.bmp").string();
    EXPECT_NE(readFile(output).find(logo), std::string::npos) << readFile(output);
    CommandResult layouts = runProgram({*prefix_ + "/bin/brackwell", "list", "layouts", "--codes"}, settings());
    EXPECT_EQ(layouts.out, "owner\nowner_summary\nsummary\n") << describe(layouts);
}

// With no data folder set, the installed command reads the user's own: XDG_DATA_HOME, else
// ~/.local/share, followed by brackwell; never a folder of the installation.
TEST_F(Installation, InstalledCommandsDefaultDataFolderIsTheUsers) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> environment;
        std::string folder;
    };
    const std::string home = sandbox_->file("home");
    const std::vector<Case> cases = {
        {"XdgDataHome", {{"XDG_DATA_HOME", sandbox_->file("xdg-data")}, {"HOME", home}}, sandbox_->file("xdg-data/brackwell")},
        {"HomeOnly", {{"XDG_DATA_HOME", ""}, {"HOME", home}}, home + "/.local/share/brackwell"},
        {"RelativeXdgDataHomeIgnored", {{"XDG_DATA_HOME", "relative"}, {"HOME", home}}, home + "/.local/share/brackwell"},
    };
    // SetUp has stored an apppath; it must go, or the command would use that folder instead of its
    // default.
    sandbox_->writeUserSettings("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> environment = settings();
        // insert keeps the entries that are already there, which works because settings() holds
        // neither XDG_DATA_HOME nor HOME.
        environment.insert(c.environment.begin(), c.environment.end());
        // The last two cases share a folder below home. Without this clearing, the database copied
        // for HomeOnly would still be there and the run that must fail would succeed.
        fs::remove_all(home);
        fs::remove_all(sandbox_->file("xdg-data"));
        const std::vector<std::string> list = {*prefix_ + "/bin/brackwell", "list", "owners", "--codes"};
        // The first run comes before the folder exists, and its error shows which path was tried.
        // The second, after the copy, shows that the same path is really read.
        CommandResult missing = runProgram(list, environment);
        EXPECT_EQ(missing.exitStatus, 1) << describe(missing);
        EXPECT_NE(missing.err.find(c.folder + "/property.mdb"), std::string::npos) << describe(missing);

        fs::create_directories(c.folder);
        fs::copy_file(data_ + "/property.mdb", c.folder + "/property.mdb");
        CommandResult found = runProgram(list, environment);
        EXPECT_EQ(found.exitStatus, 0) << describe(found);
        EXPECT_EQ(found.out, "ADAMS\nBAKER\n") << describe(found);
    }
}

TEST_F(Installation, ExampleBuildsWithFindPackageAndPrintsAStatement) {
    const std::string build = sandbox_->file("example-build");
    // CMAKE_PREFIX_PATH leads find_package to the temporary prefix.
    CommandResult configure = runProgram({"cmake", "-S", BRACKWELL_SOURCE_DIR "/examples", "-B", build, "-G", "Ninja",
                                          "-DCMAKE_PREFIX_PATH=" + *prefix_, "-DCMAKE_CXX_FLAGS=" + kSanitizerFlags});
    ASSERT_EQ(configure.exitStatus, 0) << describe(configure);
    CommandResult compile = runProgram({"cmake", "--build", build});
    ASSERT_EQ(compile.exitStatus, 0) << describe(compile);
    // The .json name selects the check by property codes; the pkg-config test writes .txt and so
    // covers the text check.
    expectExampleStatement(build + "/owner_statement", sandbox_->file("example.json"));
}

TEST_F(Installation, ExampleBuildsWithPkgConfigAndPrintsAStatement) {
    // pkg-config wants the folder that holds the .pc file, so the file is looked up and its parent
    // taken.
    std::map<std::string, std::string> environment = {
        {"PKG_CONFIG_PATH", fs::path(installed("brackwell.pc")).parent_path().string()}};
    CommandResult flags = runProgram({"pkg-config", "--cflags", "--libs", "brackwell"}, environment);
    ASSERT_EQ(flags.exitStatus, 0) << describe(flags);
    const std::string program = sandbox_->file("owner_statement_pc");
    // The flags stand last for two reasons: a linker may take from a library only what earlier
    // inputs need, and pkg-config's output ends in a line end, which would cut the shell command
    // in two if anything followed.
    std::string command = "c++ -std=c++20 " + kSanitizerFlags +
                          " " BRACKWELL_SOURCE_DIR "/examples/owner_statement.cpp -o " + program + " " + flags.out;
    // The shell splits the flags into separate arguments; passed directly, they would reach the
    // compiler as one.
    CommandResult compile = runProgram({"sh", "-c", command});
    ASSERT_EQ(compile.exitStatus, 0) << command << "\n" << describe(compile);
    expectExampleStatement(program, sandbox_->file("example.txt"));
}

}  // namespace
}  // namespace brackwell::testing
