// pagewright.dll: the in-process server of the report engine, "Pagewright.Report".

#include <windows.h>

#include "com/class_factory.h"
#include "com/engine_object.h"
#include "com/registration.h"
#include "pagewright_idl.h"

namespace {

const brackwell::com::ServerClass kServer{CLSID_PagewrightReport, LIBID_Pagewright, L"Pagewright.Report",
                                          L"Pagewright report"};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(module);
        brackwell::com::ServerModule::attach(module);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return brackwell::com::getClassObject<brackwell::com::EngineObject>(clsid, CLSID_PagewrightReport, riid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return brackwell::com::ServerModule::inUse() ? S_FALSE : S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return brackwell::com::registerServer(kServer); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return brackwell::com::unregisterServer(kServer); }
