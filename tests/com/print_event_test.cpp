// The print event across COM: a test engine stands under "Pagewright.Report" (in a prefix of
// this test's own, since it takes that name in the registry), raises PrintToPrinterButton
// through its connection point while the component waits, and sees the component set
// destination 2 and build the statement again, nested, on the same engine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "com/com_text.h"
#include "com/dispatch_object.h"
#include "com/engine_client.h"
#include "com/report_object.h"
#include "pagewright_idl.h"
#include "support/statement_harness.h"

namespace brackwell::com {
namespace {

using ::testing::ElementsAre;

// {3b0d3c53-6a43-4e46-a7a2-64f6c5d6f0b1}: the test engine's class, never a real one.
constexpr CLSID kTestEngine = {0x3b0d3c53, 0x6a43, 0x4e46, {0xa7, 0xa2, 0x64, 0xf6, 0xc5, 0xd6, 0xf0, 0xb1}};

// Accepts text and drops it: the test checks the order of the engine's calls, not what the
// statement writes into its controls.
class TestControl final : public DispatchObject<::ReportControl> {
public:
    TestControl() : DispatchObject(IID_ReportControl) {}
    HRESULT STDMETHODCALLTYPE put_Text(BSTR) override { return S_OK; }
};

class TestSection final : public DispatchObject<::ReportSection> {
public:
    explicit TestSection(std::string name) : DispatchObject(IID_ReportSection), name_(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
        *name = toBstr(name_);
        return S_OK;
    }
    // Each call makes a new control and passes its first reference to the caller, so no AddRef is
    // needed here. Section in the engine hands out its sections in the same way.
    HRESULT STDMETHODCALLTYPE Control(VARIANT*, ::ReportControl** control) override {
        *control = new TestControl();
        return S_OK;
    }

private:
    std::string name_;
};

// The engine: records the calls that matter here and, on its first Show, posts itself a
// window message whose handling raises PrintToPrinterButton, so the event arrives during
// the component's wait. It is finished once a second Show (the rebuild) has happened.
class TestEngine final : public DispatchObject<::Report>, public IConnectionPointContainer, public IConnectionPoint {
public:
    // The engines alive now, in the order they were made: the constructor adds an engine and the
    // destructor takes it out. The component creates its engine through COM, so this list is how
    // the test gets at that object, and its size shows whether an engine was released.
    static std::vector<TestEngine*>& created() {
        static std::vector<TestEngine*> engines;
        return engines;
    }

