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
// the count of further malformed lines; nothing when there are no problems, when the same
// line was written for that file before (a store is read for every property), or when the
// file is a copy (below).
void reportProblems(const std::string& path, const std::vector<ParseProblem>& problems);

// Marks `path` as a copy of a store file (a run's private copy of the user's settings)
// whose problems were reported under the file's own name: those of the copy, whose path
// the user does not know, are not.
void reportNothingOfCopy(const std::string& path);

}  // namespace brackwell
