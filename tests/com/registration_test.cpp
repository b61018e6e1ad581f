// The two DLLs as a Windows machine sees them: registered with regsvr32, found by their
// programmatic identifiers, their type libraries loaded by identifier, unloadable only
// once their objects are gone. Runs in a prefix of its own: it changes the registry.

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "brackwell_idl.h"
#include "pagewright_idl.h"

namespace {

// What the tests expect of one DLL: the names and identifiers it registers, and the interfaces its
// type library must describe.
struct Server {
    const wchar_t* dll;
    const wchar_t* progId;
    CLSID clsid;
    GUID libid;
    std::vector<IID> interfaces;
};

const std::vector<Server>& servers() {
    static const std::vector<Server> list = {
        {L"brackwell.dll", L"Brackwell.clsReport", CLSID_clsReport, LIBID_Brackwell, {IID__clsReport}},
        {L"pagewright.dll", L"Pagewright.Report", CLSID_PagewrightReport, LIBID_Pagewright,
         {IID_Report, IID_ReportSection, IID_ReportControl, DIID_ReportEvents}},
    };
    return list;
}

// The folder of this program, where the build put the DLLs.
std::wstring binaryFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // The cut leaves no trailing backslash, so C:\build\tests.exe gives C:\build and dllPath puts
    // the separator back.
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring dllPath(const Server& server) { return binaryFolder() + L"\\" + server.dll; }

std::wstring guidText(const GUID& guid) {
    // A GUID in braces takes 38 characters and a terminating null, so 40 is enough.
    wchar_t text[40];
    ::StringFromGUID2(guid, text, 40);
    return text;
}

// A text value under HKEY_CLASSES_ROOT, or "(missing)".
std::wstring classesValue(const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t value[1024];
    DWORD size = sizeof value;
    // The size is in bytes, not characters. RRF_RT_REG_SZ refuses values of other types and makes
    // sure the text ends in a null; a null name reads the key's default value. Any failure becomes
    // the same "(missing)", so the tests can check presence and absence by comparing text.
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"(missing)";
    return value;
}

// Runs regsvr32 silently and answers its exit code.
DWORD regsvr32(const std::wstring& arguments) {
    // With /s no message box appears; one would hold up the endless wait below. The command is a
    // string of its own because CreateProcessW may write into the buffer it is given.
    std::wstring command = L"regsvr32.exe /s " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // If the process cannot start, the Windows error code stands in for the exit code. Callers
    // compare with 0, so this counts as a failure too.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return ::GetLastError();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Starts at 1 so that a failed GetExitCodeProcess is not taken for success.
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

// For comparing paths, whose letter case may differ between the registry and the module name
// though they mean the same file.
std::wstring lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(::towlower(c));
    return text;
}

// A function the DLL exports, by its name.
template <class Function>
Function exported(const wchar_t* dll, const char* name) {
    // GetModuleHandleW finds a DLL that is already loaded; it neither loads it nor adds to its
    // load count. An object of that server must have been created in this process first, otherwise
    // the answer is null.
    HMODULE module = ::GetModuleHandleW(dll);
    // Through void (*)(), the type that converts to any function pointer without a warning.
    return module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name))) : nullptr;
}

class Registration : public ::testing::Test {
protected:
    // COM is set up for each test on its own thread. SUCCEEDED also accepts S_FALSE, the answer
    // when the thread was initialized before.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr))); }
    void TearDown() override { ::CoUninitialize(); }
};

