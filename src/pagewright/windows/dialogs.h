#pragma once
// The system's dialogs the preview asks the user with: the print dialog (printer, copies,
// pages) and the save dialog of Save a copy (file and type). A test may answer the print
// dialog itself, since a machine without printers cannot show it.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pagewright/printing.h"

namespace pagewright {

// Asks what to print of a report of `pages` pages, proposing `proposed` (its printer, else
// the system's default); nullopt when the user cancelled. Raises brackwell::Error when the
// dialog cannot be shown, e.g. when the system has no printer.
std::optional<PrintChoice> askToPrint(HWND owner, const PrintChoice& proposed, int pages);

// What answers askToPrint in place of the system's dialog on this thread; an empty one
// restores the dialog. Returns the one it replaces.
using PrintDialog = std::function<std::optional<PrintChoice>(HWND owner, const PrintChoice& proposed, int pages)>;
PrintDialog setPrintDialog(PrintDialog dialog);

// A file to save a copy as: the destination kind (6 PDF, 7 JSON, 8 text, 9 PNG pages) and
// the path.
struct SaveChoice {
    std::int32_t kind = 0;
    std::string path;
};

// The title of the save dialog, by which a test finds it.
inline constexpr const wchar_t* kSaveDialogTitle = L"Save a copy";

// Asks where to save a copy, proposing `name` (made safe for a file name) as a PDF. The type
// chosen decides the kind, unless the name typed ends in the extension of another of them;
// a name without one gets the type's (and a file of that name is left alone: raises
// brackwell::Error). nullopt when the user cancelled.
std::optional<SaveChoice> askToSave(HWND owner, const std::string& name);

}  // namespace pagewright
