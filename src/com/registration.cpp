#include "com/registration.h"

#include <olectl.h>
#include <oleauto.h>

#include <cwchar>

#include "com/com_ptr.h"
#include "com/server_module.h"

namespace brackwell::com {

namespace {

std::wstring guidText(const GUID& guid) {
    // The braced form takes 38 characters plus the null, so 40 suffices.
    wchar_t text[40];
    ::StringFromGUID2(guid, text, 40);
    return text;
}

// Writes one text value (the key's default value for an empty name), creating the key.
HRESULT setText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                       nullptr);
    if (status == ERROR_SUCCESS) {
        // The size is in bytes and includes the null: "Apartment" has 9 characters, giving (9 + 1)
        // * 2 = 20.
        status = ::RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(handle);
    }
    return HRESULT_FROM_WIN32(status);
}

HRESULT deleteTree(const std::wstring& key) {
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    // A key already absent counts as removed, so a partly registered server can still be
    // unregistered.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        ::RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
        return S_OK;
    }
    return HRESULT_FROM_WIN32(status);
}

// The registry view of the server's other bitness: the 32-bit one from a 64-bit process, the
// 64-bit one from a 32-bit process. On 32-bit Windows the flag is ignored and the view is
// the process's own.
constexpr REGSAM kOtherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// Whether a DLL of the other bitness is registered for the class. Class keys are per view;
// the programmatic identifier and the type library's key are shared by both views.
bool otherBitnessRegistered(const std::wstring& classKey) {
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, (classKey + L"\\InprocServer32").c_str(), 0, KEY_QUERY_VALUE | kOtherView,
                        &handle) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(handle);
    return true;
}

std::wstring hexText(unsigned long number) {
    wchar_t text[16];
    ::swprintf(text, 16, L"%lx", number);
    return text;
}

// Removes this bitness's registration of the type library while the other's stays: the
// library's file under this system kind (win32 or win64) and its interfaces' keys in this
// process's view. UnRegisterTypeLib would also take what the other bitness relies on.
HRESULT unregisterOwnTypeLib(ITypeLib* library, const TLIBATTR& attributes) {
    const std::wstring kind = attributes.syskind == SYS_WIN64 ? L"win64" : L"win32";
    HRESULT hr = deleteTree(L"TypeLib\\" + guidText(attributes.guid) + L"\\" + hexText(attributes.wMajorVerNum) + L"." +
                            hexText(attributes.wMinorVerNum) + L"\\" + hexText(attributes.lcid) + L"\\" + kind);
    for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
        TYPEKIND type{};
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfoType(index, &type)) || (type != TKIND_INTERFACE && type != TKIND_DISPATCH) ||
            FAILED(library->GetTypeInfo(index, info.put())))
            continue;
        TYPEATTR* typeAttributes = nullptr;
        if (FAILED(info->GetTypeAttr(&typeAttributes))) continue;
        const HRESULT step = deleteTree(L"Interface\\" + guidText(typeAttributes->guid));
        info->ReleaseTypeAttr(typeAttributes);
        if (FAILED(step) && SUCCEEDED(hr)) hr = step;
    }
    return hr;
}

}  // namespace

HRESULT registerServer(const ServerClass& server) {
    const std::wstring clsid = guidText(server.clsid);
    const std::wstring classKey = L"CLSID\\" + clsid;
    const std::wstring progId = server.progId;
    const std::wstring path = ServerModule::path();
    HRESULT hr = S_OK;
    // The list is built before the loop runs, so every write is attempted; the loop only looks for
    // the first failure.
    for (HRESULT step : {setText(classKey, nullptr, server.description),
                         setText(classKey + L"\\InprocServer32", nullptr, path),
                         setText(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"),
                         setText(classKey + L"\\ProgID", nullptr, progId),
                         setText(classKey + L"\\TypeLib", nullptr, guidText(server.libid)),
                         setText(progId, nullptr, server.description),
                         setText(progId + L"\\CLSID", nullptr, clsid)}) {
        if (FAILED(step) && SUCCEEDED(hr)) hr = step;
    }
    if (FAILED(hr)) return SELFREG_E_CLASS;

    ComPtr<ITypeLib> library;
    // REGKIND_NONE only loads; the registering is the explicit call below.
    if (FAILED(::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put()))) return SELFREG_E_TYPELIB;
    // The folder is passed as the library's help directory: "C:\Apps\a.dll" gives "C:\Apps".
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    if (FAILED(::RegisterTypeLib(library.get(), const_cast<LPOLESTR>(path.c_str()),
                                 const_cast<LPOLESTR>(folder.c_str()))))
        return SELFREG_E_TYPELIB;
    return S_OK;
}

HRESULT unregisterServer(const ServerClass& server) {
    const std::wstring classKey = L"CLSID\\" + guidText(server.clsid);
    HRESULT hr = deleteTree(classKey);
    // With the other bitness still registered, what both share stays for it.
    const bool shared = otherBitnessRegistered(classKey);
    if (!shared) {
        if (HRESULT step = deleteTree(server.progId); FAILED(step) && SUCCEEDED(hr)) hr = step;
    }
    if (FAILED(hr)) return SELFREG_E_CLASS;
    // The library's version and locale as registering wrote them.
    ComPtr<ITypeLib> library;
    if (FAILED(::LoadTypeLibEx(ServerModule::path().c_str(), REGKIND_NONE, library.put()))) return SELFREG_E_TYPELIB;
    TLIBATTR* attributes = nullptr;
    if (FAILED(library->GetLibAttr(&attributes))) return SELFREG_E_TYPELIB;
    const HRESULT removed = shared ? unregisterOwnTypeLib(library.get(), *attributes)
                                   : ::UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum,
                                                         attributes->wMinorVerNum, attributes->lcid, attributes->syskind);
    library->ReleaseTLibAttr(attributes);
    return SUCCEEDED(removed) || removed == TYPE_E_REGISTRYACCESS ? S_OK : SELFREG_E_TYPELIB;
}

}  // namespace brackwell::com
