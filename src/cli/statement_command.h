#pragma once
// "brackwell statement": the owners' profit-and-loss statement for a period and a selection
// of properties, to a file, the printer or the preview.

#include <CLI/App.hpp>

namespace brackwell::cli {

void addStatementCommand(CLI::App& app);

}  // namespace brackwell::cli
