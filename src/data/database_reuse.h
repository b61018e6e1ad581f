#pragma once
// A Jet file read once serves every thread while its copy is held and the file is
// unchanged (the same path and file version): each open gets a read-only connection of its
// own over the same in-memory copy, which is neither read again nor held twice, so that
// statements built side by side on several threads do not import the file each.

#include <string>

#include "data/dao.h"

namespace brackwell::dao {

// A Jet file: a new connection to a live copy of the same unchanged file, else a fresh
// import. Errors as importMdb raises them. Safe to call from any thread.
DatabasePtr openJetFile(const std::string& path);

}  // namespace brackwell::dao
