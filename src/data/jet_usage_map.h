#pragma once
// A table's usage map: the row of a data page that says which pages the table owns, either as
// a bitmap of its own from a first page on, or as a list of usage map pages (type 5) each
// holding the bitmap of one stretch of the file.

#include <cstdint>
#include <vector>

#include "data/jet_file.h"

namespace brackwell::dao {

// The pages the map at `map` names, in rising order, each one a page of the file. Pages of
// another table or of another type are left for the caller to tell apart.
std::vector<std::uint32_t> usageMapPages(const JetFile& file, JetRowPointer map);

}  // namespace brackwell::dao
