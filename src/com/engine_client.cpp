/*
 * Presents a report engine living behind COM as the contract's Report, ReportSection and
 * ReportControl. A call converts its text to a BSTR or VARIANT, invokes the COM method and hands
 * the HRESULT to check, so a failure surfaces as an exception. Section and control adapters are
 * made on first use and cached by name; loading a layout drops them along with the references
 * handed out earlier. Events travel the other way: the engine invokes the sink, which calls back
 * into the adapter until the adapter detaches it.
 */
#include "com/engine_client.h"

#include <ocidl.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <memory>

#include "com/com_error.h"
#include "com/com_ptr.h"
#include "com/com_text.h"
#include "com/unknown_object.h"
#include "core/error.h"
#include "pagewright_idl.h"
#include "platform/windows/wide_text.h"

namespace brackwell::com {

namespace {

// A VARIANT holding text, for the engine's in/out name arguments.
class TextArgument {
public:
    explicit TextArgument(const std::string& text) {
        ::VariantInit(&value_);
        V_VT(&value_) = VT_BSTR;
        V_BSTR(&value_) = toBstr(text);
    }
    ~TextArgument() { ::VariantClear(&value_); }
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;
    VARIANT* get() { return &value_; }

private:
    VARIANT value_;
};

// A BSTR owned for the length of a call.
class Text {
public:
    explicit Text(const std::string& text) : value_(toBstr(text)) {}
    ~Text() { ::SysFreeString(value_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR get() const { return value_; }
    // For in/out BSTR parameters: the callee may free and replace the string, and the destructor
    // frees the one found here afterwards.
    BSTR* address() { return &value_; }

private:
    BSTR value_;
};

class ControlClient final : public ReportControl {
public:
    explicit ControlClient(ComPtr<::ReportControl> control) : control_(std::move(control)) {}
    void Text(const std::string& text) override {
        // Inside this class the bare name Text means the method, so the BSTR holder needs its
        // namespace.
        com::Text value(text);
        check(control_->put_Text(value.get()), "ReportControl.Text");
    }

private:
    ComPtr<::ReportControl> control_;
};

// Keeps the control adapters it has handed out, because callers receive plain references that must
// stay valid between calls.
class SectionClient final : public ReportSection {
public:
    explicit SectionClient(ComPtr<::ReportSection> section) : section_(std::move(section)) {}
    std::string Name() const override {
        BSTR name = nullptr;
        check(section_->get_Name(&name), "ReportSection.Name");
        std::string result = fromBstr(name);
        ::SysFreeString(name);
        return result;
    }
    ReportControl& Control(const std::string& name) override {
        if (auto it = controls_.find(name); it != controls_.end()) return *it->second;
        TextArgument argument(name);
        ComPtr<::ReportControl> control;
        // Throws before anything is cached, so a name that failed is asked for again next time.
        check(section_->Control(argument.get(), control.put()), "ReportSection.Control");
        return *controls_.emplace(name, std::make_unique<ControlClient>(std::move(control))).first->second;
    }

private:
    ComPtr<::ReportSection> section_;
    std::map<std::string, std::unique_ptr<ControlClient>> controls_;
};

// Receives the engine's events and passes PrintToPrinterButton on to its adapter while
// the adapter lives.
class EventSink final : public UnknownObject<IDispatch> {
public:
    explicit EventSink(std::function<void()> onPrint)
        : UnknownObject(IID_IDispatch, DIID_ReportEvents), onPrint_(std::move(onPrint)) {}
    // The engine may keep its reference to the sink after the adapter is gone; dropping the
    // handler keeps a late event from reaching a destroyed adapter.
    void detach() { onPrint_ = nullptr; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* exception,
                                     UINT*) override {
        if (id != kPrintToPrinterButton) return DISP_E_MEMBERNOTFOUND;
        if (!onPrint_) return S_OK;
        // The handler rebuilds the statement; its failure goes back to the engine that raised it.
        std::function<void()> handler = onPrint_;
        // Runs a copy, because the handler may end in detach, which clears onPrint_ while the call
        // is still in progress.
        const HRESULT hr = guarded(DIID_ReportEvents, handler);
        if (SUCCEEDED(hr) || exception == nullptr) return hr;
        *exception = EXCEPINFO{};
        ComPtr<IErrorInfo> info;
        // Takes the thread's current error object, if any, and puts its source and description
        // into the EXCEPINFO, whose strings the caller then frees.
        if (::GetErrorInfo(0, info.put()) == S_OK && info) {
            info->GetSource(&exception->bstrSource);
            info->GetDescription(&exception->bstrDescription);
        }
        // The handler's own code travels in scode; ReportEventPoint::raise rebuilds the error from
        // it when it sees DISP_E_EXCEPTION.
        exception->scode = hr;
        return DISP_E_EXCEPTION;
    }

private:
    static constexpr DISPID kPrintToPrinterButton = 1;
    std::function<void()> onPrint_;
};

class EngineClient final : public Report {
public:
    EngineClient() {
        CLSID clsid;
        if (FAILED(::CLSIDFromProgID(platform::toWide(kEngineProgId).c_str(), &clsid)))
            throw Error(errors::kCannotCreateObject, kComponentSource,
                        std::string("ActiveX component can't create object: no report engine is registered as \"") +
                            kEngineProgId + "\"");
        const HRESULT created = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                                   IID_Report, report_.putVoid());
        // Rewraps the failure so that an unregistered and an unstartable engine both reach the
        // caller as kCannotCreateObject, keeping the cause in the text.
        try {
            check(created, "creating the report engine");
        } catch (const Error& e) {
            throw Error(errors::kCannotCreateObject, kComponentSource,
                        std::string("ActiveX component can't create object: the report engine \"") + kEngineProgId +
                            "\" failed: " + e.description());
        }
        subscribe();
    }
    ~EngineClient() override {
        // A non-null point_ means Advise succeeded, since subscribe resets it otherwise, so
        // cookie_ is valid here.
        if (point_) point_->Unadvise(cookie_);
        if (sink_) sink_->detach();
    }
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    bool Cancelled() override {
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        check(report_->get_Cancelled(&cancelled), "Report.Cancelled");
        // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
        return cancelled != VARIANT_FALSE;
    }
    void LoadLayout(const std::string& path) override {
        // Cached sections belong to the old layout. References from earlier Section and Control
        // calls dangle from here on, even if the load then fails.
        sections_.clear();
        Text argument(path);
        VARIANT ignored;
        ::VariantInit(&ignored);
        // The result is kept until the VARIANT is cleared, because check may throw.
        const HRESULT hr = report_->LoadLayout(argument.address(), &ignored);
        ::VariantClear(&ignored);
        check(hr, "Report.LoadLayout");
    }
    ReportSection& Section(const std::string& name) override {
        if (auto it = sections_.find(name); it != sections_.end()) return *it->second;
        TextArgument argument(name);
        ComPtr<::ReportSection> section;
        check(report_->Section(argument.get(), section.put()), "Report.Section");
        return *sections_.emplace(name, std::make_unique<SectionClient>(std::move(section))).first->second;
    }
    void Destination(std::int32_t code) override { check(report_->put_Destination(code), "Report.Destination"); }
    std::int32_t Destination() override {
        LONG code = 0;
        check(report_->get_Destination(&code), "Report.Destination");
        return code;
    }
    void PrintSection(const std::string& name) override {
        Text argument(name);
        check(report_->PrintSection(argument.get()), "Report.PrintSection");
    }
    void Show() override { check(report_->Show(), "Report.Show"); }
    void NewPage() override { check(report_->NewPage(), "Report.NewPage"); }
    bool Finished() override {
        VARIANT_BOOL finished = VARIANT_FALSE;
        check(report_->get_Finished(&finished), "Report.Finished");
        return finished != VARIANT_FALSE;
    }

private:
    // An engine without events is still an engine: it just never asks for the printer.
    void subscribe() {
        ComPtr<IConnectionPointContainer> container;
        if (FAILED(report_->QueryInterface(IID_IConnectionPointContainer, container.putVoid()))) return;
        if (FAILED(container->FindConnectionPoint(DIID_ReportEvents, point_.put()))) return;
        // The handler captures this without owning it, which is why the destructor must detach the
        // sink.
        sink_ = ComPtr<EventSink>::adopt(new EventSink([this] { raisePrintToPrinterButton(); }));
        if (FAILED(point_->Advise(sink_.get(), &cookie_))) point_.reset();
    }

    ComPtr<::Report> report_;
    ComPtr<IConnectionPoint> point_;
    ComPtr<EventSink> sink_;
    DWORD cookie_ = 0;
    // Declared after report_, so the section adapters release their COM objects before the report
    // is released.
    std::map<std::string, std::unique_ptr<SectionClient>> sections_;
};

}  // namespace

void registerComEngine() {
    // The options go unused: an object created by class identifier takes no constructor arguments.
    registerEngine(kEngineProgId, [](const EngineOptions&) -> std::shared_ptr<Report> {
        return std::make_shared<EngineClient>();
    });
}

}  // namespace brackwell::com
