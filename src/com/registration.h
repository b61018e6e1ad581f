#pragma once
// Self-registration of an in-process server: its class under HKEY_CLASSES_ROOT\CLSID with
// InprocServer32 (this DLL, ThreadingModel=Apartment), its programmatic identifier, and its
// embedded type library. Unregistering removes what registering wrote.

#include <windows.h>

#include <string>

namespace brackwell::com {

struct ServerClass {
    CLSID clsid;
    GUID libid;
    const wchar_t* progId;       // "Library.Class"
    const wchar_t* description;  // the class's readable name
};

HRESULT registerServer(const ServerClass& server);
HRESULT unregisterServer(const ServerClass& server);

}  // namespace brackwell::com
