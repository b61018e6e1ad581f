// brackwell.dll: the in-process server of clsReport.

#include <windows.h>

#include "brackwell_idl.h"
#include "com/class_factory.h"
#include "com/engine_client.h"
#include "com/registration.h"
#include "com/report_object.h"

namespace {

const brackwell::com::ServerClass kServer{CLSID_clsReport, LIBID_Brackwell, L"Brackwell.clsReport",
                                          L"Brackwell owner statement"};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(module);
        brackwell::com::ServerModule::attach(module);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    // Every statement this server builds goes to the engine through COM.
    static const bool engineRegistered = (brackwell::com::registerComEngine(), true);
    (void)engineRegistered;
    return brackwell::com::getClassObject<brackwell::com::ReportObject>(clsid, CLSID_clsReport, riid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return brackwell::com::ServerModule::inUse() ? S_FALSE : S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return brackwell::com::registerServer(kServer); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return brackwell::com::unregisterServer(kServer); }
