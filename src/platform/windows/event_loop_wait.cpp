#include <io.h>
#include <windows.h>

#include <vector>

#include "platform/event_loop.h"

namespace brackwell::platform {

namespace {

// Hands the thread's pending window messages to their windows, all but a quit message,
// which stays for the thread's own message loop, the one to end on it. (A quit message
// comes with any filter, so it is looked at before a message is taken.)
void dispatchWindowMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) break;
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // posted meanwhile
            break;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

void EventLoop::dispatch(int timeoutMs) {
    runPostedTasks();
    const DWORD wait = tasks_.empty() ? static_cast<DWORD>(timeoutMs) : 0;
    std::vector<HANDLE> handles;
    std::vector<SourceId> ids;
    std::vector<SourceId> closed;
    for (const auto& [id, source] : sources_) {
        const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(source.fd));
        if (handle == INVALID_HANDLE_VALUE) {
            closed.push_back(id);
        } else if (handles.size() < MAXIMUM_WAIT_OBJECTS - 1) {
            handles.push_back(handle);
            ids.push_back(id);
        }
    }
    const std::uint64_t round = ++polls_;
    // A descriptor that is not open is called once more and dropped, as on hang-up.
    for (SourceId id : closed) {
        auto it = sources_.find(id);
        if (it == sources_.end()) continue;
        Callback callback = std::move(it->second.onReady);
        sources_.erase(it);
        callback();
        if (polls_ != round) return;
    }
    const DWORD count = static_cast<DWORD>(handles.size());
    // Every message there was has been dispatched (or is a quit message, left alone), so new
    // input alone ends the wait early.
    const DWORD woken = ::MsgWaitForMultipleObjectsEx(count, handles.data(), wait, QS_ALLINPUT, 0);
    if (woken < WAIT_OBJECT_0 + count) {
        auto it = sources_.find(ids[woken - WAIT_OBJECT_0]);
        if (it != sources_.end()) {
            Callback callback = it->second.onReady;
            callback();
            if (polls_ != round) return;
        }
    }
    dispatchWindowMessages();
}

}  // namespace brackwell::platform
