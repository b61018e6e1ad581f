#pragma once
// The --jobs N option of the commands that build owners' statements on worker threads.

#include <CLI/App.hpp>

namespace brackwell::cli {

// Adds --jobs N (a whole number from 1 to 1024) setting `jobs`.
CLI::Option* addJobsOption(CLI::App& command, unsigned& jobs);

}  // namespace brackwell::cli
