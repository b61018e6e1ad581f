// A host as the property-management application is one: it creates clsReport through COM
// and drives it through the _clsReport vtable. Its arguments are the parameters to set,
// NAME=VALUE: DateFrom and DateTo take OLE day numbers (passed as dates), bTax True or
// False (a Boolean), anything else is text. It prints what each call answered and exits 1
// when PrintReport failed.
//
//   host.exe DateFrom=38139 DateTo=38503 sFrom="1 June 2004" ... sPropertySelect="('P1')"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "brackwell_idl.h"

namespace {

// What a failed call left: its HRESULT and the error object's source and description.
void printFailure(const char* call, HRESULT hr) {
    std::wstring source;
    std::wstring description;
    IErrorInfo* info = nullptr;
    if (::GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetSource(&text)) && text) source = text;
        ::SysFreeString(text);
        text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text)) && text) description = text;
        ::SysFreeString(text);
        info->Release();
    }
    std::wprintf(L"%hs failed: 0x%08lX %ls: %ls\n", call, static_cast<unsigned long>(hr), source.c_str(),
                 description.c_str());
}

VARIANT parameterValue(const std::wstring& name, const std::wstring& text) {
    VARIANT value;
    ::VariantInit(&value);
    if (name == L"DateFrom" || name == L"DateTo") {
        V_VT(&value) = VT_DATE;
        V_DATE(&value) = std::wcstod(text.c_str(), nullptr);
    } else if (name == L"bTax") {
        V_VT(&value) = VT_BOOL;
        V_BOOL(&value) = text == L"True" ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = ::SysAllocString(text.c_str());
    }
    return value;
}

void yearServices(_clsReport* report, DATE dateTo) {
    DATE current = dateTo;
    DATE start = 0;
    HRESULT hr = report->YearStartDate(&current, &start);
    if (SUCCEEDED(hr)) std::wprintf(L"YearStartDate: %.0f\n", start); else printFailure("YearStartDate", hr);

    double opening = 10000;
    double depreciation = 0;
    BSTR method = ::SysAllocString(L"DV");
    hr = report->YearDepn(dateTo - 800, &opening, 2005, 10.0f, method, &depreciation);
    ::SysFreeString(method);
    if (SUCCEEDED(hr)) std::wprintf(L"YearDepn: %.2f %.2f\n", opening, depreciation); else printFailure("YearDepn", hr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (FAILED(::CoInitialize(nullptr))) return 2;
    CLSID clsid;
    _clsReport* report = nullptr;
    HRESULT hr = ::CLSIDFromProgID(L"Brackwell.clsReport", &clsid);
    if (SUCCEEDED(hr))
        hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__clsReport, reinterpret_cast<void**>(&report));
    if (FAILED(hr)) {
        std::wprintf(L"Brackwell.clsReport could not be created: 0x%08lX\n", static_cast<unsigned long>(hr));
        return 2;
    }

    DATE dateTo = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        const std::size_t equals = argument.find(L'=');
        if (equals == std::wstring::npos) continue;
        const std::wstring name = argument.substr(0, equals);
        VARIANT value = parameterValue(name, argument.substr(equals + 1));
        if (name == L"DateTo") dateTo = V_DATE(&value);
        BSTR parameter = ::SysAllocString(name.c_str());
        hr = report->SetParam(&parameter, &value);
        ::SysFreeString(parameter);
        ::VariantClear(&value);
        if (FAILED(hr)) printFailure("SetParam", hr);
    }

    for (const wchar_t* name : {L"bOwner", L"bowner", L"DateFrom"}) {
        BSTR parameter = ::SysAllocString(name);
        VARIANT_BOOL used = VARIANT_FALSE;
        hr = report->UseParameter(&parameter, &used);
        ::SysFreeString(parameter);
        std::wprintf(L"UseParameter(%ls): %ls\n", name, SUCCEEDED(hr) ? (used ? L"True" : L"False") : L"failed");
    }
    BSTR text = nullptr;
    if (SUCCEEDED(report->NumberFormatWithComma(&text))) std::wprintf(L"NumberFormatWithComma: %ls\n", text);
    ::SysFreeString(text);
    text = nullptr;
    if (SUCCEEDED(report->ReportLogoFilename(&text))) std::wprintf(L"ReportLogoFilename: %ls\n", text);
    ::SysFreeString(text);
    yearServices(report, dateTo);

    BSTR layout = ::SysAllocString(L"owner");
    hr = report->PrintReport(&layout);
    ::SysFreeString(layout);
    if (SUCCEEDED(hr)) std::wprintf(L"PrintReport: done\n"); else printFailure("PrintReport", hr);
    // The options row is open now: the services answer from the database's year-end month.
    yearServices(report, dateTo);

    report->Release();  // the engine writes its file as it goes
    ::CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
