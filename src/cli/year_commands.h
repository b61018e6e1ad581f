#pragma once
// The component's financial-year services on the command line: year-start (the first day of
// the financial year that holds a date) and depreciation (one year, or the whole schedule,
// of an asset's straight-line or diminishing-value depreciation).

#include <CLI/App.hpp>

namespace brackwell::cli {

void addYearStartCommand(CLI::App& app);
void addDepreciationCommand(CLI::App& app);

}  // namespace brackwell::cli
