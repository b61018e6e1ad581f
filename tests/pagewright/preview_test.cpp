// The preview in a real pseudo-terminal: the engine runs in a child process whose
// terminal is the pty, and the test presses keys as a user would and reads the screen.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "pagewright/engine.h"
#include "platform/event_loop.h"
#include "sample_layout.h"
#include "support/cups_server.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using brackwell::EngineOptions;
using brackwell::testing::TempDir;
using namespace std::chrono_literals;

// Waits as the component does: Finished asked at once, then a pause of a second at a time
// on the thread's event loop.
void waitUntilFinished(Engine& engine) {
    while (!engine.Finished()) {
        brackwell::platform::EventLoop::current().runUntil(std::chrono::steady_clock::now() + 1s);
    }
}

// What the child reports in its exit status: 10 per print event, 1 when the terminal was
// back in its normal mode afterwards, 100 when the engine was cancelled.
int previewInChild(const std::string& layout, const std::function<void(Engine&)>& onPrint,
                   const std::string& printerQueue = "") {
    testing::FixedMoment moment;
    Engine engine(EngineOptions{brackwell::destination::kPreview, "", printerQueue});
    int prints = 0;
    engine.subscribePrintToPrinterButton([&] {
        ++prints;
        onPrint(engine);
    });
    testing::buildThreePages(engine, layout);
    engine.Show();
    waitUntilFinished(engine);
    termios mode{};
    ::tcgetattr(STDIN_FILENO, &mode);
    const bool restored = (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) && (mode.c_lflag & ISIG);
    return prints * 10 + (restored ? 1 : 0) + (engine.Cancelled() ? 100 : 0);
}

// The parent's side of the pty: keys in, screen out.
class Terminal {
public:
    explicit Terminal(const std::function<int()>& child, unsigned short columns = 100) {
        winsize size{24, columns, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            int status = 99;
            try {
                status = child();
            } catch (...) {
            }
            std::_Exit(status);
        }
    }
    ~Terminal() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads the screen until `text` appears after what earlier waits consumed.
    bool waitFor(const std::string& text, std::chrono::seconds timeout = 20s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto at = screen_.find(text, seen_); at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read(static_cast<int>(left.count()))) return false;
        }
    }

    void press(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // The child's exit status, or -1 when it did not exit normally within the timeout.
    int exitStatus(std::chrono::seconds timeout = 20s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            while (read(0)) {
            }
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(20000);
        }
        return -1;
    }

    const std::string& screen() const { return screen_; }

private:
    // Adds what the child wrote within `timeoutMs` to the screen; false when nothing came.
    bool read(int timeoutMs) {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0) return false;
        screen_.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
    std::size_t seen_ = 0;
};

class PreviewTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string layout = testing::writeSampleLayout(dir);
};

TEST_F(PreviewTest, PagesThroughRaisesThePrintEventAndCloses) {
    Terminal terminal([&] { return previewInChild(layout, [](Engine&) {}); });
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("\x1b[?1049h")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("Page 1 of 3   space/n next  b back  j/k scroll  h/l sideways  p print  q close"))
        << terminal.screen();
    terminal.press("n");
    ASSERT_TRUE(terminal.waitFor("Page 2 of 3   space/n next")) << terminal.screen();
    terminal.press(" ");
    ASSERT_TRUE(terminal.waitFor("Page 3 of 3   space/n next")) << terminal.screen();
    terminal.press("b");
    ASSERT_TRUE(terminal.waitFor("L7")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("Page 2 of 3   space/n next")) << terminal.screen();
    terminal.press("p");
    // The handler printed nothing, and the pager says so and stays open.
    ASSERT_TRUE(terminal.waitFor("Nothing was sent to the printer")) << terminal.screen();
    terminal.press("q");
    EXPECT_EQ(terminal.exitStatus(), 11) << terminal.screen();
    EXPECT_NE(terminal.screen().find("\x1b[?1049l"), std::string::npos);
}

// The sample page's texts start 5 columns in and its values end in column 45: on a
// screen 30 columns wide the margin is dropped, the values are off to the right, and
// h/l (or the left and right arrows) bring them in and back, no further than the page.
TEST_F(PreviewTest, NarrowScreenDropsTheMarginAndScrollsSideways) {
    Terminal terminal([&] { return previewInChild(layout, [](Engine&) {}); }, 30);
    ASSERT_TRUE(terminal.waitFor("\r\nOwner A")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("Page 1 of 3")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("10.00"), std::string::npos) << terminal.screen();
    for (const char* right : {"l", "\x1b[C"}) {
        terminal.press(right);
        ASSERT_TRUE(terminal.waitFor("10.00")) << right << terminal.screen();
        ASSERT_TRUE(terminal.waitFor("Page 1 of 3")) << terminal.screen();
    }
    // Scrolled as far as the widest line allows: the value's last digit is in the last column.
    terminal.press("l");
    ASSERT_TRUE(terminal.waitFor("                        10.00\r\n")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("Page 1 of 3")) << terminal.screen();
    terminal.press("h\x1b[Dh");
    ASSERT_TRUE(terminal.waitFor("\r\nOwner A")) << terminal.screen();
    terminal.press("q");
    EXPECT_EQ(terminal.exitStatus(), 1) << terminal.screen();
}

