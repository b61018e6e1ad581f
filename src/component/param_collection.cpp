#include "component/param_collection.h"

#include <algorithm>
#include <cctype>

#include "core/error.h"

namespace brackwell {

namespace {
std::string foldCase(const std::string& key) {
    std::string folded = key;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}
}  // namespace

void ParamCollection::Add(const std::string& key, const Variant& value) {
    if (!items_.emplace(foldCase(key), value).second) throw errors::duplicateKey();
}

std::optional<Variant> ParamCollection::Item(const std::string& key) const {
    auto it = items_.find(foldCase(key));
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

}  // namespace brackwell
