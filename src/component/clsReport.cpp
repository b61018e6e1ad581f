#include "component/clsReport.h"

#include <array>

#include "core/error.h"

namespace brackwell {

void clsReport::SetParam(const std::string& ParamName, const Variant& ParamValue) {
    colParams.Add(ParamName, ParamValue);
}

Variant clsReport::GetParam(const std::string& ParamName, const Variant& Default) const {
    if (auto stored = colParams.Item(ParamName); stored && !stored->isNull()) return Variant(stored->toText());
    return Variant(Default.toText());
}

bool clsReport::UseParameter(const std::string& ParamName) const {
    static const std::array<const char*, 5> honoured = {"bFromEnabled", "bToEnabled", "bPropertyEnabled",
                                                         "bTaxEnabled", "bOwner"};
    for (const char* name : honoured) {
        if (ParamName == name) return true;
    }
    return false;
}

std::string clsReport::NumberFormatWithComma() const { return "0.00"; }

}  // namespace brackwell
