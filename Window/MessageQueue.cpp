/*
 * Keeps posted messages and tasks in one deque and timers in a map, and runs them one unit at a
 * time when PumpOne is called. Post and PostTask append under m_lock and then call Wake. PumpOne
 * takes the front item, or else tries the painter and then RunDueTimer. RunUntilIdle repeats
 * PumpOne, and RunFor moves a manual clock between timers as well. Timers, the dispatch and paint
 * hooks and the quit state are touched without the lock.
 */
#include "Window/MessageQueue.h"

#include "Platform/Clock.h"

#include <algorithm>

namespace window {
namespace {
thread_local std::shared_ptr<MessageQueue> t_queue;

uint64_t Now()
{
    return platform::CurrentClock()->MonotonicMs();
}
}  // namespace

std::shared_ptr<MessageQueue> MessageQueue::ForThisThread()
{
    if (!t_queue)
        t_queue = std::make_shared<MessageQueue>();
    return t_queue;
}

std::shared_ptr<MessageQueue> MessageQueue::ExistingForThisThread()
{
    return t_queue;
}

MessageQueue::MessageQueue() : m_thread(std::this_thread::get_id()) {}

void MessageQueue::Post(const MSG& msg)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        Item it;
        it.msg = msg;
        m_items.push_back(std::move(it));
    }
    Wake();
}

void MessageQueue::PostTask(std::function<void()> task)
{
    if (!task)
        return;
    {
        std::lock_guard<std::mutex> g(m_lock);
        Item it;
        it.task = std::move(task);
        m_items.push_back(std::move(it));
    }
    Wake();
}

void MessageQueue::SetWakeHandler(std::function<void()> wake)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_wake = std::move(wake);
}

void MessageQueue::Wake()
{
    // The handler is copied under the lock and called after its release. The mutex is not
    // recursive, so a handler that posts or sets a new handler would otherwise deadlock.
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> g(m_lock);
        wake = m_wake;
    }
    if (wake)
        wake();
}

void MessageQueue::PostQuit(int code)
{
    m_quit = true;
    m_quitCode = code;
    Wake();
}

void MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    Timer t;
    // An elapse of 0 becomes 1, so a timer is due past the current time and cannot fire again and
    // again under a standing clock.
    t.elapse = std::max<UINT>(elapseMs, 1);
    t.due = Now() + t.elapse;
    t.serial = ++m_timerSerial;
    t.proc = proc;
    m_timers[{hwnd, id}] = t;
    Wake();
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    return m_timers.erase({hwnd, id}) > 0;
}

void MessageQueue::KillTimers(HWND hwnd)
{
    for (auto it = m_timers.begin(); it != m_timers.end();)
        it = it->first.first == hwnd ? m_timers.erase(it) : std::next(it);
}

bool MessageQueue::HasTimer(HWND hwnd, UINT_PTR id) const
{
    return m_timers.count({hwnd, id}) > 0;
}

uint64_t MessageQueue::NextTimerDue() const
{
    uint64_t next = UINT64_MAX;
    for (const auto& [key, t] : m_timers)
        next = std::min(next, t.due);
    return next;
}

bool MessageQueue::HasPosted() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return !m_items.empty();
}

bool MessageQueue::RunDueTimer()
{
    const uint64_t now = Now();
    const std::pair<HWND, UINT_PTR>* pick = nullptr;
    const Timer* best = nullptr;
    for (const auto& [key, t] : m_timers) {
        if (t.due > now)
            continue;
        // The earliest due time wins; on a tie it is the timer set first, which has the lower
        // serial.
        if (!best || t.due < best->due || (t.due == best->due && t.serial < best->serial)) {
            best = &t;
            pick = &key;
        }
    }
    if (!best)
        return false;
    const auto key = *pick;
    // The next due time is set and proc copied before the call, because the callback may kill this
    // timer and leave t dangling. With due 700, elapse 100 and now 1000, the next due is 1100.
    Timer& t = m_timers[key];
    t.due = now + t.elapse;  // an overdue timer fires once
    const TIMERPROC proc = t.proc;
    MSG msg{key.first, WM_TIMER, key.second, reinterpret_cast<LPARAM>(proc), static_cast<DWORD>(now), {0, 0}};
    if (proc)
        proc(key.first, WM_TIMER, key.second, static_cast<DWORD>(now));
    else if (m_dispatch)
        m_dispatch(msg);
    return true;
}

bool MessageQueue::PumpOne()
{
    Item it;
    bool have = false;
    {
        // The item leaves the queue under the lock but runs without it, so a task or message
        // handler may post more work.
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_items.empty()) {
            it = std::move(m_items.front());
            m_items.pop_front();
            have = true;
        }
    }
    if (have) {
        if (it.task)
            it.task();
        else if (m_dispatch)
            m_dispatch(it.msg);
        return true;
    }
    if (m_painter && m_painter())
        return true;
    return RunDueTimer();
}

int MessageQueue::RunUntilIdle(int maxUnits)
{
    int n = 0;
    while (n < maxUnits && PumpOne())
        ++n;
    return n;
}

// The clock must be the one CurrentClock answers, as RunDueTimer reads that; otherwise a timer due
// here might not fire and the loop would not end. From 0 with ms 250 and a 100 ms timer, the clock
// stops at 100, 200 and 250. A timer due exactly at the end still fires.
int MessageQueue::RunFor(platform::ManualClock& clock, uint64_t ms)
{
    const uint64_t end = clock.MonotonicMs() + ms;
    int n = RunUntilIdle();
    for (;;) {
        const uint64_t next = NextTimerDue();
        const uint64_t now = clock.MonotonicMs();
        if (next > end) {
            if (end > now)
                clock.Advance(end - now);
            return n + RunUntilIdle();
        }
        if (next > now)
            clock.Advance(next - now);
        n += RunUntilIdle();
    }
}

int RunUntilIdle()
{
    return MessageQueue::ForThisThread()->RunUntilIdle();
}

int RunFor(platform::ManualClock& clock, uint64_t ms)
{
    return MessageQueue::ForThisThread()->RunFor(clock, ms);
}

}  // namespace window
