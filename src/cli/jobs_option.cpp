/*
 * Defines the worker-count option together with a check that refuses bad text with its own
 * message.
 */
#include "cli/jobs_option.h"

#include <string>

namespace brackwell::cli {

CLI::Option* addJobsOption(CLI::App& command, unsigned& jobs) {
    const CLI::Validator workers(
        [](std::string& text) {
            // Four digits at most reach stoi, so it cannot overflow. Other text counts as 0 and is
            // refused: "0008" passes as 8, "01024" fails for its length.
            const bool digits =
                !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
            const int number = digits ? std::stoi(text) : 0;
            return number >= 1 && number <= 1024 ? std::string()
                                                 : "--jobs takes the number of statements to build at once, a whole "
                                                   "number from 1 to 1024, not '" +
                                                       text + "'";
        },
        "");
    return command.add_option("--jobs", jobs, "Build N owners' statements at once (default: one a processor)")
        ->type_name("N")
        ->check(workers);
}

}  // namespace brackwell::cli
