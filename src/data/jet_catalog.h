#pragma once
// The user tables of a Jet file, as its catalog (the system table MSysObjects, whose
// definition is always on page 2) lists them.

#include <cstdint>
#include <string>
#include <vector>

#include "data/jet_file.h"

namespace brackwell::dao {

struct JetTableEntry {
    std::string name;
    std::uint32_t definitionPage;
};

// The tables that are not system tables, in the catalog's order.
std::vector<JetTableEntry> userTables(const JetFile& file);

}  // namespace brackwell::dao