// The shipped owner statement on a terminal of 24 lines: the first screen shows the
// header and reaches the first figures.
TEST_F(PreviewTest, TheFirstScreenOfAStatementReachesItsFirstFigures) {
    Terminal terminal([&] {
        testing::FixedMoment moment;
        Engine engine(EngineOptions{brackwell::destination::kPreview, "", ""});
        engine.LoadLayout(BRACKWELL_SOURCE_DIR "/layouts/owner.rdn");
        brackwell::ReportSection& header = engine.Section("Header");
        header.Control("DateRange").Text("Transactions From 1 April 2025 to 31 March 2026");
        const char* lines[] = {"HW01", "2/45 Victoria Avenue", "Remuera", "Auckland 1050"};
        const char* owner[] = {"Harwood Family Trust", "PO Box 3381", "Shortland Street", "Auckland 1140"};
        for (int i = 0; i < 4; ++i) {
            header.Control("PA" + std::to_string(i + 1)).Text(lines[i]);
            header.Control("OA" + std::to_string(i + 1)).Text(owner[i]);
        }
        engine.PrintSection("Header");
        engine.Section("GroupHeader").Control("Group").Text("Income");
        engine.PrintSection("GroupHeader");
        for (const auto& [code, group, value] : {std::tuple{"100", "Rent Received", "42380.04"},
                                                 std::tuple{"110", "Water Rates Recovered", "847.43"}}) {
            brackwell::ReportSection& detail = engine.Section("detail");
            detail.Control("code").Text(code);
            detail.Control("group").Text(group);
            detail.Control("value").Text(value);
            engine.PrintSection("detail");
        }
        engine.Show();
        waitUntilFinished(engine);
        return 0;
    }, 80);
    ASSERT_TRUE(terminal.waitFor("Page 1 of 1")) << terminal.screen();
    const std::string first = terminal.screen();
    for (const char* text : {"Transactions From 1 April 2025 to 31 March 2026", "Harwood Family Trust", "Auckland 1050",
                             "Rent Received", "42380.04"}) {
        EXPECT_NE(first.find(text), std::string::npos) << text << " is not on the first screen:\n" << first;
    }
    terminal.press("q");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.screen();
}

TEST_F(PreviewTest, CtrlCClosesThePreviewAndCancels) {
    Terminal terminal([&] { return previewInChild(layout, [](Engine&) {}); });
    ASSERT_TRUE(terminal.waitFor("Page 1 of 3   space/n next")) << terminal.screen();
    terminal.press("\x03");
    EXPECT_EQ(terminal.exitStatus(), 101) << terminal.screen();
}

TEST_F(PreviewTest, AFailingPrintHandlerIsShownAndThePreviewGoesOn) {
    Terminal terminal([&] {
        return previewInChild(layout, [](Engine&) { throw std::runtime_error("the printer is on fire"); });
    });
    ASSERT_TRUE(terminal.waitFor("Page 1 of 3   space/n next")) << terminal.screen();
    terminal.press("p");
    ASSERT_TRUE(terminal.waitFor("Printing failed: the printer is on fire")) << terminal.screen();
    terminal.press("n");
    ASSERT_TRUE(terminal.waitFor("Page 2 of 3   space/n next")) << terminal.screen();
    terminal.press("q");
    EXPECT_EQ(terminal.exitStatus(), 11) << terminal.screen();
}

// The component's rebuild for the printer when no print server can be reached: the
// rebuild starts afresh from the layout and fails in Show, and closing the preview must
// still end the wait.
TEST_F(PreviewTest, AFailedRebuildForThePrinterStillLetsTheClosedPreviewFinish) {
    const std::string nobody = dir.file("nobody-listens.sock");
    Terminal terminal([&] {
        ::setenv("CUPS_SERVER", nobody.c_str(), 1);
        return previewInChild(layout, [&](Engine& engine) {
            engine.Destination(brackwell::destination::kPrinter);
            testing::buildThreePages(engine, layout);
            engine.Show();
            waitUntilFinished(engine);
        }, "brackwell-pdf");
    });
    ASSERT_TRUE(terminal.waitFor("Page 1 of 3")) << terminal.screen();
    terminal.press("p");
    ASSERT_TRUE(terminal.waitFor("Printing failed: Printer error: cannot reach the print server")) << terminal.screen();
    terminal.press("p");
    ASSERT_TRUE(terminal.waitFor("Printing failed:")) << terminal.screen();
    terminal.press("q");
    EXPECT_EQ(terminal.exitStatus(), 21) << terminal.screen();
}

// The whole round as the component runs it: the print key rebuilds the statement for the
// printer inside the preview's wait, the job reaches a real queue, and the preview stays
// open until it is closed.
TEST_F(PreviewTest, PrintKeyRebuildsForThePrinterAndTheJobArrives) {
    const std::string missing = brackwell::testing::CupsServer::missingPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << "no private CUPS server here: " << missing;
    brackwell::testing::CupsServer cups;
    const std::string title = cups.uniqueTitle();
    const std::string printed = testing::writeLayoutTitled(dir, title);

    Terminal terminal([&] {
        return previewInChild(printed, [&](Engine& engine) {
            engine.Destination(brackwell::destination::kPrinter);
            testing::buildThreePages(engine, printed);
            engine.Show();
            waitUntilFinished(engine);
        }, cups.queue());
    });
    ASSERT_TRUE(terminal.waitFor("Page 1 of 3   space/n next")) << terminal.screen();
    terminal.press("p");
    ASSERT_TRUE(terminal.waitFor("Sent to the printer " + cups.queue() + " as job ")) << terminal.screen();
    EXPECT_FALSE(cups.waitForPdf(title).empty()) << cups.log();
    terminal.press("q");
    EXPECT_EQ(terminal.exitStatus(), 11) << terminal.screen();
}

}  // namespace
}  // namespace pagewright
