#include "cli/unknown_option.h"

#include <algorithm>
#include <cctype>

namespace brackwell::cli {

namespace {

// The edits (insert, delete, replace, swap two neighbours) that turn one name into another.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The option's name as typed: "--form" of "--form=2025-04-01", "-x" of "-xyz".
std::string typedName(const std::string& argument) {
    return argument.rfind("--", 0) == 0 ? argument.substr(0, argument.find('=')) : argument.substr(0, 2);
}

bool isOptionWord(const std::string& argument) {
    if (argument.rfind("--", 0) == 0) return argument.size() > 2;
    // "-5" is a value (a negative number), not an option.
    return argument.size() > 1 && argument[0] == '-' && std::isalpha(static_cast<unsigned char>(argument[1]));
}

// Every name of the command's options, dashes included, in the order they were added.
std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

// The known long name nearest to a mistyped one: a slip of one letter (two in a name of
// more than four letters), else the one name it begins. A single letter is too short to
// guess from.
std::optional<std::string> nearest(const std::string& typed, const std::vector<std::string>& known) {
    if (typed.rfind("--", 0) != 0) return std::nullopt;
    const std::size_t most = typed.size() <= 6 ? 1 : 2;
    std::optional<std::string> best;
    std::size_t bestDistance = most + 1;
    for (const std::string& name : known) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    if (best) return best;
    std::vector<std::string> longer;
    std::copy_if(known.begin(), known.end(), std::back_inserter(longer),
                 [&](const std::string& name) { return typed.size() > 3 && name.rfind(typed, 0) == 0; });
    if (longer.size() == 1) return longer.front();
    return std::nullopt;
}

const CLI::App* subcommandNamed(const CLI::App& app, const std::string& word) {
    std::vector<const CLI::App*> found = app.get_subcommands([&](const CLI::App* sub) { return sub->check_name(word); });
    return found.empty() ? nullptr : found.front();
}

UnknownOption unknown(const CLI::App& app, const CLI::App& command, const std::string& typed) {
    const std::string commandName = &command == &app ? "brackwell" : "brackwell " + command.get_name();
    if (&command == &app) {
        // An option of a command given before the command's name.
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            if (sub->get_option_no_throw(typed) != nullptr) {
                return {commandName, typed + " is an option of 'brackwell " + sub->get_name() +
                                         "'; give it after the command's name: brackwell " + sub->get_name() + " " +
                                         typed};
            }
        }
    }
    if (std::optional<std::string> suggestion = nearest(typed, optionNames(command)))
        return {commandName, "unknown option " + typed + "; did you mean " + *suggestion + "?"};
    return {commandName, "unknown option " + typed + "; run '" + commandName + " --help' for its options"};
}

}  // namespace

std::optional<UnknownOption> unknownOption(const CLI::App& app, const std::vector<std::string>& arguments) {
    const CLI::App* command = &app;
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (isOptionWord(argument)) {
            const std::string typed = typedName(argument);
            if (command->get_option_no_throw(typed) == nullptr) return unknown(app, *command, typed);
        } else if (command == &app) {
            if (const CLI::App* sub = subcommandNamed(app, argument)) command = sub;
        }
    }
    return std::nullopt;
}

}  // namespace brackwell::cli
