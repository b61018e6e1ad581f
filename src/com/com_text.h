#pragma once
// BSTR and VARIANT to the component's text and Variant, and back, without loss: Empty,
// Null, the number types, text, dates and VARIANT_BOOL -1/0. A NULL BSTR is the empty text.

#include <oaidl.h>

#include <optional>
#include <string>

#include "core/variant.h"

namespace brackwell::com {

std::string fromBstr(BSTR text);
// A new BSTR the caller owns.
BSTR toBstr(const std::string& text);

// The value of a VARIANT (by reference or not); nothing for a type without a Variant form
// (an object, an array, an error code).
std::optional<Variant> fromVariant(const VARIANT& value);
// Fills an empty (or cleared) VARIANT with the value.
void toVariant(const Variant& value, VARIANT* result);

inline VARIANT_BOOL toVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace brackwell::com