TEST_F(Registration, Regsvr32RegistersBothServersAndUnregistersThem) {
    for (const Server& server : servers()) {
        SCOPED_TRACE(testing::Message() << server.dll);
        // The quotes keep a path with spaces together as one argument.
        const std::wstring path = L"\"" + dllPath(server) + L"\"";
        ASSERT_EQ(regsvr32(path), 0u);

        const std::wstring clsid = guidText(server.clsid);
        // The next checks follow the path COM takes from a name to a server: the programmatic
        // identifier leads to the class identifier, and that leads to the DLL and its threading
        // model. CLSIDFromProgID then takes the first step through COM itself.
        EXPECT_EQ(classesValue(std::wstring(server.progId) + L"\\CLSID"), clsid);
        EXPECT_EQ(lower(classesValue(L"CLSID\\" + clsid + L"\\InprocServer32")), lower(dllPath(server)));
        EXPECT_EQ(classesValue(L"CLSID\\" + clsid + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
        EXPECT_EQ(classesValue(L"CLSID\\" + clsid + L"\\ProgID"), server.progId);
        CLSID found{};
        ASSERT_EQ(::CLSIDFromProgID(server.progId, &found), S_OK);
        EXPECT_TRUE(IsEqualCLSID(found, server.clsid));

        // The type library by its identifier: its attributes carry that identifier, and it
        // describes every interface.
        ITypeLib* library = nullptr;
        // Asks for version 1.0 with the neutral locale, found through the registry and not by file
        // name.
        ASSERT_EQ(::LoadRegTypeLib(server.libid, 1, 0, 0, &library), S_OK);
        TLIBATTR* attributes = nullptr;
        ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
        EXPECT_TRUE(IsEqualGUID(attributes->guid, server.libid)) << "the library's own identifier";
        library->ReleaseTLibAttr(attributes);
        for (const IID& iid : server.interfaces) {
            ITypeInfo* info = nullptr;
            // An EXPECT and not an ASSERT, so that one missing interface does not hide the others.
            // On failure info stays null and there is nothing to release.
            EXPECT_EQ(library->GetTypeInfoOfGuid(iid, &info), S_OK) << testing::PrintToString(guidText(iid));
            if (info) info->Release();
        }
        library->Release();

        // Unregistering must undo all of it: the name, the class and the type library. The last
        // check expects LoadRegTypeLib to fail, so it yields no library that would need a release.
        ASSERT_EQ(regsvr32(L"/u " + path), 0u);
        EXPECT_EQ(classesValue(std::wstring(server.progId) + L"\\CLSID"), L"(missing)");
        EXPECT_EQ(classesValue(L"CLSID\\" + clsid + L"\\InprocServer32"), L"(missing)");
        EXPECT_NE(::LoadRegTypeLib(server.libid, 1, 0, 0, &library), S_OK);
    }
}

// Registered for the test and unregistered after it.
class RegisteredServers : public Registration {
protected:
    // COM is initialized first, then both servers are registered. The brackwell server creates its
    // engine by name, so a test of one may need the other.
    void SetUp() override {
        Registration::SetUp();
        for (const Server& server : servers()) ASSERT_EQ(regsvr32(L"\"" + dllPath(server) + L"\""), 0u);
    }
    // The exit codes are ignored so that trouble with one server does not keep the other
    // registered.
    void TearDown() override {
        for (const Server& server : servers()) regsvr32(L"/u \"" + dllPath(server) + L"\"");
        Registration::TearDown();
    }
};

TEST_F(RegisteredServers, ALiveObjectKeepsItsServerLoaded) {
    for (const Server& server : servers()) {
        SCOPED_TRACE(testing::Message() << server.dll);
        IUnknown* object = nullptr;
        ASSERT_EQ(::CoCreateInstance(server.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&object)),
                  S_OK);
        using CanUnload = HRESULT(STDAPICALLTYPE*)();
        auto canUnloadNow = exported<CanUnload>(server.dll, "DllCanUnloadNow");
        ASSERT_NE(canUnloadNow, nullptr);
        // S_FALSE means that the DLL is still in use. Releasing the last object does not itself
        // unload the DLL, because COM does that later, so the function pointer still works for the
        // second call, which must now answer S_OK.
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        object->Release();
        EXPECT_EQ(canUnloadNow(), S_OK);
    }
}

TEST_F(RegisteredServers, TheEngineTakesOptionsSetInProcessBeforeTheRegistrys) {
    // Makes an engine, reads the destination it starts with and lets it go. The code starts at -1,
    // so a failed creation matches none of the expected values.
    auto destinationOfANewEngine = [] {
        Report* report = nullptr;
        EXPECT_EQ(::CoCreateInstance(CLSID_PagewrightReport, nullptr, CLSCTX_INPROC_SERVER, IID_Report,
                                     reinterpret_cast<void**>(&report)),
                  S_OK);
        LONG code = -1;
        if (report) {
            EXPECT_EQ(report->get_Destination(&code), S_OK);
            report->Release();
        }
        return code;
    };
    HKEY key = nullptr;
    // The key belongs to the current user and outlives the process, so the test deletes it again
    // before its last check.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Pagewright\\Report", 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD json = 7;
    ::RegSetValueExW(key, L"Destination", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&json), sizeof json);
    ::RegCloseKey(key);
    EXPECT_EQ(destinationOfANewEngine(), 7) << "from the registry";

    using SetOptions = HRESULT(STDAPICALLTYPE*)(LONG, LPCWSTR, LPCWSTR);
    using ClearOptions = HRESULT(STDAPICALLTYPE*)();
    // The engine created just above has loaded the DLL into this process; without that, exported
    // would answer null.
    auto setOptions = exported<SetOptions>(L"pagewright.dll", "SetReportOptions");
    auto clearOptions = exported<ClearOptions>(L"pagewright.dll", "ClearReportOptions");
    ASSERT_NE(setOptions, nullptr);
    ASSERT_NE(clearOptions, nullptr);
    // The registry still says 7 at this point. Getting 8 shows that the in-process options win,
    // and getting 7 after the clear shows that they covered the registry value without changing
    // it.
    ASSERT_EQ(setOptions(8, L"C:\\statement.txt", nullptr), S_OK);
    EXPECT_EQ(destinationOfANewEngine(), 8) << "set in process";
    ASSERT_EQ(clearOptions(), S_OK);
    EXPECT_EQ(destinationOfANewEngine(), 7) << "the registry's again";

    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Pagewright");
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Pagewright");
    // With the options cleared and the key deleted, a new engine falls back to its built-in
    // destination.
    EXPECT_EQ(destinationOfANewEngine(), 0) << "without either: the preview";
}

