/*
 * Asks the user through the Windows common dialogs what to print and where to save a copy, and
 * turns the answers into PrintChoice and SaveChoice values. A print question goes to this thread's
 * replacement function when one is set. Otherwise the proposed printer travels to the system
 * dialog in a global memory block, and the chosen one is read back from such a block. Cancelling
 * gives nullopt; a print dialog that fails, or an extended save name that already exists, raises
 * an error.
 */
#include "pagewright/windows/dialogs.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>

#include "core/error.h"
#include "pagewright/engine.h"
#include "pagewright/errors.h"
#include "platform/windows/wide_text.h"

namespace pagewright {

namespace {

constexpr std::int32_t kPrinterError = 482;

thread_local PrintDialog printDialog;

// Memory the dialogs hand back, freed when it goes.
class GlobalMemory {
public:
    // Refers to the caller's handle rather than copying it, so what gets freed is whatever the
    // field holds at the end, including a block the dialog allocated or swapped in later.
    explicit GlobalMemory(HGLOBAL& handle) : handle_(handle) {}
    ~GlobalMemory() {
        if (handle_ != nullptr) ::GlobalFree(handle_);
        handle_ = nullptr;
    }
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;

private:
    HGLOBAL& handle_;
};

// A DEVNAMES naming the printer, by which the dialog proposes it.
HGLOBAL devNamesFor(const std::wstring& printer) {
    // DEVNAMES offsets count characters, not bytes: its 8-byte header fills 4 wide characters, so
    // the name starts at 5.
    const std::size_t offset = sizeof(DEVNAMES) / sizeof(wchar_t) + 1;
    // GHND zeroes the block, which supplies the terminator after the name. For a three-letter
    // printer the name takes 5 to 7, and the driver and output offsets both point at the null at
    // 8.
    HGLOBAL memory = ::GlobalAlloc(GHND, (offset + printer.size() + 2) * sizeof(wchar_t));
    if (memory == nullptr) return nullptr;
    auto* names = static_cast<DEVNAMES*>(::GlobalLock(memory));
    auto* text = reinterpret_cast<wchar_t*>(names);
    names->wDeviceOffset = static_cast<WORD>(offset);
    names->wDriverOffset = static_cast<WORD>(offset + printer.size());  // an empty text
    names->wOutputOffset = static_cast<WORD>(offset + printer.size());
    std::copy(printer.begin(), printer.end(), text + offset);
    ::GlobalUnlock(memory);
    return memory;
}

std::wstring deviceOf(HGLOBAL devNames) {
    if (devNames == nullptr) return {};
    const auto* names = static_cast<const DEVNAMES*>(::GlobalLock(devNames));
    // Copied before the unlock, as the pointer holds only while the block is locked.
    std::wstring device = reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset;
    ::GlobalUnlock(devNames);
    return device;
}

[[noreturn]] void raiseDialogError(DWORD error) {
    std::string reason;
    switch (error) {
        case PDERR_NODEFAULTPRN:
        case PDERR_NODEVICES: reason = "the system has no printer; add one in the system's printer settings"; break;
        case PDERR_PRINTERNOTFOUND: reason = "the printer was not found"; break;
        default: reason = "the print dialog could not be shown (error " + std::to_string(error) + ")"; break;
    }
    throw brackwell::Error(kPrinterError, kErrorSource, "Printer error: " + reason);
}

struct FileType {
    const wchar_t* label;
    const wchar_t* extension;  // with its dot
    std::int32_t kind;
};

// The order is that of the dialog's type list: nFilterIndex counts from 1 into it, and the first
// entry gives the proposed extension.
constexpr std::array<FileType, 4> kFileTypes{{
    {L"PDF document (*.pdf)", L".pdf", brackwell::destination::kPdfFile},
    {L"PNG pictures, one per page (*.png)", L".png", destination::kPngFiles},
    {L"Text (*.txt)", L".txt", brackwell::destination::kTextFile},
    {L"JSON (*.json)", L".json", brackwell::destination::kJsonFile},
}};

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The title as a file name: what Windows does not allow in one becomes "_".
std::wstring safeName(const std::string& name) {
    std::wstring safe = brackwell::platform::toWide(name);
    for (wchar_t& c : safe) {
        if (c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) c = L'_';
    }
    while (!safe.empty() && (safe.back() == L'.' || safe.back() == L' ')) safe.pop_back();
    // A title of only dots and spaces is empty by now and becomes "report"; "a/b?" becomes "a_b_".
    return safe.empty() ? std::wstring(L"report") : safe;
}

}  // namespace

PrintDialog setPrintDialog(PrintDialog dialog) {
    PrintDialog previous = std::move(printDialog);
    printDialog = std::move(dialog);
    return previous;
}

std::optional<PrintChoice> askToPrint(HWND owner, const PrintChoice& proposed, int pages) {
    if (printDialog) {
        // Called through a copy, so the function stays alive even if it calls setPrintDialog while
        // it runs.
        PrintDialog dialog = printDialog;
        return dialog(owner, proposed, pages);
    }
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // Copies are drawn by the engine, one whole copy after another.
    dialog.Flags = PD_NOSELECTION | PD_HIDEPRINTTOFILE;
    dialog.nCopies = static_cast<WORD>(std::clamp(proposed.copies, 1, 9999));
    dialog.nMinPage = 1;
    // The field is 16 bits wide: 70000 pages are offered as 65535 instead of wrapping round.
    dialog.nMaxPage = static_cast<WORD>(std::clamp(pages, 1, 0xFFFF));
    dialog.nFromPage = 1;
    dialog.nToPage = dialog.nMaxPage;
    // Both owners are set up before the dialog runs, so its blocks are freed on cancel and on a
    // raised error too.
    const GlobalMemory devModeOwner(dialog.hDevMode);
    const GlobalMemory devNamesOwner(dialog.hDevNames);
    if (!proposed.printer.empty()) dialog.hDevNames = devNamesFor(brackwell::platform::toWide(proposed.printer));
    BOOL answered = ::PrintDlgW(&dialog);
    DWORD error = answered ? 0 : ::CommDlgExtendedError();
    if (!answered && error == PDERR_PRINTERNOTFOUND && dialog.hDevNames != nullptr) {
        // The printer proposed is not the system's (any longer): propose its default.
        ::GlobalFree(dialog.hDevNames);
        // Null makes the dialog choose the default printer, and keeps devNamesOwner from freeing
        // the same block again.
        dialog.hDevNames = nullptr;
        answered = ::PrintDlgW(&dialog);
        error = answered ? 0 : ::CommDlgExtendedError();
    }
    if (!answered) {
        // No error code means the user cancelled.
        if (error == 0) return std::nullopt;
        raiseDialogError(error);
    }
    PrintChoice choice;
    choice.printer = brackwell::platform::fromWide(deviceOf(dialog.hDevNames));
    choice.copies = std::max<int>(1, dialog.nCopies);
    // Without this flag the user did not choose a page range, and choice keeps its default pages.
    if (dialog.Flags & PD_PAGENUMS) {
        choice.firstPage = dialog.nFromPage;
        choice.lastPage = dialog.nToPage;
    }
    return choice;
}

std::optional<SaveChoice> askToSave(HWND owner, const std::string& name) {
    // The filter is a run of null-ended pairs, label then pattern, such as "Text (*.txt)" and
    // "*.txt"; the string's own terminator adds the second null that closes the list.
    std::wstring filter;
    for (const FileType& type : kFileTypes) {
        filter += type.label;
        filter += L'\0';
        filter += L'*';
        filter += type.extension;
        filter += L'\0';
    }
    std::wstring file = safeName(name) + kFileTypes[0].extension;
    // The dialog writes the chosen path over the proposed name, so the buffer is far larger than
    // that name needs.
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = kSaveDialogTitle;
    // The dialog adds the chosen type's extension to a name typed without one.
    dialog.lpstrDefExt = L"pdf";
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_HIDEREADONLY;
    if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
    // Read as a C string to drop the unused nulls behind the path.
    std::wstring path = file.c_str();
    const std::wstring extension = lowered(std::filesystem::path(path).extension().wstring());
    const std::size_t typeIndex = std::clamp<std::size_t>(dialog.nFilterIndex, 1, kFileTypes.size()) - 1;
    for (const FileType& type : kFileTypes) {
        // A known extension in the name wins over the type selected: "copy.PNG" saved as PDF gives
        // PNG pages, with the name kept as typed. An unknown one is kept and extended, so
        // "report.v2" saved as text becomes "report.v2.txt".
        if (extension == type.extension) return SaveChoice{type.kind, brackwell::platform::fromWide(path)};
    }
    // The dialog asked before replacing the name as it was typed, not this one.
    path += kFileTypes[typeIndex].extension;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        throw brackwell::Error(errors::kOutput, kErrorSource,
                               "\"" + brackwell::platform::fromWide(path) +
                                   "\" already exists and was left as it is; choose another name, or type the name "
                                   "with its extension to replace it");
    }
    return SaveChoice{kFileTypes[typeIndex].kind, brackwell::platform::fromWide(path)};
}

}  // namespace pagewright
