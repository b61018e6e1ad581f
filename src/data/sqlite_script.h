#pragma once
// Writes SQLite database files from SQL scripts: the fixtures of tests, the demo's sample
// data and the benchmarks' generated data. Not part of the read-only contract.

#include <string>

namespace brackwell::dao {

// Creates (or replaces) the database file at `path` and runs the script in it, in one
// transaction. Raises an Error saying which statement failed.
void createDatabase(const std::string& path, const std::string& script);

// Runs the script in the existing database file at `path` in one transaction, through a
// connection of its own, as another program writing the file would. Raises an Error saying
// which statement failed, or that the file could not be opened or written.
void changeDatabase(const std::string& path, const std::string& script);

// The host database's schema with its indexes, as CREATE statements.
const std::string& hostSchema();

}  // namespace brackwell::dao