// Sets a registry value of text or a DWORD, creating its key.
void setValue(HKEY root, const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    // An ASSERT in a helper leaves only the helper: the test is marked as failed but runs on. The
    // size is in bytes and, for text, includes the terminating null.
    ASSERT_EQ(::RegSetKeyValueW(root, key, name, type, data, size), ERROR_SUCCESS);
}

TEST_F(RegisteredServers, AnEngineThatCannotStartFailsThePrintWithItsReason) {
    // A data folder of the test's own (the error log goes there) and a destination the
    // engine does not know.
    wchar_t temporary[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temporary);
    const std::wstring data = std::wstring(temporary) + L"brackwell-engine-test";
    ::CreateDirectoryW(data.c_str(), nullptr);
    setValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tollhaven\\Settings", L"apppath", REG_SZ, data.c_str(),
             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    // The registry accepts any number, so the value is refused when an engine is created, which
    // happens inside PrintReport.
    const DWORD unknown = 5;
    setValue(HKEY_CURRENT_USER, L"Software\\Pagewright\\Report", L"Destination", REG_DWORD, &unknown, sizeof unknown);

    _clsReport* report = nullptr;
    ASSERT_EQ(::CoCreateInstance(CLSID_clsReport, nullptr, CLSCTX_INPROC_SERVER, IID__clsReport,
                                 reinterpret_cast<void**>(&report)),
              S_OK);
    BSTR layout = ::SysAllocString(L"owner");
    // Run-time error numbers travel as 0x800A0000 plus the number, and 0x1AD is 429.
    EXPECT_EQ(report->PrintReport(&layout), static_cast<HRESULT>(0x800A01AD));  // 429
    ::SysFreeString(layout);
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it. It answers S_OK only if
    // there was one, so this also checks that the component left a description.
    ASSERT_EQ(::GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr;
    info->GetDescription(&description);
    const std::wstring text = description ? description : L"";
    // Finding the text at position 0, with the search limited to that position, is a test for a
    // prefix. Anything after the reason is left open.
    EXPECT_EQ(text.rfind(L"ActiveX component can't create object: the report engine \"Pagewright.Report\" failed: "
                         L"Destination 5 is not one the engine knows",
                         0),
              0u)
        << testing::PrintToString(text);
    ::SysFreeString(description);
    info->Release();
    report->Release();

    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tollhaven");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Pagewright");
    const std::wstring everything = data + L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(everything.c_str(), &found);
    // RemoveDirectoryW needs an empty folder, so its files go first. The entries "." and ".." turn
    // up as well; DeleteFileW fails on them without effect.
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(search, &found))
        ::DeleteFileW((data + L"\\" + found.cFileName).c_str());
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
    ::RemoveDirectoryW(data.c_str());
}

