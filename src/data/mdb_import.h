#pragma once
// Reads the host's Jet 3 and Jet 4 database files (through libmdb) into an in-memory SQLite
// database that the data engine queries like any other: every user table with its columns and
// rows, values taken from their stored bytes, and the host schema's primary keys and indexes
// where the host's tables and columns are present.

#include <chrono>
#include <string>

#include "data/dao.h"

namespace brackwell::dao {

// Reads the file without writing to it. libmdb runs in a child process, so that a damaged file
// that makes it crash or loop ends as error 3049 naming the file; `stallLimit` is how long the
// reading may go without progress before it is given up.
DatabasePtr importMdb(const std::string& path, std::chrono::milliseconds stallLimit = std::chrono::seconds(30));

}  // namespace brackwell::dao