    // Every engine makes its own window but registers the same window class. For a second engine
    // RegisterClassW fails because the class exists already; the result is ignored, since
    // CreateWindowExW finds the class registered earlier.
    TestEngine() : DispatchObject(IID_Report) {
        created().push_back(this);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TestEngine::windowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"BrackwellTestEngine";
        ::RegisterClassW(&windowClass);
        // HWND_MESSAGE gives a message-only window, which is not shown but receives posted
        // messages. They are delivered when this thread runs a message loop, so the event can
        // arrive only if the component pumps messages while it waits.
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Destroying the window first means that no later message can reach windowProcedure with a
    // pointer to a freed engine.
    ~TestEngine() override {
        ::DestroyWindow(window_);
        std::erase(created(), this);
    }

    // The three COM bases each bring their own IUnknown methods. These overrides answer for all of
    // them and forward to DispatchObject, so there is one reference count whichever interface the
    // caller holds.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return DispatchObject::QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DispatchObject::Release(); }

    HRESULT STDMETHODCALLTYPE get_Cancelled(VARIANT_BOOL* cancelled) override {
        *cancelled = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadLayout(BSTR*, VARIANT*) override {
        calls.push_back("LoadLayout");
        return S_OK;
    }
    // A name that fromVariant cannot convert becomes the text of a default Variant, so the call
    // still succeeds with a section.
    HRESULT STDMETHODCALLTYPE Section(VARIANT* name, ::ReportSection** section) override {
        *section = new TestSection(fromVariant(*name).value_or(Variant()).toText());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Destination(LONG code) override {
        calls.push_back("Destination= " + std::to_string(code));
        destination_ = code;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Destination(LONG* code) override {
        *code = destination_;
        return S_OK;
    }
    // Header alone is recorded. The expected list then shows how many headers each build printed
    // without depending on the other sections of the layout.
    HRESULT STDMETHODCALLTYPE PrintSection(BSTR name) override {
        if (fromBstr(name) == "Header") calls.push_back("Header");
        return S_OK;
    }
    // PostMessageW queues the message and returns, so the first Show is over before the event is
    // raised. The test for 1 keeps the rebuild's Show from posting again, which would start
    // another rebuild inside the first.
    HRESULT STDMETHODCALLTYPE Show() override {
        calls.push_back("Show");
        if (++shows_ == 1) ::PostMessageW(window_, WM_APP, 0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NewPage() override { return S_OK; }
    // With shows_ at 1 the answer is false and the component keeps waiting; the nested Show makes
    // it 2 and the wait can end. If the event never led to a rebuild, this would stay false.
    HRESULT STDMETHODCALLTYPE get_Finished(VARIANT_BOOL* finished) override {
        *finished = shows_ >= 2 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // The engine is its own connection point, so a caller who holds the point holds the engine too
    // and must release it. Any interface other than the report's events is refused.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        if (!IsEqualIID(riid, DIID_ReportEvents)) return CONNECT_E_NOCONNECTION;
        *point = this;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        *iid = DIID_ReportEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
        *container = this;
        AddRef();
        return S_OK;
    }
    // QueryInterface has already added the reference that sink_ keeps until Unadvise. There is
    // room for one subscriber, which is why the cookie is a constant and Unadvise does not look at
    // it.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        IDispatch* events = nullptr;
        if (FAILED(sink->QueryInterface(DIID_ReportEvents, reinterpret_cast<void**>(&events))))
            return CONNECT_E_CANNOTCONNECT;
        sink_ = events;
        *cookie = 1;
        return S_OK;
    }
    // Clearing sink_ after the release makes a second Unadvise answer CONNECT_E_NOCONNECTION, and
    // subscribed() reports false from here on.
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override {
        if (sink_ == nullptr) return CONNECT_E_NOCONNECTION;
        sink_->Release();
        sink_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    bool subscribed() const { return sink_ != nullptr; }
    std::vector<std::string> calls;

protected:
    // The cast is needed because the container part of the object lies at another address than its
    // start. IConnectionPoint is not offered here; callers get it through FindConnectionPoint.
    void* moreInterfaces(REFIID riid) override {
        if (IsEqualIID(riid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        // Messages sent while CreateWindowExW is still running find no engine pointer yet, as it
        // is stored afterwards. They go to DefWindowProcW, as does WM_APP when nobody has
        // subscribed.
        auto* engine = reinterpret_cast<TestEngine*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message != WM_APP || engine == nullptr || engine->sink_ == nullptr) return ::DefWindowProcW(window, message, w, l);
        engine->calls.push_back("PrintToPrinterButton");
        DISPPARAMS none{};
        // Invoke returns after the component's handler has finished. Whatever the engine records
        // between the two entries around this call was therefore done inside the event, and that
        // is how the test proves the nesting.
        engine->sink_->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
        engine->calls.push_back("PrintToPrinterButton done");
        return 0;
    }

    HWND window_ = nullptr;
    IDispatch* sink_ = nullptr;
    LONG destination_ = 0;
    int shows_ = 0;
};

// The factory is a member of the fixture and not a heap object, so its reference counts are fixed
// numbers and Release deletes nothing.
class TestEngineFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // QueryInterface adds the caller's reference and Release drops the one from construction. On
    // success the caller holds the sole reference; if the interface is not supported, the Release
    // deletes the engine.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** object) override {
        auto* engine = new TestEngine();
        const HRESULT hr = engine->QueryInterface(riid, object);
        engine->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

class PrintEvent : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
        // "Pagewright.Report" names the test engine, whose class object this process serves.
        wchar_t clsid[40];
        ::StringFromGUID2(kTestEngine, clsid, 40);
        // RegSetKeyValueW creates the missing keys. The size is in bytes and includes the
        // terminating null: 38 characters and the null make 78 bytes.
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CLASSES_ROOT, L"Pagewright.Report\\CLSID", nullptr, REG_SZ, clsid,
                                    static_cast<DWORD>((wcslen(clsid) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        // The class object is found in this process, so no DLL path has to be registered for the
        // class. REGCLS_MULTIPLEUSE lets it serve repeated creations, and the test needs two
        // engines.
        ASSERT_EQ(::CoRegisterClassObject(kTestEngine, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    // The class object is revoked while factory_ still exists and before COM is shut down, since
    // COM holds a pointer to it until then.
    void TearDown() override {
        ::CoRevokeClassObject(cookie_);
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Pagewright.Report");
        ::CoUninitialize();
    }

    // The layout name goes by address but stays the caller's, so it is freed here after the call.
    static void printReport(ReportObject& report) {
        BSTR layout = ::SysAllocString(L"owner");
        EXPECT_EQ(report.PrintReport(&layout), S_OK);
        ::SysFreeString(layout);
    }

    TestEngineFactory factory_;
    DWORD cookie_ = 0;
};

// Gives the component a year, from 38078 (1 April 2004) to 38442 (31 March 2005), and a selection
// of two properties. The store refuses a name set twice, so call this once for each component.
void setParameters(ReportObject& report) {
    for (auto [name, value] : {std::pair{L"DateFrom", 38078.0}, std::pair{L"DateTo", 38442.0}}) {
        VARIANT date;
        V_VT(&date) = VT_DATE;
        V_DATE(&date) = value;
        BSTR parameter = ::SysAllocString(name);
        EXPECT_EQ(report.SetParam(&parameter, &date), S_OK);
        ::SysFreeString(parameter);
    }
    VARIANT selection;
    V_VT(&selection) = VT_BSTR;
    V_BSTR(&selection) = ::SysAllocString(L"('PA1','PB1')");
    BSTR parameter = ::SysAllocString(L"sPropertySelect");
    EXPECT_EQ(report.SetParam(&parameter, &selection), S_OK);
    ::SysFreeString(parameter);
    ::VariantClear(&selection);
}

TEST_F(PrintEvent, DuringTheWaitTheStatementIsBuiltAgainForThePrinterOnTheSameEngine) {
    testing::StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
    // This has to come after the harness is built, or the harness would take the name back and no
    // TestEngine would be created.
    registerComEngine();  // the harness put its recording engine under the name
    auto* report = new ReportObject();
    setParameters(*report);
    printReport(*report);
    // The component keeps its engine after PrintReport returns. A count of one shows that the
    // rebuild did not create a second engine.
    ASSERT_EQ(TestEngine::created().size(), 1u);
    TestEngine& engine = *TestEngine::created().front();
    // The first build records no destination. Everything from "Destination= 2" to the second Show
    // lies between the two event entries, so the second build ran inside the event and began with
    // the destination.
    EXPECT_THAT(engine.calls, ElementsAre("LoadLayout", "Header", "Header", "Show", "PrintToPrinterButton",
                                          "Destination= 2", "LoadLayout", "Header", "Header", "Show",
                                          "PrintToPrinterButton done"));
    EXPECT_TRUE(engine.subscribed());

    // A second statement replaces the engine, and the subscription moves to the new one.
    printReport(*report);
    ASSERT_EQ(TestEngine::created().size(), 1u) << "the first engine was released";
    EXPECT_TRUE(TestEngine::created().front()->subscribed());
    report->Release();
    EXPECT_TRUE(TestEngine::created().empty()) << "releasing the component releases its engine";
}

}  // namespace
}  // namespace brackwell::com
