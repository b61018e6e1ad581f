#pragma once
// Finds an option on the command line that the command it is given to does not know, so
// that the user is told so (with the nearest known option), rather than of some other
// fault the unknown option caused, such as a required option that then seemed missing.

#include <optional>
#include <string>
#include <vector>

#include <CLI/App.hpp>

namespace brackwell::cli {

struct UnknownOption {
    std::string command;  // "brackwell statement", or "brackwell" before a sub-command
    std::string message;  // "unknown option --form; did you mean --from?"
};

// The first unknown option of `arguments` (the words after the program's name); nullopt
// when every option is known. One before the sub-command is looked up in the program's
// own options.
std::optional<UnknownOption> unknownOption(const CLI::App& app, const std::vector<std::string>& arguments);

}  // namespace brackwell::cli
