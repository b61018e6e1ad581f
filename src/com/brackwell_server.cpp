// brackwell.dll: the in-process server of clsReport.

#include "brackwell_idl.h"
#include "com/class_factory.h"
#include "com/engine_client.h"
#include "com/report_object.h"
#include "com/server_exports.h"

namespace brackwell::com {

const ServerClass& servedClass() {
    static const ServerClass served{CLSID_clsReport, LIBID_Brackwell, L"Brackwell.clsReport",
                                    L"Brackwell owner statement"};
    return served;
}

HRESULT classObject(REFCLSID clsid, REFIID riid, void** object) {
    // Every statement this server builds goes to the engine through COM.
    static const bool engineRegistered = (registerComEngine(), true);
    (void)engineRegistered;
    return getClassObject<ReportObject>(clsid, CLSID_clsReport, riid, object);
}

}  // namespace brackwell::com
