#include "platform/event_loop.h"

#include <algorithm>
#include <climits>

namespace brackwell::platform {

EventLoop& EventLoop::current() {
    thread_local EventLoop loop;
    return loop;
}

EventLoop::SourceId EventLoop::addSource(int fd, Callback onReady) {
    SourceId id = nextId_++;
    sources_.emplace(id, Source{fd, std::move(onReady)});
    return id;
}

void EventLoop::removeSource(SourceId id) { sources_.erase(id); }

void EventLoop::post(Callback task) { tasks_.push_back(Task{nextTask_++, std::move(task)}); }

void EventLoop::processPending() { dispatch(0); }

void EventLoop::runUntil(TimePoint deadline) {
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        dispatch(static_cast<int>(std::min<long long>(left, INT_MAX)));
    }
}

void EventLoop::runPostedTasks() {
    // Only what was posted before this round; each task leaves the queue before it runs,
    // so a nested round or an exception neither repeats nor loses one.
    const std::uint64_t end = nextTask_;
    while (!tasks_.empty() && tasks_.front().sequence < end) {
        Callback task = std::move(tasks_.front().run);
        tasks_.pop_front();
        task();
    }
}

}  // namespace brackwell::platform
