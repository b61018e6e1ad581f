// The progress window of a long build or write, as a windowed host's user meets it: it shows
// after half a second with the report's title and how far the work got, keeps answering
// while the host's other windows are disabled and their messages wait, and its Cancel (or
// Escape) stops the report: an export writes nothing, a preview shows what was built.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "pagewright/engine.h"
#include "pagewright/preview_window.h"
#include "pagewright/progress_window.h"
#include "pagewright/sample_layout.h"
#include "pagewright/windows/dialogs.h"
#include "pagewright/windows/window_driver.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

namespace fs = std::filesystem;
namespace ids = progress_window;
using ::testing::MatchesRegex;
using testing::textOf;

HWND progressWindow() { return testing::threadWindow(ids::kClassName); }

// A top-level window of the host's, which counts the messages it is given.
class HostWindow {
public:
    HostWindow() {
        static const ATOM registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"BrackwellTestHost";
            return ::RegisterClassExW(&windowClass);
        }();
        (void)registered;
        window = ::CreateWindowExW(0, L"BrackwellTestHost", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                   nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HostWindow() { ::DestroyWindow(window); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND window;
    int handled = 0;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP) ++reinterpret_cast<HostWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA))->handled;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
};

// A property of the sample layout, a page of its own, as the component emits one: a head
// and five lines, every property after the first on a new page.
void property(Engine& engine, int number) {
    if (number > 1) engine.NewPage();
    engine.Section("Head").Control("Title").Text("Owner " + std::to_string(number));
    engine.PrintSection("Head");
    for (int line = 1; line <= 5; ++line) {
        brackwell::ReportSection& section = engine.Section("Line");
        section.Control("code").Text("L" + std::to_string(line));
        engine.PrintSection("Line");
    }
}

// What the user saw of the progress window while a slow build went on, until they
// cancelled it as `cancel` does.
struct SeenDuringTheBuild {
    bool shown = false;
    std::string title;
    std::string progress;
    bool hostEnabled = true;
    int hostMessagesHandled = 0;
    int properties = 0;  // built before the build stopped
};

// Builds properties slowly, a property every 20 ms, as a long run over a slow database does;
// once the progress window shows, a message is posted to the host's window, and `cancel`
// is done to it; the build stops when the engine says it was cancelled.
SeenDuringTheBuild buildSlowly(Engine& engine, const std::string& layout, HostWindow& host,
                               const std::function<void(HWND progress)>& cancel) {
    SeenDuringTheBuild seen;
    engine.LoadLayout(layout);
    for (int number = 1; number <= 500; ++number) {
        property(engine, number);
        seen.properties = number;
        if (engine.Cancelled()) break;
        HWND progress = progressWindow();
        if (progress != nullptr && !seen.shown) {
            seen.shown = true;
            seen.hostEnabled = ::IsWindowEnabled(host.window) != FALSE;
            ::PostMessageW(host.window, WM_APP, 0, 0);
            cancel(progress);
        }
        if (seen.shown) {
            seen.title = textOf(progress, ids::kTitleLine);
            if (!textOf(progress, ids::kProgressLine).empty() && textOf(progress, ids::kProgressLine) != "Cancelling...")
                seen.progress = textOf(progress, ids::kProgressLine);
        }
        ::Sleep(20);
    }
    seen.hostMessagesHandled = host.handled;
    return seen;
}

class ProgressWindow : public ::testing::Test {
protected:
    testing::FixedMoment moment;
    brackwell::testing::TempDir dir;
    const std::string layout = testing::writeSampleLayout(dir);
    HostWindow host;
};

struct CancelCase {
    const char* label;
    std::function<void(HWND progress)> cancel;
};

