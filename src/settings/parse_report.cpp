#include "settings/parse_report.h"

#include <iostream>
#include <map>
#include <mutex>
#include <set>

namespace brackwell {

namespace {

// What was reported of each file last, and the copies; a store is read on every thread
// that builds statements.
struct Reported {
    std::mutex mutex;
    std::map<std::string, std::string> last;
    std::set<std::string> copies;
};

Reported& reported() {
    static Reported state;
    return state;
}

}  // namespace

void reportProblems(const std::string& path, const std::vector<ParseProblem>& problems) {
    if (problems.empty()) return;
    const ParseProblem& first = problems.front();
    std::string message = path + ":" + std::to_string(first.line) + ": expected " + first.expected +
                          "; the line is kept as it stands but not read";
    if (problems.size() > 1) message += " (and " + std::to_string(problems.size() - 1) + " more malformed lines)";
    message += '\n';
    Reported& state = reported();
    {
        std::lock_guard lock(state.mutex);
        if (state.copies.contains(path)) return;
        std::string& last = state.last[path];
        if (last == message) return;
        last = message;
    }
    std::cerr << message << std::flush;
}

void reportNothingOfCopy(const std::string& path) {
    Reported& state = reported();
    std::lock_guard lock(state.mutex);
    state.copies.insert(path);
}

}  // namespace brackwell
