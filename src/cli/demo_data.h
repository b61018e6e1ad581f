#pragma once
// The demo's sample database: five owners and thirteen properties of a New Zealand letting
// agency, two financial years (April 2024 to March 2026, year-end month 3) of monthly rent
// and expenses, owner disbursements with management fees, and chattels depreciated by
// straight line and by diminishing value. The same data every time.

#include <string>

namespace brackwell::cli::demo {

// The latest full financial year the sample covers: 1 April 2025 to 31 March 2026.
struct Period {
    double from;
    double to;
};
Period latestFullYear();

// The sample database as one SQL script, the host schema included.
std::string databaseScript();

// Creates (or replaces) the SQLite file at `path` with the sample data.
void writeDatabase(const std::string& path);

}  // namespace brackwell::cli::demo
