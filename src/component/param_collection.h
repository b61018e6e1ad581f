#pragma once
// The keyed collection of the host's parameters: names compared without regard to letter
// case, each added once, never replaced or removed.

#include <optional>
#include <string>
#include <unordered_map>

#include "core/variant.h"

namespace brackwell {

class ParamCollection {
public:
    // Adds a copy of the value; a name already present (in any case) is error 457 and the
    // first value stays.
    void Add(const std::string& key, const Variant& value);
    // The value under the key, or nullopt when there is none.
    std::optional<Variant> Item(const std::string& key) const;
    std::size_t Count() const { return items_.size(); }

private:
    std::unordered_map<std::string, Variant> items_;  // keyed by the lower-case name
};

}  // namespace brackwell
