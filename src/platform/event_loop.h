#pragma once
// The thread's event loop: file descriptors to watch and tasks posted to run. The pause
// of the data layer and the engine's preview share it, so that a wait keeps the preview
// answering its keys and lets the engine raise its events.

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace brackwell::platform {

class EventLoop {
public:
    using SourceId = int;
    using Callback = std::function<void()>;
    using TimePoint = std::chrono::steady_clock::time_point;

    // The loop of the calling thread.
    static EventLoop& current();

    // Calls `onReady` whenever `fd` has input (or has hung up) during a wait.
    SourceId addSource(int fd, Callback onReady);
    void removeSource(SourceId id);

    // Queues a task to run at the next processing of events.
    void post(Callback task);

    // Runs the posted tasks and the callbacks of the sources that are ready now,
    // without waiting.
    void processPending();

    // Waits on the sources until `deadline`, running each event as it arrives.
    void runUntil(TimePoint deadline);

private:
    // Runs what is posted, then polls the sources for up to `timeoutMs` (0: no wait).
    void dispatch(int timeoutMs);

    std::map<SourceId, std::pair<int, Callback>> sources_;
    std::vector<Callback> tasks_;
    SourceId nextId_ = 1;
};

}  // namespace brackwell::platform
