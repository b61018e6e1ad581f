/*
 * Joins the leading names and gives the remainder as a count.
 */
#include "cli/name_list.h"

namespace brackwell::cli {

std::string fewNames(const std::vector<std::string>& names, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i) text += (i > 0 ? ", " : "") + names[i];
    // Exactly `shown` names get no tail, so "0 more" cannot appear.
    if (names.size() > shown) {
        text += " and " + std::to_string(names.size() - shown) + " more (" + std::to_string(names.size()) + " in all)";
    }
    return text;
}

}  // namespace brackwell::cli
