// A host as the property-management application is one: it creates clsReport through COM
// and drives it through the _clsReport vtable. Its arguments are the parameters to set,
// NAME=VALUE: DateFrom and DateTo take OLE day numbers (passed as dates), bTax True or
// False (a Boolean), anything else is text. It prints what each call answered and exits 1
// when PrintReport failed. A user of its own answers the component's message boxes with OK
// and says what they said; with the word "press" among the arguments, the user also presses
// Print on the shown preview, answers the print dialog with OK, says what the preview's
// status line then told, and presses Close; "press-cancel" answers the print dialog with
// Cancel instead, and "press-2-copies" asks for two copies in it. With "whole-page" the
// user shows the whole page in the preview and leaves it open (the README's screenshot).
//
//   host.exe DateFrom=38139 DateTo=38503 sFrom="1 June 2004" ... sPropertySelect="('P1')" [press]

#include <windows.h>
#include <dlgs.h>
#include <oleauto.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

#include "brackwell_idl.h"
#include "pagewright/preview_window.h"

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

std::wstring statusLine(HWND preview) {
    wchar_t text[512] = {};
    ::GetDlgItemTextW(preview, pagewright::preview_window::kStatusLine, text, 512);
    return text;
}

// What the user does with the preview: print, answering the print dialog with OK (for two
// copies) or Cancel, or show the whole page.
enum class PreviewAction { None, Print, PrintCancelled, PrintTwoCopies, WholePage };

// Waits up to two minutes for `done` to hold, looking every tenth of a second.
template <typename Condition>
bool waitFor(Condition done) {
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

// Answers a message box of the component, if one is shown, with OK, and says what it said.
// (A message box is the dialog with the static text 0xFFFF; the print dialog is none.)
void answerMessageBox() {
    HWND box = nullptr;
    while ((box = ::FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
        if (::GetDlgItem(box, 0xFFFF) != nullptr) break;
    }
    if (box == nullptr) return;
    wchar_t title[256] = {};
    wchar_t text[1024] = {};
    ::GetWindowTextW(box, title, 256);
    ::GetDlgItemTextW(box, 0xFFFF, text, 1024);
    std::wprintf(L"Message box: %ls: %ls\n", title, text);
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    for (int wait = 0; wait < 100 && ::IsWindow(box); ++wait) ::Sleep(20);
}

// Answers the print dialog once it shows, as `answer` says.
void answerPrintDialog(PreviewAction answer) {
    HWND dialog = nullptr;
    waitFor([&] { return (dialog = ::FindWindowW(L"#32770", L"Print")) != nullptr && ::IsWindowVisible(dialog); });
    if (dialog == nullptr) {
        std::wprintf(L"No print dialog\n");
        return;
    }
    wchar_t printer[256] = {};
    ::GetDlgItemTextW(dialog, cmb4, printer, 256);
    std::wprintf(L"Print dialog: %ls\n", printer);
    if (answer == PreviewAction::PrintTwoCopies) ::SetDlgItemInt(dialog, edt3, 2, FALSE);
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer == PreviewAction::PrintCancelled ? IDCANCEL : IDOK, BN_CLICKED), 0);
}

// Presses Print on the shown preview, answers the print dialog, then, once the status line
// says how printing went, presses Close; each press a posted command, as a click on the
// button sends.
void pressPrintThenClose(HWND preview, PreviewAction answer) {
    namespace ids = pagewright::preview_window;
    // The window may be found before its first page is drawn and its status line set.
    std::wstring shown;
    waitFor([&] { return (shown = statusLine(preview)).rfind(L"Page ", 0) == 0; });
    std::wprintf(L"Preview shown: %ls\n", shown.c_str());
    wchar_t title[256] = {};
    ::GetWindowTextW(preview, title, 256);
    std::wprintf(L"Preview title: %ls\n", title);
    ::PostMessageW(preview, WM_COMMAND, MAKEWPARAM(ids::kPrint, BN_CLICKED), 0);
    answerPrintDialog(answer);
    // The status line reads "Page N of M", then the outcome of printing after four blanks.
    std::wstring outcome;
    waitFor([&] {
        outcome = statusLine(preview);
        return outcome.find(L"    ") != std::wstring::npos && outcome.find(L"Printing...") == std::wstring::npos;
    });
    std::wprintf(L"Preview after Print: %ls\n", outcome.c_str());
    ::PostMessageW(preview, WM_COMMAND, MAKEWPARAM(ids::kClose, BN_CLICKED), 0);
}

// The user, on a thread of their own while the host's thread makes its calls, until `done`:
// answers each message box with OK, and, when asked to, prints from the preview once it is
// shown.
void attend(PreviewAction action, const std::atomic<bool>& done) {
    using namespace std::chrono_literals;
    while (!done) {
        answerMessageBox();
        if (action != PreviewAction::None) {
            if (HWND preview = ::FindWindowW(pagewright::preview_window::kClassName, nullptr)) {
                if (action == PreviewAction::WholePage) {
                    ::PostMessageW(preview, WM_COMMAND,
                                   MAKEWPARAM(pagewright::preview_window::kWholePage, BN_CLICKED), 0);
                } else {
                    pressPrintThenClose(preview, action);
                }
                action = PreviewAction::None;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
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
    PreviewAction action = PreviewAction::None;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"press") action = PreviewAction::Print;
        if (argument == L"press-cancel") action = PreviewAction::PrintCancelled;
        if (argument == L"press-2-copies") action = PreviewAction::PrintTwoCopies;
        if (argument == L"whole-page") action = PreviewAction::WholePage;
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

    std::atomic<bool> done{false};
    std::thread user(attend, action, std::cref(done));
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
    done = true;
    user.join();

    report->Release();  // the engine writes its file as it goes
    ::CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
