#include <windows.h>

#include <string>
#include <vector>

#include "pagewright/progress.h"
#include "pagewright/progress_window.h"
#include "pagewright/windows/engine_windows.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/window_station.h"

namespace pagewright {

namespace ids = progress_window;

namespace {

constexpr ULONGLONG kPumpIntervalMs = 50;  // how often a report of progress handles messages
constexpr int kWidth = 400;
constexpr int kHeight = 150;

thread_local int delayMs = ids::kDefaultDelayMs;

}  // namespace

void progress_window::setDelay(int milliseconds) { delayMs = milliseconds; }

// The window, made once the work has gone on long enough, and what it says.
class Progress::Window {
public:
    Window() = default;
    ~Window() { close(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void begin(const std::string& title) {
        active_ = true;
        cancelled_ = false;
        started_ = ::GetTickCount64();
        nextPump_ = 0;
        retitle(title);
        if (window_ != nullptr) {
            ::EnableWindow(button_, TRUE);
            show(L"");
        }
    }

    void retitle(const std::string& title) {
        title_ = brackwell::platform::toWide(title);
        if (window_ != nullptr) ::SetWindowTextW(titleLine_, title_.c_str());
    }

    bool building(int pages) {
        if (active_ && due()) {
            show(pages == 1 ? L"1 page so far" : std::to_wstring(pages) + L" pages so far");
        }
        return !cancelled_;
    }

    bool writing(int page, int pages) {
        if (!active_) {
            active_ = true;
            started_ = ::GetTickCount64();
            nextPump_ = 0;
        }
        // Each page is a step worth showing once the window is up.
        if (due() || window_ != nullptr) {
            show(L"writing page " + std::to_wstring(page) + L" of " + std::to_wstring(pages));
        }
        return !cancelled_;
    }

    void end() {
        active_ = false;
        close();
    }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
                self->cancel();
                return 0;
            }
            if (message == WM_DESTROY) self->window_ = nullptr;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // Whether it is time to handle the window's messages (and to open it, once the delay
    // has passed); asking costs a tick count, so that every engine call may ask.
    bool due() {
        const ULONGLONG now = ::GetTickCount64();
        if (now < nextPump_) return false;
        nextPump_ = now + kPumpIntervalMs;
        if (window_ == nullptr && now - started_ >= static_cast<ULONGLONG>(delayMs)) open();
        return window_ != nullptr;
    }

    void show(const std::wstring& text) {
        if (window_ == nullptr) return;
        if (!cancelled_ && text != shown_) {
            shown_ = text;
            ::SetWindowTextW(progressLine_, text.c_str());
        }
        pump();
    }

    // This window's messages alone, and the painting of the engine's other windows; every
    // other message stays queued for the host's own loop.
    void pump() {
        MSG message;
        while (window_ != nullptr && ::PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
            if (!::IsDialogMessageW(window_, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        paintKeptWindows();
    }

    void cancel() {
        if (cancelled_) return;
        cancelled_ = true;
        ::EnableWindow(button_, FALSE);
        ::SetWindowTextW(progressLine_, L"Cancelling...");
    }

    void open() {
        if (refused_ || !brackwell::platform::interactiveWindowStation()) {
            refused_ = true;
            return;
        }
        static const bool registered = registerWindowClass(ids::kClassName, procedure);
        (void)registered;
        // Centred on the window the user was working in, else on the screen.
        HWND owner = ::GetActiveWindow();
        RECT around{};
        if (owner == nullptr || !::GetWindowRect(owner, &around))
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
        const int x = (around.left + around.right - kWidth) / 2;
        const int y = (around.top + around.bottom - kHeight) / 2;
        window_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME, ids::kClassName, L"Pagewright",
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kWidth, kHeight, owner, nullptr,
                                    engineModule(), this);
        if (window_ == nullptr) {
            refused_ = true;
            return;
        }
        RECT client{};
        ::GetClientRect(window_, &client);
        const int width = client.right - 32;
        titleLine_ = child(L"STATIC", title_.c_str(), SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, 16, 14, width, 20, ids::kTitleLine);
        progressLine_ = child(L"STATIC", L"", SS_LEFTNOWORDWRAP, 16, 40, width, 20, ids::kProgressLine);
        button_ = child(L"BUTTON", L"Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, client.right - 16 - 90,
                        client.bottom - 14 - 26, 90, 26, IDCANCEL);
        disableOtherWindows();
        ::ShowWindow(window_, SW_SHOWNORMAL);
        ::SetFocus(button_);
        ::UpdateWindow(window_);
    }

    HWND child(const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int width, int height, int id) {
        HWND made = ::CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, window_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), engineModule(), nullptr);
        ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont()), FALSE);
        return made;
    }

    // The thread's other windows (the host's, the preview) take no input while the work
    // goes on, as under a modal dialog.
    void disableOtherWindows() { ::EnumThreadWindows(::GetCurrentThreadId(), disableOther, reinterpret_cast<LPARAM>(this)); }

    // Called for each window of the thread.
    static BOOL CALLBACK disableOther(HWND window, LPARAM self) {
        auto* progress = reinterpret_cast<Window*>(self);
        if (window != progress->window_ && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
            ::EnableWindow(window, FALSE);
            progress->disabled_.push_back(window);
        }
        return TRUE;
    }

    void close() {
        // Enabled again first, so that the window the user worked in becomes active again.
        for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it) {
            if (::IsWindow(*it)) ::EnableWindow(*it, TRUE);
        }
        disabled_.clear();
        if (window_ != nullptr) {
            HWND window = window_;
            window_ = nullptr;
            ::DestroyWindow(window);
        }
        shown_.clear();
    }

    std::wstring title_;
    std::wstring shown_;
    HWND window_ = nullptr;
    HWND titleLine_ = nullptr;
    HWND progressLine_ = nullptr;
    HWND button_ = nullptr;
    std::vector<HWND> disabled_;
    ULONGLONG started_ = 0;
    ULONGLONG nextPump_ = 0;
    bool active_ = false;
    bool cancelled_ = false;
    bool refused_ = false;  // no window can be shown in this process
};

Progress::Progress() : window_(std::make_unique<Window>()) {}

Progress::~Progress() = default;

void Progress::begin(const std::string& title) { window_->begin(title); }

void Progress::retitle(const std::string& title) { window_->retitle(title); }

bool Progress::building(int pages) { return window_->building(pages); }

bool Progress::writing(int page, int pages) { return window_->writing(page, pages); }

void Progress::end() { window_->end(); }

}  // namespace pagewright
