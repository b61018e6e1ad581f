// pagewright.dll: the in-process server of the report engine, "Pagewright.Report".

#include "com/class_factory.h"
#include "com/engine_object.h"
#include "com/server_exports.h"
#include "pagewright_idl.h"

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
