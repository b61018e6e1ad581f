/*
 * Reports only unraised failures, on standard error; log text and raised failures are dropped, and
 * the path is empty.
 */
#include <cstdio>

#include "pagewright/engine_log.h"

namespace pagewright {

void writeEngineLog(const std::string&) {}

std::string engineLogPath() { return {}; }

void reportUnraisedFailure(const std::string& text) { std::fprintf(stderr, "Pagewright: %s\n", text.c_str()); }

void reportRaisedFailure(const std::string&) {}

}  // namespace pagewright
