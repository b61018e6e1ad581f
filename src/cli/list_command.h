#pragma once
// "brackwell list": the owners, the properties or the layouts there are, as text, JSON,
// CSV or bare codes, so that nobody needs a database shell to find a code.

#include <CLI/App.hpp>

namespace brackwell::cli {

void addListCommand(CLI::App& app);

}  // namespace brackwell::cli
