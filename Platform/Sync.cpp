/*
 * Implements Win32-style locks, events, threads and waits on the C++ standard library. Events and
 * threads are WaitableObjects whose state sits under one shared mutex; a change is made under that
 * mutex, then NotifyAll wakes the waiters, which recheck their own condition. A satisfied wait
 * calls ConsumeLocked before unlocking, so setting an auto-reset event lets one wait through.
 * WaitForMultipleObjects works the same way when its handles are all WaitableObjects and otherwise
 * polls with Wait(0). A ThreadObject is referenced by both its handle and its running thread.
 */
#include "Platform/Sync.h"

#include "Platform/Clock.h"

#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

// ---- Critical sections ----

void InitializeCriticalSection(CRITICAL_SECTION*) {}
// Both calls are empty because the mutex member is built and destroyed with the structure.
void DeleteCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSection(CRITICAL_SECTION* cs)
{
    if (cs)
        cs->mutex.lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* cs)
{
    if (cs)
        cs->mutex.unlock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs)
{
    return cs && cs->mutex.try_lock() ? TRUE : FALSE;
}

// ---- Waitable objects ----

namespace platform {

namespace {
std::condition_variable& SyncCv()
{
    static auto* cv = new std::condition_variable; // never destroyed: detached threads may notify late
    return *cv;
}
} // namespace

// One mutex for all objects lets a wait on several handles test and consume them in a single step.
// It is never destroyed, so detached threads can still lock it during exit.
std::mutex& WaitableObject::SyncMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

void WaitableObject::NotifyAll()
{
    SyncCv().notify_all();
}

DWORD WaitableObject::Wait(DWORD ms)
{
    std::unique_lock<std::mutex> lk(SyncMutex());
    if (!WaitFor(lk, SyncCv(), ms, [this] { return IsSignaledLocked(); }))
        return WAIT_TIMEOUT;
    // Still under the lock that saw the signal, so no other waiter can take it in between.
    ConsumeLocked();
    return WAIT_OBJECT_0;
}

} // namespace platform

namespace {

using platform::WaitableObject;

class EventObject final : public WaitableObject {
public:
    EventObject(bool manual, bool initial) : m_manual(manual), m_signaled(initial) {}
    bool IsSignaledLocked() const override { return m_signaled; }
    void ConsumeLocked() override
    {
        if (!m_manual)
            m_signaled = false;
    }
    void Set(bool on)
    {
        {
            std::lock_guard<std::mutex> lk(SyncMutex());
            m_signaled = on;
        }
        // Clearing the event cannot satisfy a wait, so only setting it wakes the waiters.
        if (on)
            NotifyAll();
    }

private:
    const bool m_manual;
    bool m_signaled;
};

EventObject* AsEvent(HANDLE h)
{
    return dynamic_cast<EventObject*>(ToKernelObject(h));
}

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId()
{
    // fetch_add answers the old value, so the first id is 1. When the counter wraps to 0, that
    // value is skipped because t_threadId uses 0 for "no id yet".
    DWORD id = g_nextThreadId.fetch_add(1);
    if (id == 0) // after a wrap
        id = g_nextThreadId.fetch_add(1);
    return id;
}

class ThreadObject final : public WaitableObject {
public:
    ThreadObject(std::function<DWORD()> body, bool suspended)
        : m_body(std::move(body)), m_suspended(suspended), m_id(NewThreadId())
    {
    }
    bool IsSignaledLocked() const override { return m_ended; }
    DWORD Id() const { return m_id; }

    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> lk(SyncMutex());
        return m_ended ? m_exitCode : STILL_ACTIVE;
    }

    // Answers the previous suspend count.
    DWORD Resume()
    {
        DWORD prev;
        {
            std::lock_guard<std::mutex> lk(SyncMutex());
            // Suspension is a flag, not a count: the first call on a suspended thread answers 1
            // and lets it run, later calls answer 0.
            prev = m_suspended ? 1 : 0;
            m_suspended = false;
        }
        NotifyAll();
        return prev;
    }

    // Runs on the new thread, which holds a reference until it has finished.
    void Run()
    {
        // Set before the body runs, so GetCurrentThreadId inside it gives the id CreateThread
        // reported.
        t_threadId = m_id;
        {
            std::unique_lock<std::mutex> lk(SyncMutex());
            platform::WaitFor(lk, platform::SyncCv(), INFINITE, [this] { return !m_suspended; });
        }
        DWORD code;
        try {
            code = m_body();
        } catch (...) {
            // An exception leaving a std::thread function would end the process, so it becomes
            // exit code -1 instead.
            code = static_cast<DWORD>(-1);
        }
        // Destroys what the callable captured before the thread is signalled, and outside the
        // lock, since those destructors may themselves use events or threads.
        m_body = nullptr;
        {
            std::lock_guard<std::mutex> lk(SyncMutex());
            m_exitCode = code;
            m_ended = true;
        }
        NotifyAll();
        // May delete this object if the handle is already closed, so it has to stay the last
        // statement.
        Release();
    }

private:
    std::function<DWORD()> m_body;
    bool m_suspended;
    bool m_ended = false;
    DWORD m_exitCode = STILL_ACTIVE;
    const DWORD m_id;
};

// The handle GetCurrentThread gives: accepted everywhere, never signalled.
class CurrentThreadObject final : public WaitableObject {
public:
    bool IsSignaledLocked() const override { return false; }
};

