// The preview window on Windows, driven as a user would through its buttons, keys and
// dialogs, while the test waits the way the component does: Finished asked, then the
// thread's messages handled a second at a time.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pagewright/engine.h"
#include "pagewright/preview_window.h"
#include "pagewright/sample_layout.h"
#include "pagewright/windows/dialogs.h"
#include "pagewright/windows/window_driver.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace ids = preview_window;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::handleMessages;
using testing::postCommand;
using testing::textOf;

HWND previewWindow() { return testing::threadWindow(ids::kClassName); }

std::string statusLine(HWND window) { return textOf(window, ids::kStatusLine); }

// Waits as the component does, for at most `polls` seconds; false when it never finished.
bool waitUntilFinished(Engine& engine, int polls = 15) {
    for (int poll = 0; poll < polls; ++poll) {
        if (engine.Finished()) return true;
        handleMessages(1s);
    }
    return engine.Finished();
}

// A preview of the sample layout's three pages, whose print dialog the test answers: each
// time it is asked, it says so in `calls` and answers with `answer`, else with what it
// proposes.
class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        previousDialog_ = setPrintDialog([this](HWND, const PrintChoice& proposed, int pages) {
            calls.push_back("print dialog proposing \"" + proposed.printer + "\", " + std::to_string(proposed.copies) +
                            " copies of " + std::to_string(pages) + " pages");
            return answer ? *answer : std::optional<PrintChoice>(proposed);
        });
    }
    void TearDown() override { setPrintDialog(std::move(previousDialog_)); }

    // Shows the three pages (or what `build` builds); the print event builds them again for
    // the printer.
    HWND show(Engine& engine, std::function<void()> build = {}) {
        if (!build) build = [&] { testing::buildThreePages(engine, layout); };
        engine.subscribePrintToPrinterButton([&engine, build, this] {
            calls.push_back("PrintToPrinterButton");
            engine.Destination(brackwell::destination::kPrinter);
            build();
            engine.Show();
        });
        build();
        engine.Show();
        return previewWindow();
    }

    testing::FixedMoment moment;
    brackwell::testing::BoxRecorder boxes;
    brackwell::testing::TempDir dir;
    const std::string layout = testing::writeSampleLayout(dir);
    std::vector<std::string> calls;
    std::optional<std::optional<PrintChoice>> answer;  // unset: the dialog's proposal
    PrintDialog previousDialog_;
};

