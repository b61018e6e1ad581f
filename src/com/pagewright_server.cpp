// pagewright.dll: the in-process server of the report engine, "Pagewright.Report".

#include "com/class_factory.h"
#include "com/engine_object.h"
#include "com/server_exports.h"
#include "pagewright_idl.h"
#include "platform/windows/wide_text.h"

namespace brackwell::com {

const ServerClass& servedClass() {
    static const ServerClass served{CLSID_PagewrightReport, LIBID_Pagewright, L"Pagewright.Report",
                                    L"Pagewright report"};
    return served;
}

HRESULT classObject(REFCLSID clsid, REFIID riid, void** object) {
    return getClassObject<EngineObject>(clsid, CLSID_PagewrightReport, riid, object);
}

}  // namespace brackwell::com

// The options of the engines this process creates from now on, in place of the registry's:
// a host that sets them in process, as setEngineOptions does on Linux. Null texts are empty.
extern "C" HRESULT STDAPICALLTYPE SetReportOptions(LONG destination, LPCWSTR outputFile, LPCWSTR printer) {
    using brackwell::platform::fromWide;
    brackwell::com::setReportOptions(brackwell::EngineOptions{
        destination, outputFile ? fromWide(outputFile) : std::string(), printer ? fromWide(printer) : std::string()});
    return S_OK;
}

// Goes back to the registry's options for the engines created from now on.
extern "C" HRESULT STDAPICALLTYPE ClearReportOptions() {
    brackwell::com::setReportOptions(std::nullopt);
    return S_OK;
}
