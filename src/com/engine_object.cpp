/*
 * Serves the pagewright engine to COM clients. EngineObject owns the engine; sections and controls
 * are thin objects that hold a reference to it plus names, and look their target up again at each
 * call. The methods that reach the engine run inside guarded, which turns exceptions into
 * HRESULTs. A print event goes from the engine's callback to the connection point, which invokes
 * the advised sinks in turn; a sink's failure is thrown back into the engine. Options come from a
 * process-wide value under a mutex or, when none is set, from the registry.
 */
#include "com/engine_object.h"

#include <olectl.h>
#include <oleauto.h>

#include <mutex>

#include "com/com_error.h"
#include "com/com_text.h"
#include "com/unknown_object.h"
#include "core/error.h"
#include "platform/windows/wide_text.h"

namespace brackwell::com {

namespace {

std::mutex gOptionsMutex;
// While empty, each new engine reads the registry afresh; gOptionsMutex guards every access.
std::optional<EngineOptions> gOptions;

constexpr const wchar_t* kOptionsKey = L"Software\\Pagewright\\Report";

// Reads a REG_SZ value in two steps, size first and then data; a missing value, another type or a
// failed read gives nullopt.
std::optional<std::wstring> registryText(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // One spare character, because stored text need not end in a null. For "PDF" stored with its
    // null, 8 bytes give a buffer of 5 characters; the read reports 8 again, leaving 4, and
    // trimming the null leaves 3.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// Each value is optional on its own: whatever is missing or has the wrong type keeps the
// EngineOptions default.
EngineOptions registryOptions() {
    EngineOptions options;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kOptionsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return options;
    DWORD destination = 0;
    DWORD size = sizeof destination;
    DWORD type = 0;
    if (::RegQueryValueExW(key, L"Destination", nullptr, &type, reinterpret_cast<BYTE*>(&destination), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
        options.destination = static_cast<std::int32_t>(destination);
    if (auto file = registryText(key, L"OutputFile")) options.outputPath = platform::fromWide(*file);
    if (auto printer = registryText(key, L"Printer")) options.printerQueue = platform::fromWide(*printer);
    ::RegCloseKey(key);
    return options;
}

// The text of an in/out name argument; an argument without text is the caller's error.
std::string nameOf(const VARIANT* name) {
    if (name == nullptr) throw errors::invalidProcedureCall("no name was given");
    std::optional<Variant> value = fromVariant(*name);
    if (!value || value->isNull()) throw errors::typeMismatch("the name is not text");
    return value->toText();
}

}  // namespace

void setReportOptions(std::optional<EngineOptions> options) {
    std::lock_guard lock(gOptionsMutex);
    gOptions = std::move(options);
}

EngineOptions reportOptions() {
    {
        // The block ends the lock before the slower registry read; the caller gets a copy.
        std::lock_guard lock(gOptionsMutex);
        if (gOptions) return *gOptions;
    }
    return registryOptions();
}

// The connection point of ReportEvents: the sinks advised, each called in turn when the
// engine raises PrintToPrinterButton.
class ReportEventPoint final : public UnknownObject<IConnectionPoint> {
public:
    explicit ReportEventPoint(IConnectionPointContainer* container)
        : UnknownObject(IID_IConnectionPoint), container_(container) {}

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (iid == nullptr) return E_POINTER;
        *iid = DIID_ReportEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
        if (container == nullptr) return E_POINTER;
        *container = container_;
        if (container_ == nullptr) return E_UNEXPECTED;
        container_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (sink == nullptr || cookie == nullptr) return E_POINTER;
        ComPtr<IDispatch> events;
        // A sink may know the event interface by its own identifier or answer only to IDispatch;
        // either will do, since raise calls only Invoke.
        if (FAILED(sink->QueryInterface(DIID_ReportEvents, events.putVoid())) &&
            FAILED(sink->QueryInterface(IID_IDispatch, events.putVoid())))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = nextCookie_++;
        sinks_.push_back({*cookie, std::move(events)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->cookie == cookie) {
                sinks_.erase(it);
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Raises PrintToPrinterButton to every sink; a sink's failure is raised as an Error.
    void raise() {
        // The copy also fixes who is called: a sink removed during the round still gets this
        // event, and one added waits for the next.
        const auto sinks = sinks_;  // a handler may unadvise meanwhile
        for (const Sink& sink : sinks) {
            DISPPARAMS none{};
            EXCEPINFO exception{};
            const HRESULT hr =
                sink.events->Invoke(kPrintToPrinterButton, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &exception, nullptr);
            if (hr == DISP_E_EXCEPTION) {
                // The EXCEPINFO strings belong to this caller, so they are copied into the Error
                // before being freed.
                Error error(static_cast<std::int32_t>(exception.scode), fromBstr(exception.bstrSource),
                            fromBstr(exception.bstrDescription));
                ::SysFreeString(exception.bstrSource);
                ::SysFreeString(exception.bstrDescription);
                ::SysFreeString(exception.bstrHelpFile);
                // Ends the round: sinks later in the list do not get this event.
                throw error;
            }
            check(hr, "PrintToPrinterButton");
        }
    }
    void detach() { container_ = nullptr; }

private:
    static constexpr DISPID kPrintToPrinterButton = 1;
    struct Sink {
        DWORD cookie;
        ComPtr<IDispatch> events;
    };
    // Not counted: the container owns this point, and a counted pointer back would keep both alive
    // forever. detach clears it.
    IConnectionPointContainer* container_;
    std::vector<Sink> sinks_;
    // Starts at 1 and is not taken back on Unadvise: with 1 and 2 given out and 1 removed, the
    // next sink gets 3.
    DWORD nextCookie_ = 1;
};

namespace {

// A control, found by its section's and its own name at each call, so that it never
// outlives what a later LoadLayout replaced.
class ControlObject final : public DispatchObject<::ReportControl> {
public:
    // The counted reference keeps the engine alive while a client holds only the control.
    ControlObject(ComPtr<EngineObject> report, std::string section, std::string name)
        : DispatchObject(IID_ReportControl), report_(std::move(report)), section_(std::move(section)),
          name_(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE put_Text(BSTR text) override {
        // Walks from engine to section to control by name, so after a new layout the text goes to
        // the control now bearing that name.
        return guarded(IID_ReportControl,
                       [&] { report_->engine().Section(section_).Control(name_).Text(fromBstr(text)); });
    }

private:
    ComPtr<EngineObject> report_;
    std::string section_;
    std::string name_;
};

// A section known by name only; like ControlObject it keeps the engine alive and survives a
// LoadLayout.
class SectionObject final : public DispatchObject<::ReportSection> {
public:
    SectionObject(ComPtr<EngineObject> report, std::string name)
        : DispatchObject(IID_ReportSection), report_(std::move(report)), name_(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
        return guarded(IID_ReportSection, [&] {
            if (name == nullptr) throw errors::invalidProcedureCall("no place for the name was given");
            *name = toBstr(report_->engine().Section(name_).Name());
        });
    }
    HRESULT STDMETHODCALLTYPE Control(VARIANT* name, ::ReportControl** control) override {
        return guarded(IID_ReportSection, [&] {
            if (control == nullptr) throw errors::invalidProcedureCall("no place for the control was given");
            *control = nullptr;
            const std::string controlName = nameOf(name);
            report_->engine().Section(name_).Control(controlName);  // an unknown name fails here
            *control = new ControlObject(report_, name_, controlName);
        });
    }

private:
    ComPtr<EngineObject> report_;
    std::string name_;
};

}  // namespace

EngineObject::EngineObject()
    : DispatchObject(IID_Report), engine_(std::make_unique<pagewright::Engine>(reportOptions())),
      events_(ComPtr<ReportEventPoint>::adopt(new ReportEventPoint(this))) {
    // Done last, once events_ exists, because the callback uses it.
    engine_->subscribePrintToPrinterButton([this] { events_->raise(); });
}

EngineObject::~EngineObject() {
    // A client may still hold the connection point, whose pointer to this object would dangle.
    events_->detach();
    // Explicit because members are destroyed in reverse order, which would release events_ before
    // the engine whose callback uses it.
    engine_.reset();  // writes a file destination's export
}

void* EngineObject::moreInterfaces(REFIID riid) {
    // The cast matters: the interface is a second base with its own address inside the object, and
    // a void pointer would lose that adjustment.
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

HRESULT EngineObject::get_Cancelled(VARIANT_BOOL* cancelled) {
    return guarded(IID_Report, [&] {
        if (cancelled == nullptr) throw errors::invalidProcedureCall("no place for the answer was given");
        *cancelled = toVariantBool(engine_->Cancelled());
    });
}

HRESULT EngineObject::LoadLayout(BSTR* path, VARIANT* result) {
    return guarded(IID_Report, [&] {
        if (path == nullptr) throw errors::invalidProcedureCall("no layout file was given");
        engine_->LoadLayout(fromBstr(*path));
        // The result is optional and is written only after the load succeeded.
        if (result != nullptr) {
            ::VariantInit(result);
            V_VT(result) = VT_BOOL;
            V_BOOL(result) = VARIANT_TRUE;
        }
    });
}

HRESULT EngineObject::Section(VARIANT* name, ::ReportSection** section) {
    return guarded(IID_Report, [&] {
        if (section == nullptr) throw errors::invalidProcedureCall("no place for the section was given");
        *section = nullptr;
        const std::string sectionName = nameOf(name);
        engine_->Section(sectionName);  // an unknown name fails here
        *section = new SectionObject(ComPtr<EngineObject>::share(this), sectionName);
    });
}

HRESULT EngineObject::put_Destination(LONG code) {
    return guarded(IID_Report, [&] { engine_->Destination(code); });
}

HRESULT EngineObject::get_Destination(LONG* code) {
    return guarded(IID_Report, [&] {
        if (code == nullptr) throw errors::invalidProcedureCall("no place for the destination was given");
        *code = engine_->Destination();
    });
}

HRESULT EngineObject::PrintSection(BSTR name) {
    return guarded(IID_Report, [&] { engine_->PrintSection(fromBstr(name)); });
}

HRESULT EngineObject::Show() {
    return guarded(IID_Report, [&] { engine_->Show(); });
}

HRESULT EngineObject::NewPage() {
    return guarded(IID_Report, [&] { engine_->NewPage(); });
}

HRESULT EngineObject::get_Finished(VARIANT_BOOL* finished) {
    return guarded(IID_Report, [&] {
        if (finished == nullptr) throw errors::invalidProcedureCall("no place for the answer was given");
        *finished = toVariantBool(engine_->Finished());
    });
}

// Clients have to ask for the event interface directly through FindConnectionPoint.
HRESULT EngineObject::EnumConnectionPoints(IEnumConnectionPoints**) { return E_NOTIMPL; }

HRESULT EngineObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(riid, DIID_ReportEvents)) return CONNECT_E_NOCONNECTION;
    // The returned pointer carries its own reference, which the client releases.
    events_->AddRef();
    *point = events_.get();
    return S_OK;
}

}  // namespace brackwell::com
