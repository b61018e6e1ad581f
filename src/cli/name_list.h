#pragma once
// Names listed in a message, kept to one readable line however many there are.

#include <cstddef>
#include <string>
#include <vector>

namespace brackwell::cli {

// The names joined by ", "; past `shown` of them, the first `shown`, how many more and
// how many in all: "A1, A2, A3, A4, A5 and 2995 more (3000 in all)".
std::string fewNames(const std::vector<std::string>& names, std::size_t shown = 5);

}  // namespace brackwell::cli
