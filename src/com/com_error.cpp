/*
 * Translates failures in both directions between Error and the HRESULT with its thread error
 * object. hresultOf and check mirror each other, so an error number from 1 to 65535 comes back
 * unchanged after crossing COM.
 */
#include "com/com_error.h"

#include <oleauto.h>

#include <cstdio>

#include "com/com_ptr.h"
#include "com/com_text.h"
#include "platform/windows/wide_text.h"

namespace brackwell::com {

namespace {

constexpr std::uint32_t kAutomationErrorBase = 0x800A0000u;

// Best effort: if no error object can be made, the caller still gets the HRESULT, without the
// text.
void setErrorInfo(REFIID iid, const Error& error) {
    ComPtr<ICreateErrorInfo> creator;
    if (FAILED(::CreateErrorInfo(creator.put()))) return;
    creator->SetGUID(iid);
    creator->SetSource(const_cast<LPOLESTR>(platform::toWide(error.source()).c_str()));
    creator->SetDescription(const_cast<LPOLESTR>(platform::toWide(error.description()).c_str()));
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(creator->QueryInterface(IID_IErrorInfo, info.putVoid()))) ::SetErrorInfo(0, info.get());
}

}  // namespace

std::string hresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

HRESULT hresultOf(std::int32_t number) {
    // A negative number is an HRESULT already. Number 13 becomes 0x800A000D; 0 would look like no
    // error, so it becomes E_FAIL.
    if (number < 0) return static_cast<HRESULT>(number);
    if (number == 0 || number > 0xFFFF) return E_FAIL;
    return static_cast<HRESULT>(kAutomationErrorBase + static_cast<std::uint32_t>(number));
}

HRESULT failedCall(REFIID iid) noexcept {
    try {
        const Error error = errors::fromCurrentException();
        setErrorInfo(iid, error);
        return hresultOf(error.number());
    } catch (...) {
        // Building the error or its text can itself throw, and an exception leaving a noexcept
        // function would end the process.
        return E_OUTOFMEMORY;
    }
}

void check(HRESULT hr, const std::string& what) {
    if (SUCCEEDED(hr)) return;
    const std::uint32_t code = static_cast<std::uint32_t>(hr);
    // 0x800A000D gives 13 again; 0x80004002 keeps its whole value.
    const std::int32_t number = (code & 0xFFFF0000u) == kAutomationErrorBase ? static_cast<std::int32_t>(code & 0xFFFF)
                                                                                : static_cast<std::int32_t>(hr);
    ComPtr<IErrorInfo> info;
    // GetErrorInfo answers S_FALSE when there is no object, which SUCCEEDED would accept. It also
    // clears the thread's object, so a later failure cannot pick up this text.
    if (::GetErrorInfo(0, info.put()) == S_OK && info) {
        BSTR source = nullptr;
        BSTR description = nullptr;
        info->GetSource(&source);
        info->GetDescription(&description);
        Error error(number, fromBstr(source), fromBstr(description));
        ::SysFreeString(source);
        ::SysFreeString(description);
        throw error;
    }
    throw Error(number, kComponentSource, what + " failed with " + hresultText(hr));
}

}  // namespace brackwell::com
