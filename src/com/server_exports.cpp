/*
 * Hands the system's calls on an in-process COM server to the shared code, supplying the class
 * this DLL serves for registration.
 */
#include "com/server_exports.h"

#include "com/server_module.h"

using brackwell::com::ServerModule;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(module);
        // Stored on load, because the module's path and its embedded type library are later found
        // through this handle.
        ServerModule::attach(module);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return brackwell::com::classObject(clsid, riid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return ServerModule::inUse() ? S_FALSE : S_OK; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    return brackwell::com::registerServer(brackwell::com::servedClass());
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    return brackwell::com::unregisterServer(brackwell::com::servedClass());
}
