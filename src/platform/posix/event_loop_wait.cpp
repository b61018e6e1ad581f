#include "platform/event_loop.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <vector>

namespace brackwell::platform {

namespace {

// True when a polled descriptor will never give input again: it is not open, or its
// other end hung up and nothing is left to read.
bool endOfInput(const pollfd& polled) {
    if (polled.revents & POLLNVAL) return true;
    if ((polled.revents & (POLLHUP | POLLRDHUP | POLLERR)) == 0) return false;
    if ((polled.revents & POLLIN) == 0) return true;
    int pending = 0;
    return ::ioctl(polled.fd, FIONREAD, &pending) == 0 && pending == 0;
}

}  // namespace

void EventLoop::dispatch(int timeoutMs) {
    runPostedTasks();
    const int wait = tasks_.empty() ? timeoutMs : 0;
    std::vector<pollfd> fds;
    std::vector<SourceId> ids;
    for (const auto& [id, source] : sources_) {
        fds.push_back(pollfd{source.fd, static_cast<short>(POLLIN | POLLRDHUP), 0});
        ids.push_back(id);
    }
    const std::uint64_t round = ++polls_;
    if (::poll(fds.data(), fds.size(), wait) <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        // A callback may have removed this source.
        auto it = sources_.find(ids[i]);
        if (it == sources_.end()) continue;
        Callback callback = it->second.onReady;
        if (endOfInput(fds[i])) sources_.erase(it);
        callback();
        // A nested wait polled again and served what was ready: what this poll saw is stale.
        if (polls_ != round) return;
    }
}

}  // namespace brackwell::platform