ThreadObject* AsThread(HANDLE h)
{
    return dynamic_cast<ThreadObject*>(ToKernelObject(h));
}

} // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCSTR)
{
    return static_cast<KernelObject*>(new EventObject(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    EventObject* e = AsEvent(event);
    if (!e)
        return FALSE;
    e->Set(true);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    EventObject* e = AsEvent(event);
    if (!e)
        return FALSE;
    e->Set(false);
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return WAIT_FAILED;
    std::vector<KernelObject*> objects(count);
    std::vector<WaitableObject*> waitables(count);
    bool allOurs = true;
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = ToKernelObject(handles[i]);
        if (!objects[i])
            return WAIT_FAILED;
        waitables[i] = dynamic_cast<WaitableObject*>(objects[i]);
        allOurs = allOurs && waitables[i];
    }

    if (allOurs) {
        std::unique_lock<std::mutex> lk(WaitableObject::SyncMutex());
        DWORD hit = 0;
        // Runs under the shared lock. With several objects signalled the lowest index wins: if 1
        // and 3 are both set, hit is 1, the result is WAIT_OBJECT_0 + 1 and object 3 keeps its
        // signal.
        auto ready = [&] {
            if (waitAll) {
                for (auto* w : waitables)
                    if (!w->IsSignaledLocked())
                        return false;
                return true;
            }
            for (DWORD i = 0; i < count; ++i) {
                if (waitables[i]->IsSignaledLocked()) {
                    hit = i;
                    return true;
                }
            }
            return false;
        };
        if (!platform::WaitFor(lk, platform::SyncCv(), ms, ready))
            return WAIT_TIMEOUT;
        if (waitAll) {
            for (auto* w : waitables)
                w->ConsumeLocked();
            return WAIT_OBJECT_0;
        }
        waitables[hit]->ConsumeLocked();
        return WAIT_OBJECT_0 + hit;
    }

    // Objects of other layers: poll them on the platform clock.
    auto clk = platform::CurrentClock();
    // With the clock at 5000 and ms 200 the deadline is 5200; INFINITE maps to the largest value,
    // which the clock does not reach.
    const uint64_t deadline = ms == INFINITE ? UINT64_MAX : clk->MonotonicMs() + ms;
    std::vector<bool> done(count, false);
    for (;;) {
        bool all = true;
        for (DWORD i = 0; i < count; ++i) {
            if (done[i])
                continue;
            // A zero wait may already take the signal, so done[i] records the success and later
            // passes skip that object.
            const DWORD r = objects[i]->Wait(0);
            if (r == WAIT_FAILED)
                return WAIT_FAILED;
            if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
                if (!waitAll)
                    return (r == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_ABANDONED) + i;
                done[i] = true;
            } else {
                all = false;
            }
        }
        if (waitAll && all)
            return WAIT_OBJECT_0;
        const uint64_t now = clk->MonotonicMs();
        // Checked after a full pass, so a time-out of 0 still tests the objects once.
        if (now >= deadline)
            return WAIT_TIMEOUT;
        // The time left on the platform clock is converted to real time, and the sleep is capped
        // at 1 ms so that a signal is noticed soon.
        const auto slice = clk->RealTimeFor(deadline == UINT64_MAX ? 1 : deadline - now);
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(slice, std::chrono::milliseconds(1)));
    }
}

// ---- Threads ----

HANDLE CreateThread(std::function<DWORD()> body, DWORD flags, DWORD* threadId)
{
    if (!body)
        return nullptr;
    auto* t = new ThreadObject(std::move(body), (flags & CREATE_SUSPENDED) != 0);
    // Taken before the thread starts, because Run may finish and call Release before this function
    // returns.
    t->AddRef(); // the thread's own reference
    try {
        std::thread([t] { t->Run(); }).detach();
    } catch (...) {
        // No thread was started, so Run will not release its reference: one call gives that back,
        // the other gives back the creator's.
        t->Release();
        t->Release();
        return nullptr;
    }
    // Reading the id is valid even if the thread has already ended, as the handle's reference is
    // still held here.
    if (threadId)
        *threadId = t->Id();
    return static_cast<KernelObject*>(t);
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags, DWORD* threadId)
{
    if (!start)
        return nullptr;
    return CreateThread([start, param] { return start(param); }, flags, threadId);
}

DWORD ResumeThread(HANDLE thread)
{
    ThreadObject* t = AsThread(thread);
    return t ? t->Resume() : static_cast<DWORD>(-1);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    ThreadObject* t = AsThread(thread);
    if (!t || !exitCode)
        return FALSE;
    *exitCode = t->ExitCode();
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int)
{
    return ToKernelObject(thread) ? TRUE : FALSE;
}

int GetThreadPriority(HANDLE)
{
    return THREAD_PRIORITY_NORMAL;
}

// All threads get the same object, and it is not a ThreadObject: ResumeThread answers -1 for it
// and GetExitCodeThread answers FALSE.
HANDLE GetCurrentThread()
{
    static auto* self = new CurrentThreadObject; // one reference kept for ever
    self->AddRef(); // balanced by the caller's CloseHandle, if any
    return static_cast<KernelObject*>(self);
}

DWORD GetCurrentThreadId()
{
    // Threads not started through CreateThread, such as the main one, draw their id here on first
    // use and keep it.
    if (t_threadId == 0)
        t_threadId = NewThreadId();
    return t_threadId;
}
