#pragma once
// What a read of a store file found malformed, and the one line on standard error that
// tells the user where and what was expected.

#include <cstddef>
#include <string>
#include <vector>

namespace brackwell {

struct ParseProblem {
    std::size_t line = 0;  // counted from 1
    std::string expected;  // what the line should have held
};

// Writes one line naming the file, the first malformed line and what it should hold, with
// the count of further malformed lines; nothing when there are no problems.
void reportProblems(const std::string& path, const std::vector<ParseProblem>& problems);

}  // namespace brackwell
