#pragma once
// The version of Brackwell the command runs with, for --version.

#include <string>

namespace brackwell::cli {

// The project version ("0.1.0"), read from the file name the shared library is built with
// (libbrackwell.so.0.1.0); "unknown" when that cannot be found.
std::string brackwellVersion();

}  // namespace brackwell::cli
