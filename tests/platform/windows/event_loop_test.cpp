// The event loop on Windows: a source is its descriptor's system handle, waited on beside
// the thread's window messages (which the pause's test dispatches).

#include <gtest/gtest.h>

#include <io.h>
#include <windows.h>

#include <chrono>
#include <fcntl.h>

#include "platform/event_loop.h"

namespace brackwell::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor of a new temporary file, whose handle the system always reports ready, as
// poll does a regular file on POSIX.
class FileDescriptor {
public:
    FileDescriptor() {
        // GetTempFileNameW creates the file when its number argument is 0, which is why _wopen can
        // open it without a create flag. If opening fails, fd_ is negative and close() does
        // nothing.
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        ::GetTempFileNameW(folder, L"bwl", 0, path_);
        fd_ = ::_wopen(path_, _O_RDONLY | _O_BINARY);
    }
    ~FileDescriptor() {
        // Windows does not delete a file that is open in the ordinary way, so the descriptor goes
        // first.
        close();
        ::DeleteFileW(path_);
    }
    // A copy would close the same descriptor and delete the same file a second time.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::_close(fd_);
        // Makes a second close harmless: one test closes the source itself and the destructor
        // closes it again.
        fd_ = -1;
    }

private:
    wchar_t path_[MAX_PATH] = {};
    int fd_ = -1;
};

TEST(WindowsEventLoop, AReadySourceIsServedAtOnceAndTheWaitGoesOnToItsDeadline) {
    FileDescriptor source;
    ASSERT_GE(source.fd(), 0);
    EventLoop& loop = EventLoop::current();
    const Clock::time_point start = Clock::now();
    Clock::time_point served{};
    // Declared before the call because the callback captures it by reference; it has its value by
    // the time the loop runs the callback.
    EventLoop::SourceId id = 0;
    id = loop.addSource(source.fd(), [&] {
        served = Clock::now();
        // The handle stays ready, so without the removal the callback would run again and again
        // until the deadline.
        loop.removeSource(id);
    });
    loop.runUntil(start + std::chrono::milliseconds(300));

    ASSERT_NE(served, Clock::time_point{}) << "the source was not served";
    EXPECT_LT(served - start, std::chrono::milliseconds(100));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

TEST(WindowsEventLoop, ADescriptorClosedUnderTheLoopIsCalledOnceMoreAndDropped) {
    FileDescriptor source;
    EventLoop& loop = EventLoop::current();
    int calls = 0;
    const EventLoop::SourceId id = loop.addSource(source.fd(), [&] { ++calls; });
    source.close();
    loop.processPending();
    // The second pass shows that the source is gone: calls stays at 1.
    loop.processPending();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loop.hasSource(id));
}

// The processor time this thread has used, in seconds.
double threadSeconds() {
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    // A FILETIME is a count of 100-nanosecond units in two 32-bit halves. The high half is scaled
    // by 2 to the 32nd and the sum divided by ten million, so a low half of 5000000 gives 0.5
    // seconds.
    auto seconds = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

TEST(WindowsEventLoop, AQuitMessageStaysForTheHostAndTheWaitSleeps) {
    ::PostQuitMessage(3);
    const Clock::time_point start = Clock::now();
    const double before = threadSeconds();
    EventLoop::current().runUntil(start + std::chrono::milliseconds(500));
    const double used = threadSeconds() - before;
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
    // A wait that kept waking for the message would use close to the full 0.5 seconds of processor
    // time; a sleeping one uses almost none.
    EXPECT_LT(used, 0.25) << "the wait spun on the quit message";
    MSG message;
    // PM_REMOVE also takes the message out of the thread's queue, so that later tests on this
    // thread do not meet it.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit message was lost";
    EXPECT_EQ(message.wParam, 3u);
}

TEST(WindowsEventLoop, TasksPostedDuringAWaitRunInIt) {
    EventLoop& loop = EventLoop::current();
    int runs = 0;
    loop.post([&] {
        ++runs;
        // Posted while the wait is already running a task, so runs reaches 2 shows that the queue
        // is looked at again before the deadline.
        loop.post([&] { ++runs; });
    });
    loop.runUntil(Clock::now() + std::chrono::milliseconds(50));
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace brackwell::platform
