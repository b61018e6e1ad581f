#pragma once
// The owners as the command sees them in the host's database: the selected properties
// grouped by owner in the order the statement reports them, and the listings of owners
// and properties.

#include <cstddef>
#include <string>
#include <vector>

#include "office/host_database.h"

namespace brackwell::office {

// One owner's share of a selection.
struct OwnerProperties {
    std::string code;                     // as the first of its property rows spells it; empty when it has none
    std::vector<std::string> properties;  // in code order
};

// The properties grouped by owner, in the statement's order: by owner code, then property
// code. Owner codes that differ only in letter case are one owner, as the database
// compares them.
std::vector<OwnerProperties> ownersOf(HostDatabase& database, const std::vector<std::string>& propertyCodes);

struct OwnerListing {
    std::string code;
    std::string name;         // empty when the owner table has no row for the code
    bool hasRow = true;       // false for a code that only property rows name
    std::size_t properties = 0;
};

// The owners, by code: every row of the owner table and every owner code that property
// rows name without a row; with `codes` given, only those (letter case not counting).
std::vector<OwnerListing> listOwners(HostDatabase& database, const std::vector<std::string>& codes);

struct PropertyListing {
    std::string code;
    std::string owner;
    std::string address[3];
};

// The properties, by code; with `owners` given, only theirs.
std::vector<PropertyListing> listProperties(HostDatabase& database, const std::vector<std::string>& owners);

// Whether two codes are the same as the database compares them (ASCII letters in any case).
bool sameCode(const std::string& a, const std::string& b);
// The code with its ASCII letters in lower case: the same for codes that are the same.
std::string foldedCode(const std::string& code);

}  // namespace brackwell::office
