#pragma once
// pagewright's engine as a COM object, "Pagewright.Report": Report, ReportSection and
// ReportControl over pagewright::Engine, and the connection point through which a client
// receives PrintToPrinterButton. A new engine takes its destination, output file and
// printer from the options set in this process, else from the registry values
// Destination (DWORD), OutputFile and Printer under HKEY_CURRENT_USER\Software\Pagewright\Report,
// else it previews (0).

#include <ocidl.h>

#include <memory>
#include <optional>
#include <vector>

#include "com/com_ptr.h"
#include "com/dispatch_object.h"
#include "component/engine_factory.h"
#include "pagewright/engine.h"
#include "pagewright_idl.h"

namespace brackwell::com {

// The options of engines created from now on in this process; nullopt goes back to the registry.
void setReportOptions(std::optional<EngineOptions> options);
// The options a new engine starts with.
EngineOptions reportOptions();

class ReportEventPoint;

class EngineObject final : public DispatchObject<::Report>, public IConnectionPointContainer {
public:
    EngineObject();
    ~EngineObject() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return DispatchObject::QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DispatchObject::Release(); }

    HRESULT STDMETHODCALLTYPE get_Cancelled(VARIANT_BOOL* cancelled) override;
    HRESULT STDMETHODCALLTYPE LoadLayout(BSTR* path, VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE Section(VARIANT* name, ::ReportSection** section) override;
    HRESULT STDMETHODCALLTYPE put_Destination(LONG code) override;
    HRESULT STDMETHODCALLTYPE get_Destination(LONG* code) override;
    HRESULT STDMETHODCALLTYPE PrintSection(BSTR name) override;
    HRESULT STDMETHODCALLTYPE Show() override;
    HRESULT STDMETHODCALLTYPE NewPage() override;
    HRESULT STDMETHODCALLTYPE get_Finished(VARIANT_BOOL* finished) override;

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    pagewright::Engine& engine() { return *engine_; }

protected:
    void* moreInterfaces(REFIID riid) override;

private:
    std::unique_ptr<pagewright::Engine> engine_;
    ComPtr<ReportEventPoint> events_;
};

}  // namespace brackwell::com
