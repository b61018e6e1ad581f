#pragma once
// The host's settings on the command line: "settings get SECTION KEY" reads a setting as the
// component does, "settings set SECTION KEY VALUE" writes it into the per-user store.

#include <CLI/App.hpp>

namespace brackwell::cli {

void addSettingsCommand(CLI::App& app);

}  // namespace brackwell::cli