// Print asks the print dialog first, then rebuilds the statement for the printer, nested in
// the wait, while the window stays open; Close pressed while the rebuild runs ends the wait
// once the rebuild has returned.
TEST_F(PreviewWindow, PrintAsksTheDialogThenRebuildsForThePrinterAndCloseEndsTheWait) {
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", "No Such Printer"});
    std::string statusDuringPrint;
    engine.subscribePrintToPrinterButton([&] {
        calls.push_back("PrintToPrinterButton");
        engine.Destination(brackwell::destination::kPrinter);
        HWND window = previewWindow();
        statusDuringPrint = statusLine(window);
        postCommand(window, ids::kClose);
        handleMessages();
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
    EXPECT_EQ(textOf(window), "sample - Pagewright");

    postCommand(window, ids::kNextPage);
    handleMessages();
    EXPECT_EQ(statusLine(window), "Page 2 of 3");
    EXPECT_EQ(textOf(window, ids::kPageBox), "2");
    postCommand(window, ids::kPrint);
    EXPECT_TRUE(waitUntilFinished(engine));

    EXPECT_EQ(calls, (std::vector<std::string>{"print dialog proposing \"No Such Printer\", 1 copies of 3 pages",
                                               "PrintToPrinterButton", "hidden during the rebuild", "Destination 2"}));
    EXPECT_EQ(statusDuringPrint, "Page 2 of 3    Printing...");
    EXPECT_EQ(previewWindow(), nullptr);
}

// Cancel in the print dialog prints nothing and raises no event, whether Print or Ctrl+P
// asked; the printer chosen there is the one the rebuild prints on (here one that cannot be
// opened, which the status line and a box say), and the one proposed next time.
TEST_F(PreviewWindow, ThePrintDialogsCancelPrintsNothingAndItsPrinterIsTheOnePrintedOn) {
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", ""});
    HWND window = show(engine);
    ASSERT_NE(window, nullptr) << "no preview window";

    answer = std::optional<PrintChoice>();
    postCommand(window, ids::kPrint);
    handleMessages();
    EXPECT_EQ(statusLine(window), "Page 1 of 3    Printing cancelled; nothing was printed");
    {
        testing::ControlKeyDown control;
        testing::pressKey(window, 'P');
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"print dialog proposing \"\", 1 copies of 3 pages",
                                               "print dialog proposing \"\", 1 copies of 3 pages"}));

    calls.clear();
    answer = std::optional<PrintChoice>(PrintChoice{"Chosen Printer", 2, 2, 3});
    postCommand(window, ids::kPrint);
    handleMessages();
    EXPECT_THAT(statusLine(window), HasSubstr("Printing failed: Printer error: the printer \"Chosen Printer\" cannot be opened"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_THAT(boxes.boxes[0].text, HasSubstr("The report was not printed: Printer error: the printer \"Chosen Printer\""));
    answer.reset();
    postCommand(window, ids::kPrint);
    handleMessages();
    EXPECT_EQ(calls, (std::vector<std::string>{"print dialog proposing \"\", 1 copies of 3 pages", "PrintToPrinterButton",
                                               "print dialog proposing \"Chosen Printer\", 2 copies of 3 pages",
                                               "PrintToPrinterButton"}));

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntilFinished(engine));
    EXPECT_EQ(previewWindow(), nullptr);
}

// The window is titled with the report; the zoom fits the width at first; Whole page shows the page whole (nothing to scroll), 100 %
// shows it at its size, and Ctrl with the wheel, Ctrl+plus and Ctrl+minus step the zoom.
TEST_F(PreviewWindow, ZoomsToTheWidthTheWholePageAHundredPerCentAndInSteps) {
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", ""});
    HWND window = show(engine, [&] { testing::buildOwnerStatement(engine); });
    ASSERT_NE(window, nullptr) << "no preview window";
    const auto zoomLine = [&] { return textOf(window, ids::kZoomLine); };
    const auto scrollRoom = [&](int bar) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        ::GetScrollInfo(window, bar, &info);
        return info.nMax - static_cast<int>(info.nPage);
    };
    // The percentage a zoom line gives.
    const auto percent = [](const std::string& line) { return std::stoi(line.substr(line.find('(') + 1)); };
    EXPECT_EQ(textOf(window), "Owner statement, 1 April 2004 to 31 March 2005 - Pagewright");
    const std::string fitWidth = zoomLine();
    EXPECT_THAT(fitWidth, MatchesRegex("Fit width \\(\\d+ %\\)"));
    EXPECT_LE(scrollRoom(SB_HORZ), 0) << "the width fits";
    EXPECT_GT(scrollRoom(SB_VERT), 0) << "an A4 page fitted to the width is taller than the window";

    postCommand(window, ids::kWholePage);
    handleMessages();
    const std::string wholePage = zoomLine();
    EXPECT_THAT(wholePage, MatchesRegex("Whole page \\(\\d+ %\\)"));
    EXPECT_LT(percent(wholePage), percent(fitWidth));
    EXPECT_LE(scrollRoom(SB_VERT), 0) << "the whole page fits";
    EXPECT_LE(scrollRoom(SB_HORZ), 0);

    struct Step {
        const char* label;
        std::function<void()> act;
        const char* zoom;
    };
    const Step steps[] = {
        {"100 %", [&] { postCommand(window, ids::kActualSize); }, "100 %"},
        {"Ctrl and the wheel up", [&] { ::PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0); }, "125 %"},
        {"Ctrl+plus", [&] { testing::ControlKeyDown control; testing::pressKey(window, VK_OEM_PLUS); }, "150 %"},
        {"Ctrl+minus", [&] { testing::ControlKeyDown control; testing::pressKey(window, VK_OEM_MINUS); }, "125 %"},
        {"Ctrl and the wheel down", [&] { ::PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), 0); }, "100 %"},
    };
    for (const Step& step : steps) {
        step.act();
        handleMessages();
        EXPECT_EQ(zoomLine(), step.zoom) << step.label;
    }
    for (int i = 0; i < 20; ++i) postCommand(window, ids::kZoomIn);
    handleMessages();
    EXPECT_EQ(zoomLine(), "400 %") << "the largest step";
    EXPECT_GT(scrollRoom(SB_HORZ), 0) << "a page wider than the window scrolls sideways";
    for (int i = 0; i < 20; ++i) postCommand(window, ids::kZoomOut);
    handleMessages();
    EXPECT_EQ(zoomLine(), "25 %") << "the smallest step";
    postCommand(window, ids::kFitWidth);
    handleMessages();
    EXPECT_THAT(zoomLine(), MatchesRegex("Fit width \\(\\d+ %\\)"));
    EXPECT_EQ(statusLine(window), "Page 1 of 2");
}

