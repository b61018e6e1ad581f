#pragma once
// Reads the host's property selection, SQL list form such as ('P1', "P2",'O''Brien'),
// into the codes it names. Only the codes ever reach a query.

#include <optional>
#include <string>
#include <vector>

namespace brackwell {

// The codes of a selection: an opening parenthesis, one or more codes quoted with
// apostrophes or double quotes (a doubled quote inside stands for one) separated by
// commas, a closing parenthesis, blanks around any of them. Anything else is nullopt.
std::optional<std::vector<std::string>> ParsePropertySelection(const std::string& selection);

}  // namespace brackwell
