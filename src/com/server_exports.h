#pragma once
// The entry points of an in-process server of one class (DllMain, DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer, DllUnregisterServer), in server_exports.cpp, which
// each server's DLL compiles; the DLL says which class it serves.

#include <windows.h>

#include "com/registration.h"

namespace brackwell::com {

// Defined by each server.
const ServerClass& servedClass();
HRESULT classObject(REFCLSID clsid, REFIID riid, void** object);

}  // namespace brackwell::com
