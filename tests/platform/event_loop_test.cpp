/*
 * Exercises the event loop with real pipes as sources and with posted tasks. A source's callback
 * runs when its descriptor has input or has hung up, a task runs once in the round after it was
 * posted, and processPending makes one round where runUntil keeps serving until its deadline. The
 * tests then press on the awkward cases: descriptors that close, callbacks that change or re-enter
 * the loop, and tasks that throw or post again.
 */
#include "platform/event_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brackwell::platform {
namespace {

using namespace std::chrono_literals;

// A pipe whose reading end the loop watches; both ends close with the fixture.
class Pipe {
public:
    Pipe() {
        // Non-blocking ends let read() return "" on an empty pipe; a blocking read would hang the
        // test's thread inside a callback.
        if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    }
    ~Pipe() {
        closeReader();
        closeWriter();
    }
    int reader() const { return fds_[0]; }
    void write(const std::string& bytes) { ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void closeWriter() { closeEnd(fds_[1]); }
    void closeReader() { closeEnd(fds_[0]); }
    // Reads up to `most` bytes; "" at the end of input or when nothing is there.
    std::string read(std::size_t most = 64) {
        std::string buffer(most, '\0');
        ssize_t n = ::read(fds_[0], buffer.data(), most);
        return n > 0 ? buffer.substr(0, static_cast<std::size_t>(n)) : std::string();
    }

private:
    static void closeEnd(int& fd) {
        if (fd >= 0) ::close(fd);
        // The mark makes a second close do nothing, so a test may close an end early and leave the
        // destructor to run. Without it the destructor could close a descriptor number that has
        // since been reused.
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

class EventLoopTest : public ::testing::Test {
protected:
    // A loop of its own per test, so that nothing is left behind for the next.
    EventLoop loop;
};

TEST_F(EventLoopTest, CallsASourceWhenItHasInput) {
    Pipe pipe;
    std::string received;
    loop.addSource(pipe.reader(), [&] { received += pipe.read(); });
    loop.processPending();
    EXPECT_EQ(received, "");
    pipe.write("key");
    loop.processPending();
    EXPECT_EQ(received, "key");
}

TEST_F(EventLoopTest, WaitsUntilTheDeadlineServingInputAsItArrives) {
    Pipe pipe;
    std::string received;
    loop.addSource(pipe.reader(), [&] { received += pipe.read(); });
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        pipe.write("p");
    });
    auto deadline = std::chrono::steady_clock::now() + 150ms;
    loop.runUntil(deadline);
    // The thread uses the pipe and must be joined before the pipe goes out of scope.
    writer.join();
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
    EXPECT_EQ(received, "p");
}

TEST_F(EventLoopTest, AHungUpSourceIsCalledOnceMoreAndDropped) {
    Pipe pipe;
    int calls = 0;
    auto id = loop.addSource(pipe.reader(), [&] {
        ++calls;
        pipe.read();
    });
    pipe.closeWriter();
    // The reading end stays ready for good; the wait must still wait, not spin.
    loop.runUntil(std::chrono::steady_clock::now() + 50ms);
    // The single call is the one that reads the end of input; after it the source is gone,
    // although the descriptor would still report ready.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loop.hasSource(id));
}

TEST_F(EventLoopTest, InputLeftAtHangUpIsReadBeforeTheSourceIsDropped) {
    Pipe pipe;
    std::string received;
    int calls = 0;
    auto id = loop.addSource(pipe.reader(), [&] {
        ++calls;
        // Taking one byte a call leaves input behind while the hang-up already shows. A loop that
        // dropped the source at the first sign of hang-up would deliver "a" and lose "bc".
        received += pipe.read(1);
    });
    pipe.write("abc");
    pipe.closeWriter();
    loop.runUntil(std::chrono::steady_clock::now() + 50ms);
    EXPECT_EQ(received, "abc");
    EXPECT_EQ(calls, 4);  // one byte each, then the end
    EXPECT_FALSE(loop.hasSource(id));
}

TEST_F(EventLoopTest, ADescriptorClosedUnderTheLoopIsDropped) {
    Pipe pipe;
    int calls = 0;
    auto id = loop.addSource(pipe.reader(), [&] { ++calls; });
    pipe.closeReader();
    loop.runUntil(std::chrono::steady_clock::now() + 30ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loop.hasSource(id));
}

TEST_F(EventLoopTest, ACallbackMayRemoveSourcesItselfIncluded) {
    Pipe first, second;
    int firstCalls = 0, secondCalls = 0;
    // The ids are declared ahead of the callbacks and captured by reference, because each is known
    // only once addSource has returned.
    EventLoop::SourceId firstId = 0, secondId = 0;
    firstId = loop.addSource(first.reader(), [&] {
        ++firstCalls;
        loop.removeSource(firstId);
        // This still reads the lambda's captures after its own source was removed, so the loop has
        // to keep a callback alive until it returns.
        loop.removeSource(secondId);
    });
    secondId = loop.addSource(second.reader(), [&] { ++secondCalls; });
    first.write("x");
    second.write("y");
    loop.processPending();
    // Both pipes still hold their unread byte, so a source that had survived its removal would be
    // called in this second round.
    loop.processPending();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_FALSE(loop.hasSource(firstId));
    loop.removeSource(firstId);  // already gone: ignored
}

TEST_F(EventLoopTest, ANestedWaitLeavesNoStaleReadiness) {
    Pipe first, second;
    int secondCalls = 0;
    std::string fromSecond;
    loop.addSource(first.reader(), [&] {
        // The byte is taken before the nested round; left in the pipe, it would make this source
        // ready again and the callback would re-enter itself.
        first.read();
        loop.processPending();  // as the print event's nested run does while it pauses
    });
    loop.addSource(second.reader(), [&] {
        ++secondCalls;
        fromSecond += second.read();
    });
    first.write("x");
    second.write("y");
    loop.processPending();
    // The nested round already reads "y". When control returns to the outer round, second may
    // still be noted as ready from before, and acting on that would make secondCalls 2.
    EXPECT_EQ(fromSecond, "y");
    EXPECT_EQ(secondCalls, 1);
}

TEST_F(EventLoopTest, PostedTasksRunInOrder) {
    std::vector<int> ran;
    loop.post([&] { ran.push_back(1); });
    loop.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    loop.processPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    loop.processPending();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(EventLoopTest, ATaskPostedByATaskWaitsForTheNextRound) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        // A round runs just the tasks queued when it began. If it also took those added meanwhile,
        // this task would keep processPending from ever returning.
        loop.post(again);
    };
    loop.post(again);
    loop.processPending();
    EXPECT_EQ(runs, 1);
    loop.processPending();
    EXPECT_EQ(runs, 2);
}

TEST_F(EventLoopTest, AFailingTaskKeepsTheOthersQueued) {
    std::vector<int> ran;
    loop.post([] { throw std::runtime_error("task failed"); });
    loop.post([&] { ran.push_back(2); });
    // The exception leaves processPending and ends the round before the second task. The failed
    // task is off the queue by then, so the next call runs 2 and does not throw again.
    EXPECT_THROW(loop.processPending(), std::runtime_error);
    EXPECT_TRUE(ran.empty());
    loop.processPending();
    EXPECT_EQ(ran, (std::vector<int>{2}));
}

TEST_F(EventLoopTest, TasksRunDuringAWaitWithoutSources) {
    int runs = 0;
    loop.post([&] { ++runs; });
    auto deadline = std::chrono::steady_clock::now() + 30ms;
    loop.runUntil(deadline);
    EXPECT_EQ(runs, 1);
    // With no descriptor to watch, the wait still has to last until its deadline instead of
    // returning once the task is done.
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
}

TEST_F(EventLoopTest, AWaitMayAddSourcesFromATask) {
    Pipe pipe;
    std::string received;
    loop.post([&] {
        // The source is added when the wait is already under way, so the loop must look at its set
        // of sources afresh on each turn for "late" to arrive.
        loop.addSource(pipe.reader(), [&] { received += pipe.read(); });
        pipe.write("late");
    });
    loop.runUntil(std::chrono::steady_clock::now() + 30ms);
    EXPECT_EQ(received, "late");
}

TEST(EventLoopCurrent, IsOnePerThread) {
    EventLoop* here = &EventLoop::current();
    EventLoop* there = nullptr;
    // The other thread has ended by the time the pointers are compared, so its loop may be gone;
    // the address is compared and never followed.
    std::thread([&] { there = &EventLoop::current(); }).join();
    EXPECT_EQ(here, &EventLoop::current());
    EXPECT_NE(here, there);
}

}  // namespace
}  // namespace brackwell::platform