TEST_F(RegisteredServers, LateBoundCallersReachTheSameMethods) {
    CLSID clsid{};
    ASSERT_EQ(::CLSIDFromProgID(L"Brackwell.clsReport", &clsid), S_OK);
    IDispatch* report = nullptr;
    ASSERT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&report)),
              S_OK);
    // Calls a method as a script would: the name is turned into a number by GetIDsOfNames, then
    // Invoke runs it with positional arguments. The arguments are bitwise copies, so a BSTR in
    // them still belongs to the test.
    auto call = [&](const wchar_t* method, std::vector<VARIANT> arguments, VARIANT* result, EXCEPINFO* exception) {
        LPOLESTR name = const_cast<LPOLESTR>(method);
        DISPID id = 0;
        EXPECT_EQ(report->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        DISPPARAMS parameters{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
        return report->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, result, exception, nullptr);
    };
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception{};
    // No arguments are passed. The result is a BSTR owned by the caller, hence the VariantClear
    // after the check.
    ASSERT_EQ(call(L"NumberFormatWithComma", {}, &result, &exception), S_OK);
    ASSERT_EQ(V_VT(&result), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&result), L"0.00");
    ::VariantClear(&result);

    VARIANT name;
    // This one VARIANT serves three calls, first as the argument of UseParameter and then as the
    // parameter name for SetParam. It is cleared once, at the end.
    V_VT(&name) = VT_BSTR;
    V_BSTR(&name) = ::SysAllocString(L"bOwner");
    ASSERT_EQ(call(L"UseParameter", {name}, &result, &exception), S_OK);
    EXPECT_EQ(V_VT(&result), VT_BOOL);
    // VARIANT_TRUE is -1, so a server that answered 1 would fail here.
    EXPECT_EQ(V_BOOL(&result), VARIANT_TRUE);

    // A failure reaches the late-bound caller with the error's code and text.
    VARIANT date;
    V_VT(&date) = VT_DATE;
    V_DATE(&date) = 38078;
    ASSERT_EQ(call(L"SetParam", {date, name}, nullptr, &exception), S_OK);  // arguments go last to first
    // The same name again, and the store refuses duplicates. Invoke reports just DISP_E_EXCEPTION;
    // the real code and texts are in the EXCEPINFO, whose strings the caller must free.
    ASSERT_EQ(call(L"SetParam", {date, name}, nullptr, &exception), DISP_E_EXCEPTION);
    // 0x1C9 is 457, the run-time error for a key that is already in use.
    EXPECT_EQ(exception.scode, static_cast<SCODE>(0x800A01C9));
    EXPECT_STREQ(exception.bstrSource, L"Brackwell");
    EXPECT_STREQ(exception.bstrDescription, L"This key is already associated with an element of this collection");
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    ::VariantClear(&name);
    report->Release();
}

}  // namespace
