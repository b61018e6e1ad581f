#pragma once
// "brackwell summary": the owners' summary for a period, a line per owner (and per
// property) with the figures of their statements and a grand total, to a file (PDF, PNG,
// JSON, text or CSV), the printer or the preview.

#include <CLI/App.hpp>

namespace brackwell::cli {

void addSummaryCommand(CLI::App& app);

}  // namespace brackwell::cli
