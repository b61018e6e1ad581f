#pragma once
// The names by which the Windows preview window and its buttons are found: its window
// class, and the command identifiers its buttons send to it (WM_COMMAND), which page keys,
// a click or a test may send alike.

namespace pagewright::preview_window {

inline constexpr const wchar_t* kClassName = L"PagewrightPreview";
inline constexpr int kPreviousPage = 101;
inline constexpr int kNextPage = 102;
inline constexpr int kPrint = 103;
inline constexpr int kClose = 104;

}  // namespace pagewright::preview_window
