#pragma once
// Which properties a command reports, as the statement and the summary take it: one of
// --property CODE..., --owner CODE..., --all and --select "('P1','P2')".

#include <string>
#include <utility>
#include <vector>

#include <CLI/App.hpp>

#include "office/host_database.h"

namespace brackwell::cli {

class SelectionOptions {
public:
    void add(CLI::App& command);

    // A UsageError unless exactly one selection was given, and a --select in list form.
    void check() const;
    // The codes of the selected properties, in the database's spelling. Says on standard
    // error which codes it left out, which owners have no properties and which owner codes
    // have no owner row; a UsageError when nothing is left.
    std::vector<std::string> codes(office::HostDatabase& database) const;
    // The --select text, when it was given: the host's own list form, to pass on unchanged.
    const std::string* selectText() const;

private:
    // The codes --property or --select name.
    std::vector<std::string> namedCodes() const;

    std::vector<std::string> properties_;
    std::vector<std::string> owners_;
    bool all_ = false;
    std::string select_;
    CLI::Option* selectOption_ = nullptr;
};

// A UsageError when more than one of the choices was given (each a flag and its name),
// naming `what` should be given only once.
void requireAtMostOne(const std::vector<std::pair<bool, const char*>>& choices, const std::string& what);

}  // namespace brackwell::cli
