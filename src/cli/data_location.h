#pragma once
// The --data DIR and --database FILE options that point one run at a database, offered
// alike by every command that reads one, and what to tell the user when the database
// cannot be opened, worded for whether they named it themselves.

#include <memory>
#include <string>

#include <CLI/App.hpp>

#include "cli/run_scope.h"

namespace brackwell::cli {

class DataLocationOptions {
public:
    void add(CLI::App& command);

    // The run's scope when --data or --database was given, else null (the settings name
    // the database). A UsageError when both were given.
    std::unique_ptr<RunScope> scope() const;
    // The remedy ending the message of a database that cannot be opened; without --data
    // or --database it names the setting to change. `alternative`, when not empty, is
    // offered too (such as "--year-end-month M").
    std::string remedy(const std::string& alternative = "") const;

private:
    std::string data_;
    std::string database_;
    CLI::Option* dataOption_ = nullptr;
    CLI::Option* databaseOption_ = nullptr;
};

}  // namespace brackwell::cli
