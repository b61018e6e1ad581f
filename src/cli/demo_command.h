#pragma once
// "brackwell demo [DIR]": writes the sample database into DIR (default ./brackwell-demo),
// prints the statement of its latest full financial year for every property to
// DIR/statement.pdf, and then shows the same statement in the preview.

#include <CLI/App.hpp>

namespace brackwell::cli {

void addDemoCommand(CLI::App& app);

}  // namespace brackwell::cli
