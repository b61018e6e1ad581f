#include "component/param_collection.h"

#include <algorithm>

#include "core/error.h"

namespace brackwell {

namespace {
// Letters A to Z become lower case; every other byte, those of UTF-8 sequences included,
// stays as it is, whatever the process locale.
std::string foldCase(const std::string& key) {
    std::string folded = key;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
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
