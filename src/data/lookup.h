#pragma once
// One-value lookups and the pause that lets events run.

#include <string>

#include "core/variant.h"

namespace brackwell {

std::string LookupValue(const std::string& sExpression, const std::string& sSource, const std::string& sWhere,
                        const std::string& sDefault);
Variant NullToDefault(const Variant& value, const Variant& defaultValue);
void Pause(double nSeconds);

}  // namespace brackwell
