// The per-thread message queue of the window layer, driven from outside.
//
// Each thread that owns windows has one queue. Nothing in the layer runs a loop of its own: a test
// pumps the queue (RunUntilIdle, RunFor with a ManualClock), and a display backend's event loop
// pumps it in the real program (it learns of new work through SetWakeHandler). Order of work, as
// the callers expect: posted messages and tasks first-in first-out, then one pending paint, then
// one due timer. Timers run on the platform clock (Platform/Clock.h); a timer that is overdue by
// several periods fires once. Post and PostTask may be called from any thread; everything else
// on the owning thread only.
#pragma once

#include "Window/WinDefs.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class ManualClock;
}

namespace window {

class MessageQueue {
public:
    // The calling thread's queue, made on first use.
    static std::shared_ptr<MessageQueue> ForThisThread();
    // Nullptr when the thread has none yet.
    static std::shared_ptr<MessageQueue> ExistingForThisThread();

    MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    std::thread::id Thread() const { return m_thread; }
    bool IsOwnThread() const { return std::this_thread::get_id() == m_thread; }

    // Any thread. A message for a window dispatched through the dispatcher when pumped.
    void Post(const MSG& msg);
    // Any thread. Runs on the owning thread when pumped, in order with posted messages.
    void PostTask(std::function<void()> task);

    // Timers of one window (or of no window: hwnd null). Same (hwnd, id) replaces the old timer.
    void SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void KillTimers(HWND hwnd);
    bool HasTimer(HWND hwnd, UINT_PTR id) const;
    // Clock time (MonotonicMs) of the earliest timer, UINT64_MAX when none.
    uint64_t NextTimerDue() const;

    // Runs one unit of work; false when there was none.
    bool PumpOne();
    // Pumps until no message, task, paint or due timer is left (or maxUnits ran). Answers units run.
    int RunUntilIdle(int maxUnits = 1000000);
    // Runs for ms of clock time: pumps, moves the manual clock to each timer's due time in turn and
    // pumps again, ending at start + ms.
    int RunFor(platform::ManualClock& clock, uint64_t ms);
    // True when messages or tasks wait.
    bool HasPosted() const;
    // A WM_QUIT was posted (PostQuitMessage); its exit code.
    bool QuitPosted() const { return m_quit; }
    int QuitCode() const { return m_quitCode; }
    void PostQuit(int code);
    void ClearQuit() { m_quit = false; }

    // Hooks of the window layer: the dispatcher of posted messages and timers, and the painter that
    // paints one pending window (answers false when none waits).
    void SetDispatcher(std::function<void(const MSG&)> dispatch) { m_dispatch = std::move(dispatch); }
    void SetPainter(std::function<bool()> painter) { m_painter = std::move(painter); }
    // Called from the posting thread whenever work is added (a backend wakes its loop with it).
    void SetWakeHandler(std::function<void()> wake);

private:
    struct Item {
        MSG msg{};
        std::function<void()> task;
    };
    struct Timer {
        UINT elapse = 0;
        uint64_t due = 0;
        uint64_t serial = 0;
        TIMERPROC proc = nullptr;
    };
    bool RunDueTimer();
    void Wake();

    std::thread::id m_thread;
    mutable std::mutex m_lock;  // guards m_items and m_wake
    std::deque<Item> m_items;
    std::function<void()> m_wake;
    std::map<std::pair<HWND, UINT_PTR>, Timer> m_timers;
    uint64_t m_timerSerial = 0;
    std::function<void(const MSG&)> m_dispatch;
    std::function<bool()> m_painter;
    bool m_quit = false;
    int m_quitCode = 0;
};

// The calling thread's queue: pump helpers for tests and loops.
int RunUntilIdle();
int RunFor(platform::ManualClock& clock, uint64_t ms);

}  // namespace window
