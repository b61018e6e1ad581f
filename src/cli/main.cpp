// The brackwell command: plays the host application's part towards the component (the
// statement) and offers its small services (financial year, depreciation, settings),
// plus a demo on sample data.

#include <clocale>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_error.h"
#include "cli/demo_command.h"
#include "cli/list_command.h"
#include "cli/settings_command.h"
#include "cli/standard_output.h"
#include "cli/statement_command.h"
#include "cli/summary_command.h"
#include "cli/unknown_option.h"
#include "cli/year_commands.h"
#include "core/error.h"
#include "office/error_text.h"
#include "platform/locale.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration and font caches for the life of the process, and
// glibc's setlocale the folders of a LOCPATH; in a sanitized build the leak checker is told
// so rather than failing every drawn report and every run under a locale of its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:__argz_add_sep\n"; }
#endif

namespace {

using namespace brackwell;

// The user's regional settings for month names and the decimal separator on the page,
// while the process itself keeps reading and writing numbers with a period.
void adoptUserLocale() {
    std::setlocale(LC_ALL, "");
    platform::Locale user = platform::systemLocale();
    std::setlocale(LC_NUMERIC, "C");
    platform::setLocale(user);
}

// "brackwell" and the sub-command that was being read, for messages and the help hint.
std::string commandName(const CLI::App& app) {
    for (const CLI::App* sub : app.get_subcommands()) return "brackwell " + sub->get_name();
    return "brackwell";
}

int fail(const std::string& command, const std::string& message, int status) {
    std::cerr << command << ": " << message << std::endl;
    return status;
}

int runCommand(int argc, char** argv) {
    // Past a file size limit (ulimit -f) a write is to fail with EFBIG, which the command
    // reports, rather than end the process with SIGXFSZ and leave its staging files behind.
    std::signal(SIGXFSZ, SIG_IGN);
    adoptUserLocale();
    CLI::App app{"Owners' profit-and-loss statements from a property-management database.", "brackwell"};
    app.require_subcommand(1);
    app.footer(
        "Run 'brackwell COMMAND --help' for a command's options and an example.\n"
        "Start with 'brackwell demo' to see a statement built from sample data.");
    cli::addStatementCommand(app);
    cli::addSummaryCommand(app);
    cli::addYearStartCommand(app);
    cli::addDepreciationCommand(app);
    cli::addListCommand(app);
    cli::addSettingsCommand(app);
    cli::addDemoCommand(app);
    app.set_version_flag("--version", [] { return std::string("brackwell ") + BRACKWELL_VERSION; },
                         "Print the version and exit");

    // A first word that names no command is told as such, not as a missing command.
    if (argc > 1 && argv[1][0] != '-') {
        const std::string word = argv[1];
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
            known = known || sub->check_name(word);
        if (!known) return fail("brackwell", "unknown command " + word + "; run 'brackwell --help'", cli::kExitUsage);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
        std::string command = commandName(app);
        // An unknown option is what to correct first, whatever else it made go wrong.
        if (auto unknown = cli::unknownOption(app, std::vector<std::string>(argv + 1, argv + argc)))
            return fail(unknown->command, unknown->message, cli::kExitUsage);
        return fail(command, std::string(error.what()) + "; run '" + command + " --help' for how to use it",
                    cli::kExitUsage);
    } catch (const cli::RunError& error) {
        return fail(commandName(app), error.what(), cli::exitStatusOf(error));
    } catch (const Error& error) {
        return fail(commandName(app), office::errorText(error), cli::kExitFailure);
    } catch (const std::exception& error) {
        return fail(commandName(app), error.what(), cli::kExitFailure);
    }
    return cli::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    cli::StandardOutput output;
    const int status = runCommand(argc, argv);
    // A run that failed has said why already; its text on standard output is taken back all the same.
    const std::optional<std::string> unwritten = output.finish();
    if (unwritten && status == cli::kExitSuccess) return fail("brackwell", *unwritten, cli::kExitFailure);
    return status;
}
