#pragma once
// The thread's event loop: file descriptors to watch and tasks posted to run. The pause
// of the data layer and the engine's preview share it, so that a wait keeps the preview
// answering its keys and lets the engine raise its events. On Windows every round also
// dispatches the thread's window messages, and a wait sleeps in MsgWaitForMultipleObjects
// until a message, a source's handle or the deadline; a source is waited on as the system
// handle of its descriptor (a console input, say; an anonymous pipe cannot be waited on).

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace brackwell::platform {

class EventLoop {
public:
    using SourceId = int;
    using Callback = std::function<void()>;
    using TimePoint = std::chrono::steady_clock::time_point;

    // The loop of the calling thread.
    static EventLoop& current();

    // Calls `onReady` whenever `fd` has input during a wait. Once the other end has hung
    // up and no input is left (or `fd` is not open), `onReady` is called one last time,
    // so that its owner sees the end, and the source is dropped: such a descriptor stays
    // ready for good and would otherwise keep every wait from waiting.
    SourceId addSource(int fd, Callback onReady);
    // Stops watching; an id already dropped or removed is ignored.
    void removeSource(SourceId id);
    bool hasSource(SourceId id) const { return sources_.count(id) != 0; }

    // Queues a task to run at the next processing of events. A task posted while tasks
    // run waits for the next round, so a task that posts itself cannot starve the loop.
    void post(Callback task);

    // Runs the posted tasks and the callbacks of the sources that are ready now,
    // without waiting.
    void processPending();

    // Waits on the sources until `deadline`, running each event as it arrives.
    void runUntil(TimePoint deadline);

    // Callbacks and tasks may add and remove sources, post tasks and wait in the loop
    // themselves (a nested wait); an exception from one leaves the loop in order and
    // the tasks not yet run still queued.

private:
    struct Source {
        int fd;
        Callback onReady;
    };
    struct Task {
        std::uint64_t sequence;
        Callback run;
    };

    // Runs the tasks posted so far, then polls the sources for up to `timeoutMs`
    // (0: no wait) and calls those that are ready.
    void dispatch(int timeoutMs);
    void runPostedTasks();

    std::map<SourceId, Source> sources_;
    std::deque<Task> tasks_;
    std::uint64_t nextTask_ = 0;
    std::uint64_t polls_ = 0;  // counts polls, so that a round sees when a nested wait polled
    SourceId nextId_ = 1;
};

}  // namespace brackwell::platform
