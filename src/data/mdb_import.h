#pragma once
// Reads the host's Jet 3 and Jet 4 database files into an in-memory SQLite database that the
// data engine queries like any other: every user table with its columns and rows, values
// taken from their stored bytes, and the host schema's primary keys and indexes where the
// host's tables and columns are present. A table whose name SQLite keeps for itself
// ("sqlite_...") is read as "_sqlite_..." (more underscores while that is another table's).

#include <string>

#include "data/dao.h"

namespace brackwell::dao {

// Reads the file without writing to it. A file that cannot be read whole (damaged, cut
// short, of a format version it does not know) is error 3049 naming the file and what in it
// could not be read.
DatabasePtr importMdb(const std::string& path);

}  // namespace brackwell::dao
