/*
 * Builds the report of malformed lines as one string first, then sends it to standard error in a
 * single insertion and flushes it.
 */
#include "settings/parse_report.h"

#include <iostream>

namespace brackwell {

void reportProblems(const std::string& path, const std::vector<ParseProblem>& problems) {
    if (problems.empty()) return;
    const ParseProblem& first = problems.front();
    std::string message = path + ":" + std::to_string(first.line) + ": expected " + first.expected +
                          "; the line is kept as it stands but not read";
    // With three problems this adds "(and 2 more malformed lines)".
    if (problems.size() > 1) message += " (and " + std::to_string(problems.size() - 1) + " more malformed lines)";
    message += '\n';
    std::cerr << message << std::flush;
}

}  // namespace brackwell
