#include "data/mdb_import.h"

#include "core/error.h"

namespace brackwell::dao {

// This build has no Jet reader: say so, and how to go on, rather than fail obscurely.
DatabasePtr importMdb(const std::string& path) {
    throw Error(errors::kCannotRead, kEngineSource,
                "Cannot read the Jet database '" + path +
                    "': this Windows build was made without the .mdb import (the mdbtools sources were not available "
                    "to it); convert the file to SQLite or use a build with the import.");
}

}  // namespace brackwell::dao