// Ctrl+G puts the keyboard in the page box; Enter goes to the page typed there, or says that
// there is no such page; Escape leaves the box, and on the page closes the preview.
TEST_F(PreviewWindow, GoesToThePageTypedInThePageBox) {
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", ""});
    HWND window = show(engine);
    ASSERT_NE(window, nullptr) << "no preview window";
    HWND box = ::GetDlgItem(window, ids::kPageBox);
    {
        testing::ControlKeyDown control;
        testing::pressKey(window, 'G');
    }
    EXPECT_EQ(::GetFocus(), box);
    struct Typed {
        const wchar_t* text;
        const char* status;
    };
    const Typed typed[] = {
        {L"3", "Page 3 of 3"},
        {L"9", "Page 3 of 3    There is no page 9; the pages are 1 to 3"},
        {L"0", "Page 3 of 3    There is no page 0; the pages are 1 to 3"},
        {L"2", "Page 2 of 3"},
    };
    for (const Typed& entry : typed) {
        ::SetFocus(box);
        ::SetWindowTextW(box, entry.text);
        testing::pressKey(box, VK_RETURN);
        EXPECT_EQ(statusLine(window), entry.status) << brackwell::platform::fromWide(entry.text);
    }
    EXPECT_EQ(::GetFocus(), window) << "a page gone to leaves the box";
    EXPECT_EQ(textOf(window, ids::kPageBox), "2");

    ::SetFocus(box);
    testing::pressKey(box, VK_ESCAPE);
    EXPECT_EQ(::GetFocus(), window);
    EXPECT_FALSE(engine.Finished());
    testing::pressKey(window, VK_ESCAPE);
    EXPECT_TRUE(waitUntilFinished(engine));
}

// Save a copy (the button, or Ctrl+S) asks the system's save dialog, answered here as a user
// would; the type chosen decides the file's form and extension, unless the name typed ends
// in another's; the status line says where it went.
TEST_F(PreviewWindow, SavesACopyOfWhatItShowsInTheFormTheTypeChooses) {
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPreview, "", ""});
    HWND window = show(engine);
    ASSERT_NE(window, nullptr) << "no preview window";
    struct Case {
        const char* typed;
        int type;  // 1 PDF, 2 PNG, 3 text, 4 JSON, in the dialog's list
        const char* saved;  // the name the status line gives
        std::vector<std::string> files;
        bool control;  // Ctrl+S rather than the button
    };
    const Case cases[] = {
        {"copy", 1, "copy.pdf", {"copy.pdf"}, false},
        {"pages", 2, "pages.png", {"pages-0001.png", "pages-0002.png", "pages-0003.png"}, true},
        {"lines", 3, "lines.txt", {"lines.txt"}, false},
        {"sections", 4, "sections.json", {"sections.json"}, false},
        {"typed.txt", 1, "typed.txt", {"typed.txt"}, false},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir.path() / "copies" / std::to_string(c.type) / c.typed;
        fs::create_directories(folder);
        const std::wstring path = (folder / c.typed).wstring();
        testing::DialogAnswer answer(kSaveDialogTitle, [&](HWND dialog) {
            HWND types = ::GetDlgItem(dialog, 0x470);
            ::SendMessageW(types, CB_SETCURSEL, c.type - 1, 0);
            for (WORD notice : {CBN_SELCHANGE, CBN_SELENDOK})
                ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(0x470, notice), reinterpret_cast<LPARAM>(types));
            ::SetDlgItemTextW(dialog, 0x47c, path.c_str());
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        if (c.control) {
            testing::ControlKeyDown control;
            testing::pressKey(window, 'S');
        } else {
            postCommand(window, ids::kSaveCopy);
            handleMessages();
        }
        ASSERT_TRUE(answer.found()) << c.typed << ": no save dialog";
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files) << c.typed;
        EXPECT_EQ(statusLine(window), "Page 1 of 3    Saved a copy as " + (folder / c.saved).string()) << c.typed;
    }
    const fs::path copies = dir.path() / "copies";
    EXPECT_EQ(brackwell::testing::readFile((copies / "4" / "sections" / "sections.json").string()), engine.json());
    EXPECT_EQ(brackwell::testing::readFile((copies / "1" / "copy" / "copy.pdf").string()).substr(0, 5), "%PDF-");
    EXPECT_THAT(brackwell::testing::readFile((copies / "3" / "lines" / "lines.txt").string()), HasSubstr("Page 3 of 3"));
    EXPECT_THAT(brackwell::testing::readFile((copies / "1" / "typed.txt" / "typed.txt").string()), HasSubstr("Page 1 of 3"));

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntilFinished(engine));
}

}  // namespace
}  // namespace pagewright
