/*
 * Checks the text a one-value query answers with, the replacement of Null, and a wait that keeps
 * processing events. The query tests run on the sample database and read the captured boxes to
 * tell an ordinary answer from a reported failure. The wait tests queue work on this thread's
 * event loop, or send it from a second thread, then compare steady-clock times and run counts. The
 * cases that need real window messages or file descriptors come in one version for Windows and one
 * for other systems.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <memory>
#include <thread>

#include "core/ole_date.h"
#include "data/connection.h"
#include "data/lookup.h"
#include "data_helpers_support.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/locale.h"

namespace brackwell {
namespace {

using testing::DataHelperTest;
using Clock = std::chrono::steady_clock;

class Lookup : public DataHelperTest {};

TEST_F(Lookup, AnswersTheOneValueAsText) {
    openSampleDatabase();
    // With a decimal comma in force, a sum formatted through the locale would come out as
    // "2000,25" and fail the first case.
    platform::Locale comma;
    comma.decimalSeparator = ',';
    platform::setLocale(comma);
    struct LookupCase {
        const char* why;
        const char* expression;
        std::string where;
        std::string answer;
    };
    // The P2 rows differ by query: a sum over no rows still returns one row holding Null, so the
    // answer is "", while the plain column returns no row at all, so the answer is "none".
    const LookupCase cases[] = {
        {"a sum with a period, whatever the locale", "sum(purchase_value)",
         " where included_yn <> 0 and property_code = 'P1'", "2000.25"},
        {"a sum over no rows is Null, the empty text", "sum(purchase_value)",
         " where included_yn <> 0 and property_code = 'P2'", ""},
        {"a Null value of a row is the empty text", "purchase_value", " where property_code = 'P3'", ""},
        {"no row gives the default", "purchase_value", " where property_code = 'P2'", "none"},
        {"a text value", "description", " where id = 3", "Sold heater"},
    };
    for (const LookupCase& c : cases)
        EXPECT_EQ(LookupValue(c.expression, "chattel", c.where, "none"), c.answer) << c.why;
    EXPECT_TRUE(shown.boxes.empty());
}

TEST_F(Lookup, AQueryThatCannotOpenGivesTheDefaultAfterTheReport) {
    // No database has been opened yet in this test, so the query fails before any table matters.
    EXPECT_EQ(LookupValue("sum(purchase_value)", "chattel", " where property_code = 'P1'", "dflt"), "dflt");
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].title, "Data Create Set");

    openSampleDatabase();
    // Drops the first failure's box, so that the count of 1 below belongs to the second failure
    // alone.
    shown.boxes.clear();
    EXPECT_EQ(LookupValue("sum(purchase_value)", "no_such_table", "", "dflt"), "dflt");
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].title, "Data Create Set");
}

TEST(NullToDefault, OnlyNullIsReplaced) {
    EXPECT_EQ(NullToDefault(Variant::null(), Variant("d")), Variant("d"));
    EXPECT_EQ(NullToDefault(Variant(), Variant("d")), Variant()) << "Empty is not Null";
    EXPECT_EQ(NullToDefault(Variant(0.0), Variant("d")), Variant(0.0));
    EXPECT_EQ(NullToDefault(Variant(""), Variant("d")), Variant(""));
    EXPECT_EQ(NullToDefault(Variant::null(), Variant::null()), Variant::null());
}

// Counts the posted task's runs.
struct Counter {
    int runs = 0;
    void post() {
        // The task holds a pointer to this Counter, so the Counter must live until the loop has
        // run it.
        platform::EventLoop::current().post([this] { ++runs; });
    }
};

TEST(Pause, ANegativeWaitReturnsWithoutProcessingEvents) {
    Counter task;
    task.post();
    Pause(-1);
    EXPECT_EQ(task.runs, 0);
    // Running the loop here shows that the task was still queued, and uses it up before `task`
    // goes out of scope.
    platform::EventLoop::current().processPending();
    EXPECT_EQ(task.runs, 1);
}

TEST(Pause, AZeroWaitProcessesEventsOnce) {
    Counter task;
    task.post();
    Pause(0);
    EXPECT_EQ(task.runs, 1);
}

#ifdef _WIN32
// When the test window's first WM_APP was dispatched.
Clock::time_point arrived;

// The zero time point means "not yet", so later messages don't move the time. Everything goes on
// to DefWindowProcW, which window creation also relies on.
LRESULT CALLBACK noteArrival(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP && arrived == Clock::time_point{}) arrived = Clock::now();
    return ::DefWindowProcW(window, message, w, l);
}

TEST(Pause, DispatchesWindowMessagesAsTheyArriveAndEndsOnTime) {
    // A message-only window of this thread, and a message posted to it from another thread.
    arrived = {};
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = noteArrival;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"BrackwellPauseTest";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, nullptr);
    // A fatal assertion returns from the test, so it comes before the thread starts: destroying an
    // unjoined std::thread ends the program.
    ASSERT_NE(window, nullptr);
    const Clock::time_point start = Clock::now();
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(::PostMessageW(window, WM_APP, 0, 0));
    });
    Pause(1.0);
    const Clock::time_point end = Clock::now();
    // Joined before the window is destroyed, so the post has a live window to go to.
    poster.join();
    ::DestroyWindow(window);

    EXPECT_GE(end - start, std::chrono::seconds(1));
    ASSERT_NE(arrived, Clock::time_point{}) << "the message was not dispatched";
    // The post comes at about 100 ms and the pause ends at 1000 ms or later; a limit of 700 ms
    // tells the two apart and leaves a slow machine some 600 ms.
    EXPECT_LT(arrived - start, std::chrono::milliseconds(700)) << "the message waited for the end of the pause";
}

#else
TEST(Pause, RunsEachEventAsItArrivesAndEndsOnTime) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    platform::EventLoop& loop = platform::EventLoop::current();
    Clock::time_point arrived{};
    Counter followUp;
    // The callback refers to locals of this test, so the source is removed before they and the
    // pipe go away.
    auto id = loop.addSource(fds[0], [&] {
        char byte;
        if (::read(fds[0], &byte, 1) == 1 && arrived == Clock::time_point{}) {
            arrived = Clock::now();
            followUp.post();  // a task posted by an event runs within the same wait
        }
    });
    const Clock::time_point start = Clock::now();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(::write(fds[1], "x", 1), 1);
    });
    Pause(1.0);
    const Clock::time_point end = Clock::now();
    writer.join();
    loop.removeSource(id);
    ::close(fds[0]);
    ::close(fds[1]);

    EXPECT_GE(end - start, std::chrono::seconds(1));
    ASSERT_NE(arrived, Clock::time_point{}) << "the event was not processed";
    EXPECT_LT(arrived - start, std::chrono::milliseconds(700)) << "the event waited for the end of the pause";
    EXPECT_EQ(followUp.runs, 1);
}
#endif

TEST(Pause, EndsOnTimeWhateverTheWallClockSays) {
    // A wall clock that stands still just before midnight: a wait measured on it would
    // never end, or end at once when it restarts.
    platform::setClock(
        std::make_shared<platform::FixedClock>(ole::fromCivil(std::chrono::year{2024} / 3 / 15, 23, 59, 59.9)));
    const Clock::time_point start = Clock::now();
    Pause(0.2);
    // Dropped before the check, since this test has no fixture to put the clock back for the tests
    // after it.
    platform::setClock(nullptr);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace brackwell
