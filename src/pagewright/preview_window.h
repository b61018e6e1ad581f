#pragma once
// The names by which the Windows preview window and its parts are found: its window class,
// the command identifiers its buttons and keys send to it (WM_COMMAND), which a click or a
// test may send alike, and the identifiers of its page box, zoom line and status line.

namespace pagewright::preview_window {

inline constexpr const wchar_t* kClassName = L"PagewrightPreview";
inline constexpr int kPreviousPage = 101;
inline constexpr int kNextPage = 102;
inline constexpr int kPrint = 103;
inline constexpr int kClose = 104;
inline constexpr int kFitWidth = 105;
inline constexpr int kWholePage = 106;
inline constexpr int kActualSize = 107;  // 100 %
inline constexpr int kZoomIn = 108;
inline constexpr int kZoomOut = 109;
inline constexpr int kSaveCopy = 110;
inline constexpr int kGoToPage = 111;  // to the page box, as Ctrl+G

inline constexpr int kPageBox = 120;     // the page number to go to; Enter goes there
inline constexpr int kPageCount = 121;   // "of M" beside it
inline constexpr int kZoomLine = 122;    // "Fit width (87 %)", "Whole page (48 %)", "150 %"
inline constexpr int kStatusLine = 123;  // "Page N of M", then what the last request did

}  // namespace pagewright::preview_window
