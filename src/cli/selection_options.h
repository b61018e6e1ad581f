#pragma once
// Which properties a command reports, as the statement and the summary take it: one of
// --property CODE..., --owner CODE..., --all and --select "('P1','P2')".

#include <cstddef>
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
    struct Selected {
        std::vector<std::string> codes;  // the selected properties, in the database's spelling
        // The owners the selection names (--owner, or every owner for --all) that have no
        // properties, by code.
        std::vector<std::string> ownersWithoutProperties;
    };
    // The selected properties. Says on standard error which codes it left out (properties
    // and owners the database does not have), which named owners have no properties and
    // which owner codes have no owner row; a UsageError when nothing is left.
    Selected select(office::HostDatabase& database) const;
    // The --select text, when it was given: the host's own list form, to pass on unchanged.
    const std::string* selectText() const;

private:
    // The properties of the owners --owner names, with what it says of those left out.
    Selected ownersProperties(office::HostDatabase& database) const;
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
