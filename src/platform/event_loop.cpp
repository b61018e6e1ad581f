#include "platform/event_loop.h"

#include <poll.h>

#include <algorithm>

namespace brackwell::platform {

EventLoop& EventLoop::current() {
    thread_local EventLoop loop;
    return loop;
}

EventLoop::SourceId EventLoop::addSource(int fd, Callback onReady) {
    SourceId id = nextId_++;
    sources_.emplace(id, std::make_pair(fd, std::move(onReady)));
    return id;
}

void EventLoop::removeSource(SourceId id) { sources_.erase(id); }

void EventLoop::post(Callback task) { tasks_.push_back(std::move(task)); }

void EventLoop::processPending() { dispatch(0); }

void EventLoop::runUntil(TimePoint deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        dispatch(tasks_.empty() ? static_cast<int>(std::min<long long>(left.count(), 1000)) : 0);
    }
}

void EventLoop::dispatch(int timeoutMs) {
    std::vector<Callback> tasks;
    tasks.swap(tasks_);
    for (auto& task : tasks) task();
    if (sources_.empty()) {
        if (timeoutMs > 0) ::poll(nullptr, 0, timeoutMs);
        return;
    }
    std::vector<pollfd> fds;
    std::vector<SourceId> ids;
    for (const auto& [id, source] : sources_) {
        fds.push_back(pollfd{source.first, POLLIN, 0});
        ids.push_back(id);
    }
    if (::poll(fds.data(), fds.size(), tasks_.empty() ? timeoutMs : 0) <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        // A callback may remove sources, itself included: look it up again.
        auto it = sources_.find(ids[i]);
        if (it == sources_.end()) continue;
        Callback callback = it->second.second;
        callback();
    }
}

}  // namespace brackwell::platform