// A slow build to a PDF shows the window; its Cancel, or Escape, stops the build, and the
// engine, released, writes nothing; the host's window, disabled meanwhile, gets its message
// only once the window has gone.
TEST_F(ProgressWindow, ASlowBuildShowsItAndItsCancelLeavesNoFile) {
    const CancelCase cases[] = {
        {"Cancel", [](HWND progress) { ::PostMessageW(::GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0); }},
        {"Escape", [](HWND progress) { ::PostMessageW(::GetDlgItem(progress, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 1); }},
    };
    for (const CancelCase& c : cases) {
        const std::string pdf = dir.file(std::string("statement-") + c.label + ".pdf");
        SeenDuringTheBuild seen;
        {
            Engine engine(brackwell::EngineOptions{brackwell::destination::kPdfFile, pdf, ""});
            seen = buildSlowly(engine, layout, host, c.cancel);
            EXPECT_TRUE(engine.Cancelled()) << c.label;
            EXPECT_EQ(engine.Destination(), brackwell::destination::kPdfFile);
            EXPECT_EQ(progressWindow(), nullptr) << c.label << ": the build is over once the destination is read";
        }
        EXPECT_TRUE(seen.shown) << c.label;
        EXPECT_LT(seen.properties, 500) << c.label << ": the build stopped";
        EXPECT_EQ(seen.title, "sample") << c.label;
        EXPECT_THAT(seen.progress, MatchesRegex("\\d+ pages? so far")) << c.label;
        EXPECT_FALSE(seen.hostEnabled) << c.label;
        EXPECT_EQ(seen.hostMessagesHandled, 0) << c.label << ": the host's message waited";
        EXPECT_TRUE(::IsWindowEnabled(host.window)) << c.label;
        testing::handleMessages();
        EXPECT_EQ(host.handled, 1) << c.label;
        host.handled = 0;
        EXPECT_FALSE(fs::exists(pdf)) << c.label;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << c.label << ": nothing but the layout is left";
    }
}

// Loading the layout again starts afresh: a Cancel of the last build does not stop the next.
TEST_F(ProgressWindow, LoadingALayoutForgetsTheCancel) {
    Engine engine(brackwell::EngineOptions{destination::kMemory, "", ""});
    buildSlowly(engine, layout, host, [](HWND progress) { ::PostMessageW(progress, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_TRUE(engine.Cancelled());
    engine.LoadLayout(layout);
    EXPECT_FALSE(engine.Cancelled());
}

// A cancelled preview still shows what was built.
TEST_F(ProgressWindow, ACancelledPreviewShowsWhatWasBuilt) {
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", ""});
    const SeenDuringTheBuild seen =
        buildSlowly(engine, layout, host, [](HWND progress) { ::PostMessageW(progress, WM_COMMAND, IDCANCEL, 0); });
    ASSERT_TRUE(engine.Cancelled());
    engine.Show();
    EXPECT_EQ(progressWindow(), nullptr);
    HWND preview = testing::threadWindow(preview_window::kClassName);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(textOf(preview, preview_window::kStatusLine), "Page 1 of " + std::to_string(engine.pageCount()));
    EXPECT_EQ(engine.pageCount(), seen.properties) << "a page a property";
    ::PostMessageW(preview, WM_CLOSE, 0, 0);
    testing::handleMessages();
    EXPECT_TRUE(engine.Finished());
}

// The export written when the engine is released shows "writing page N of M"; a Cancel
// then, from the user's hand (a thread of the test), leaves no file.
TEST_F(ProgressWindow, WritingAnExportShowsThePagesAndItsCancelLeavesNoFile) {
    ids::setDelay(0);
    const std::string pdf = dir.file("statement.pdf");
    std::atomic<bool> done{false};
    std::string seen;
    std::thread user([&] {
        while (!done) {
            HWND progress = ::FindWindowW(ids::kClassName, nullptr);
            const std::string line = progress != nullptr ? textOf(progress, ids::kProgressLine) : "";
            if (line.rfind("writing page ", 0) == 0) {
                seen = line;
                ::PostMessageW(::GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    {
        Engine engine(brackwell::EngineOptions{brackwell::destination::kPdfFile, pdf, ""});
        engine.LoadLayout(layout);
        for (int number = 1; number <= 2000; ++number) property(engine, number);
        EXPECT_EQ(engine.Destination(), brackwell::destination::kPdfFile);
        EXPECT_EQ(progressWindow(), nullptr) << "the build is over";
    }
    done = true;
    user.join();
    ids::setDelay(ids::kDefaultDelayMs);
    EXPECT_THAT(seen, MatchesRegex("writing page \\d+ of 2000"));
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Print in the preview: the rebuild for the printer shows the window, the preview is
// disabled and yet painted while it runs.
TEST_F(ProgressWindow, ThePreviewIsPaintedWhileTheRebuildForThePrinterRuns) {
    const PrintDialog previous = setPrintDialog([](HWND, const PrintChoice& proposed, int) { return proposed; });
    brackwell::testing::BoxRecorder boxes;  // the printer cannot be opened
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", "No Such Printer"});
    bool previewEnabled = true;
    bool painted = false;
    engine.subscribePrintToPrinterButton([&] {
        engine.Destination(brackwell::destination::kPrinter);
        HWND preview = testing::threadWindow(preview_window::kClassName);
        engine.LoadLayout(layout);
        bool invalidated = false;
        for (int number = 1; number <= 200 && !painted; ++number) {
            property(engine, number);
            if (progressWindow() == nullptr) {
                ::Sleep(10);
                continue;
            }
            previewEnabled = ::IsWindowEnabled(preview) != FALSE;
            RECT update{};
            if (!invalidated) {
                // As when a window over it moves away: its page needs painting again.
                ::InvalidateRect(preview, nullptr, FALSE);
                invalidated = ::GetUpdateRect(preview, &update, FALSE) != FALSE;
                continue;
            }
            ::Sleep(60);
            painted = !::GetUpdateRect(preview, &update, FALSE);
        }
        engine.Show();
    });
    engine.LoadLayout(layout);
    property(engine, 1);
    engine.Show();
    HWND preview = testing::threadWindow(preview_window::kClassName);
    ASSERT_NE(preview, nullptr);
    testing::postCommand(preview, preview_window::kPrint);
    testing::handleMessages();
    setPrintDialog(previous);
    EXPECT_FALSE(previewEnabled);
    EXPECT_TRUE(painted) << "the preview was not painted during the rebuild";
    EXPECT_TRUE(::IsWindowEnabled(preview));
    ::PostMessageW(preview, WM_CLOSE, 0, 0);
    testing::handleMessages();
    EXPECT_TRUE(engine.Finished());
}

}  // namespace
}  // namespace pagewright
