/*
 * Converts text and values between COM's types and the component's own. Incoming values are copied
 * before they are read, so the caller's VARIANT is left as it was; outgoing BSTRs pass to the
 * receiver, who frees them.
 */
#include "com/com_text.h"

#include <oleauto.h>

#include "platform/windows/wide_text.h"

namespace brackwell::com {

std::string fromBstr(BSTR text) {
    if (text == nullptr) return {};
    // The length comes from the BSTR itself, so text with a null character inside is kept whole.
    return platform::fromWide(std::wstring_view(text, ::SysStringLen(text)));
}

BSTR toBstr(const std::string& text) {
    const std::wstring wide = platform::toWide(text);
    return ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::optional<Variant> fromVariant(const VARIANT& given) {
    VARIANT value;
    ::VariantInit(&value);
    // Follows a by-reference VARIANT to its value, so the switch needs no VT_BYREF cases. The copy
    // is our own, and clearing it at the end leaves the caller's untouched.
    if (FAILED(::VariantCopyInd(&value, const_cast<VARIANT*>(&given)))) return std::nullopt;
    std::optional<Variant> result;
    switch (V_VT(&value)) {
        case VT_EMPTY: result = Variant(); break;
        case VT_NULL: result = Variant::null(); break;
        case VT_BOOL: result = Variant(V_BOOL(&value) != VARIANT_FALSE); break;
        case VT_I1: result = Variant(static_cast<std::int16_t>(V_I1(&value))); break;
        case VT_UI1: result = Variant(static_cast<std::int16_t>(V_UI1(&value))); break;
        case VT_I2: result = Variant(static_cast<std::int16_t>(V_I2(&value))); break;
        // An unsigned 16-bit value goes up to 65535, past the signed Integer's 32767, so it
        // becomes a Long.
        case VT_UI2: result = Variant(static_cast<std::int32_t>(V_UI2(&value))); break;
        case VT_I4: result = Variant(static_cast<std::int32_t>(V_I4(&value))); break;
        case VT_INT: result = Variant(static_cast<std::int32_t>(V_INT(&value))); break;
        case VT_R4: result = Variant(V_R4(&value)); break;
        case VT_R8: result = Variant(V_R8(&value)); break;
        case VT_DATE: result = Variant::fromDate(V_DATE(&value)); break;
        case VT_BSTR: result = Variant(fromBstr(V_BSTR(&value))); break;
        case VT_UI4:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
        case VT_CY:
        case VT_DECIMAL: {
            // Wider than a long, or fixed-point: as a double, the host language's widest number.
            VARIANT number;
            ::VariantInit(&number);
            // 4294967295 does not fit a Long but is exact as a double. If the conversion fails,
            // the result stays without a value. `number` holds a plain double, so it needs no
            // clearing.
            if (SUCCEEDED(::VariantChangeType(&number, &value, 0, VT_R8))) result = Variant(V_R8(&number));
            break;
        }
        // `result` stays unset, which tells the caller that the type has no Variant form.
        default: break;
    }
    ::VariantClear(&value);
    return result;
}

// VariantInit overwrites without releasing, so a BSTR or object still held in `result` would leak.
void toVariant(const Variant& value, VARIANT* result) {
    ::VariantInit(result);
    switch (value.type()) {
        // VariantInit has already set VT_EMPTY.
        case VarType::Empty: break;
        case VarType::Null: V_VT(result) = VT_NULL; break;
        case VarType::Boolean:
            V_VT(result) = VT_BOOL;
            V_BOOL(result) = toVariantBool(value.toBoolean());
            break;
        case VarType::Integer:
            V_VT(result) = VT_I2;
            V_I2(result) = value.toInteger();
            break;
        case VarType::Long:
            V_VT(result) = VT_I4;
            V_I4(result) = value.toLong();
            break;
        case VarType::Single:
            V_VT(result) = VT_R4;
            V_R4(result) = value.toSingle();
            break;
        case VarType::Double:
            V_VT(result) = VT_R8;
            V_R8(result) = value.toDouble();
            break;
        case VarType::Date:
            V_VT(result) = VT_DATE;
            V_DATE(result) = value.toDate();
            break;
        case VarType::String:
            V_VT(result) = VT_BSTR;
            // The new BSTR now belongs to `result`; VariantClear on it frees the text.
            V_BSTR(result) = toBstr(value.toText());
            break;
    }
}

}  // namespace brackwell::com
