#include "pagewright/windows/engine_windows.h"

#include <algorithm>
#include <vector>

namespace pagewright {

namespace {

// Windows belong to the thread that made them.
thread_local std::vector<HWND> kept;

}  // namespace

HINSTANCE engineModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&engineModule), &module);
    return module;
}

bool registerWindowClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = engineModule();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass) != 0;
}

HFONT controlFont() {
    static const HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return ::CreateFontIndirectW(&metrics.lfMessageFont);
        return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

void keepPainted(HWND window) { kept.push_back(window); }

void stopPainting(HWND window) { kept.erase(std::remove(kept.begin(), kept.end(), window), kept.end()); }

void paintKeptWindows() {
    // A copy: a window may go while it paints.
    const std::vector<HWND> windows = kept;
    for (HWND window : windows) {
        MSG message;
        // A window and its children each paint once; a bound, should one leave its update
        // region unpainted and so ask again at once.
        for (int round = 0; round < 64 && ::IsWindow(window) &&
                            ::PeekMessageW(&message, window, WM_PAINT, WM_PAINT, PM_REMOVE);
             ++round)
            ::DispatchMessageW(&message);
    }
}

}  // namespace pagewright
