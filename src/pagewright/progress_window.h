#pragma once
// Windows only. The names by which the progress window and its parts are found (its window
// class and the identifiers of its two lines; its Cancel button is IDCANCEL), and how long
// work goes on before it shows, which a test may shorten.

namespace pagewright::progress_window {

inline constexpr const wchar_t* kClassName = L"PagewrightProgress";
inline constexpr int kTitleLine = 201;
inline constexpr int kProgressLine = 202;
inline constexpr int kDefaultDelayMs = 500;

// Work on this thread shows the window once it has gone on for `milliseconds`.
void setDelay(int milliseconds);

}  // namespace pagewright::progress_window
