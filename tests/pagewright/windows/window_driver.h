#pragma once
// Driving the engine's windows as a user would, from the test: finding them, reading their
// lines, pressing their buttons and keys, and answering the system's dialogs from a thread
// of the test's own while the thread that shows them waits in them.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/event_loop.h"
#include "platform/windows/wide_text.h"

namespace pagewright::testing {

// A search among a thread's windows for one of a class.
struct WindowSearch {
    const wchar_t* className;
    HWND found;
};

// Called for each window of the thread: keeps the first of the class and stops there.
inline BOOL CALLBACK keepWindowOfClass(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (std::wstring(name) != search->className) return TRUE;
    search->found = window;
    return FALSE;
}

// The window of that class made by this thread; other test programs may have theirs open.
inline HWND threadWindow(const wchar_t* className) {
    WindowSearch search{className, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), keepWindowOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::string textOf(HWND window) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return brackwell::platform::fromWide(text);
}

inline std::string textOf(HWND window, int id) { return textOf(::GetDlgItem(window, id)); }

// A press of a button, or a key bound to the command: as the window receives it.
inline void postCommand(HWND window, int command) {
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
}

// Handles this thread's messages for a while, as the component's wait does.
inline void handleMessages(std::chrono::milliseconds time = std::chrono::milliseconds(200)) {
    brackwell::platform::EventLoop::current().runUntil(std::chrono::steady_clock::now() + time);
}

// Holds Ctrl down, as far as this thread's key state tells, while it lives.
class ControlKeyDown {
public:
    ControlKeyDown() { set(0x80); }
    ~ControlKeyDown() { set(0); }
    ControlKeyDown(const ControlKeyDown&) = delete;
    ControlKeyDown& operator=(const ControlKeyDown&) = delete;

private:
    static void set(BYTE state) {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = keys[VK_LCONTROL] = state;
        ::SetKeyboardState(keys);
    }
};

// A key pressed in `window` (and its character, for keys that have one).
inline void pressKey(HWND window, WPARAM key) {
    ::SendMessageW(window, WM_KEYDOWN, key, 1);
    ::SendMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// A dialog of this process titled `title`, once it is shown; nullptr after `timeout`.
inline HWND waitForDialog(const wchar_t* title, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;) {
        HWND dialog = ::FindWindowW(L"#32770", title);
        if (dialog != nullptr && ::IsWindowVisible(dialog)) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(dialog, &process);
            if (process == ::GetCurrentProcessId()) return dialog;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// Answers, on a thread of its own, the dialog titled `title` that the test's thread is about
// to show, with `answer`; joined when it goes.
class DialogAnswer {
public:
    DialogAnswer(const wchar_t* title, std::function<void(HWND dialog)> answer)
        : thread_([title, answer = std::move(answer), this] {
              HWND dialog = waitForDialog(title);
              found_ = dialog != nullptr;
              if (dialog != nullptr) answer(dialog);
          }) {}
    ~DialogAnswer() {
        if (thread_.joinable()) thread_.join();
    }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

    // Once it is done: whether the dialog was shown.
    bool found() {
        if (thread_.joinable()) thread_.join();
        return found_;
    }

private:
    bool found_ = false;
    std::thread thread_;
};

}  // namespace pagewright::testing
