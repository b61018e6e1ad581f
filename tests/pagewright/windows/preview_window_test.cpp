// The preview window on Windows, driven as a user would through its buttons' commands,
// while the test waits the way the component does: Finished asked, then the thread's
// messages handled a second at a time.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pagewright/engine.h"
#include "pagewright/preview_window.h"
#include "platform/event_loop.h"
#include "platform/windows/wide_text.h"
#include "pagewright/sample_layout.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using namespace std::chrono_literals;
namespace ids = preview_window;

// Called for each window of the thread: keeps the first preview window and stops there.
BOOL CALLBACK keepPreviewWindow(HWND window, LPARAM found) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (std::wstring(name) != ids::kClassName) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The preview window of this thread; other test programs may have theirs open meanwhile.
HWND previewWindow() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), keepPreviewWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string statusLine(HWND window) {
    HWND status = ::FindWindowExW(window, nullptr, L"STATIC", nullptr);
    wchar_t text[512] = {};
    ::GetWindowTextW(status, text, 512);
    return brackwell::platform::fromWide(text);
}

void send(HWND window, int command) { ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0); }

// Waits as the component does, for at most `polls` seconds; false when it never finished.
bool waitUntilFinished(Engine& engine, int polls = 15) {
    for (int poll = 0; poll < polls; ++poll) {
        if (engine.Finished()) return true;
        brackwell::platform::EventLoop::current().runUntil(std::chrono::steady_clock::now() + 1s);
    }
    return engine.Finished();
}

// Print rebuilds the statement for the printer, nested in the wait, while the window stays
// open; a printer that cannot be opened is said on the status line; Close pressed while
// the rebuild runs ends the wait once the rebuild has returned.
TEST(PreviewWindow, PrintRebuildsForThePrinterAndCloseEndsTheWait) {
    testing::FixedMoment moment;
    brackwell::testing::TempDir dir;
    const std::string layout = testing::writeSampleLayout(dir);
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", "No Such Printer"});
    std::vector<std::string> calls;
    std::string statusDuringPrint;
    engine.subscribePrintToPrinterButton([&] {
        calls.push_back("PrintToPrinterButton");
        engine.Destination(brackwell::destination::kPrinter);
        HWND window = previewWindow();
        statusDuringPrint = statusLine(window);
        send(window, ids::kClose);
        brackwell::platform::EventLoop::current().runUntil(std::chrono::steady_clock::now() + 200ms);
        calls.push_back(::IsWindowVisible(window) ? "shown during the rebuild" : "hidden during the rebuild");
        testing::buildThreePages(engine, layout);
        calls.push_back("Destination " + std::to_string(engine.Destination()));
        engine.Show();
    });
    testing::buildThreePages(engine, layout);
    engine.Show();
    HWND window = previewWindow();
    ASSERT_NE(window, nullptr) << "no preview window";
    EXPECT_FALSE(engine.Finished());
    EXPECT_EQ(statusLine(window), "Page 1 of 3");

    send(window, ids::kNextPage);
    brackwell::platform::EventLoop::current().runUntil(std::chrono::steady_clock::now() + 200ms);
    EXPECT_EQ(statusLine(window), "Page 2 of 3");
    send(window, ids::kPrint);
    EXPECT_TRUE(waitUntilFinished(engine));

    EXPECT_EQ(calls, (std::vector<std::string>{"PrintToPrinterButton", "hidden during the rebuild", "Destination 2"}));
    EXPECT_EQ(statusDuringPrint, "Page 2 of 3    Printing...");
    EXPECT_EQ(previewWindow(), nullptr);
}

TEST(PreviewWindow, ClosingTheWindowFinishesAndAPrinterThatCannotBeOpenedIsSaid) {
    testing::FixedMoment moment;
    brackwell::testing::TempDir dir;
    const std::string layout = testing::writeSampleLayout(dir);
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", "No Such Printer"});
    engine.subscribePrintToPrinterButton([&] {
        engine.Destination(brackwell::destination::kPrinter);
        testing::buildThreePages(engine, layout);
        engine.Show();
    });
    testing::buildThreePages(engine, layout);
    engine.Show();
    HWND window = previewWindow();
    ASSERT_NE(window, nullptr) << "no preview window";
    send(window, ids::kPrint);
    EXPECT_FALSE(waitUntilFinished(engine, 1));
    const std::string status = statusLine(window);
    EXPECT_NE(status.find("Printing failed"), std::string::npos) << status;
    EXPECT_NE(status.find("\"No Such Printer\" cannot be opened"), std::string::npos) << status;

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntilFinished(engine));
    EXPECT_EQ(previewWindow(), nullptr);
}

}  // namespace
}  // namespace pagewright
