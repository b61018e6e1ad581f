#pragma once
// What the fuzz targets share: a failed expectation about a result stops the run as a
// finding, with the input shown, since libFuzzer keeps the input of any crash.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace brackwell::fuzz {

[[noreturn]] inline void finding(const char* what, std::string_view input) {
    std::fprintf(stderr, "finding: %s\ninput (%zu bytes): %.*s\n", what, input.size(),
                 static_cast<int>(input.size() > 400 ? 400 : input.size()), input.data());
    std::abort();
}

inline void expect(bool holds, const char* what, std::string_view input) {
    if (!holds) finding(what, input);
}

}  // namespace brackwell::fuzz
