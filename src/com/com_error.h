#pragma once
// Errors across COM. A failure leaves a server as an HRESULT (0x800A0000 plus the error's
// number, as automation errors do; a number that is an HRESULT already crosses as it is)
// with the source and description in the thread's error object; a failed call coming in
// from another server becomes an Error again.

#include <windows.h>

#include <exception>
#include <string>

#include "core/error.h"

namespace brackwell::com {

// The HRESULT of an error number.
HRESULT hresultOf(std::int32_t number);

// Sets the thread's error object from the exception being handled and returns its HRESULT;
// `iid` names the interface whose call failed. Call only inside a catch block.
HRESULT failedCall(REFIID iid) noexcept;

// Runs a server method's body: S_OK, or the failure as failedCall gives it.
template <class Body>
HRESULT guarded(REFIID iid, Body&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (...) {
        return failedCall(iid);
    }
}

// An HRESULT as the system writes it: "0x80004002".
std::string hresultText(HRESULT hr);

// Raises the failed call `hr` of `what` as an Error, with the number, source and
// description of the thread's error object where the server left one.
void check(HRESULT hr, const std::string& what);

}  // namespace brackwell::com
