// Locks, events, threads and interlocked counts. Timed waits measure their time-out with the
// platform clock (Platform/Clock.h); a signal wakes a waiter at once.
#pragma once

#include "Platform/Handle.h"
#include "Platform/WinTypes.h"

#include <functional>
#include <mutex>
#include <type_traits>

// ---- Critical sections (recursive) ----

struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    BOOL Lock() { m_mutex.lock(); return TRUE; }
    BOOL Lock(DWORD /*timeout*/) { return Lock(); }
    BOOL Unlock() { m_mutex.unlock(); return TRUE; }
    BOOL TryLock() { return m_mutex.try_lock() ? TRUE : FALSE; }
    // BasicLockable, so std::lock_guard<CCriticalSection> works.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Enters on construction, leaves on destruction.
class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~CCriticalSectionLock() { LeaveCriticalSection(m_cs); }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

// ---- Waitable objects ----

namespace platform {

// Base of the waitable objects of this layer. All of them share one lock and one condition
// variable, so WaitForMultipleObjects can wait on any mix of them. A derived class changes its
// state under SyncLock() and then calls NotifyAll().
class WaitableObject : public KernelObject {
public:
    DWORD Wait(DWORD ms) override;

    // Under SyncLock(): whether a wait would be satisfied now.
    virtual bool IsSignaledLocked() const = 0;
    // Under SyncLock(): a satisfied wait takes the signal (auto-reset events reset, ...).
    virtual void ConsumeLocked() {}

    static std::mutex& SyncMutex();
    static void NotifyAll();
};

} // namespace platform

inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// A HANDLE to a new event (name ignored: events are per process). Close with CloseHandle.
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0 + index of the (first) signalled object, WAIT_TIMEOUT, or WAIT_FAILED for bad
// arguments. With waitAll the objects are taken together, once all are signalled.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);

// ---- Threads ----

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
inline constexpr DWORD CREATE_SUSPENDED = 0x4;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Starts a thread running start(param). The HANDLE is signalled when the thread has ended; close
// it with CloseHandle (the thread runs on). With CREATE_SUSPENDED it starts on ResumeThread.
// Answers nullptr when the thread cannot be made.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, DWORD* threadId);
// The same for any callable.
HANDLE CreateThread(std::function<DWORD()> body, DWORD flags = 0, DWORD* threadId = nullptr);
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then its return value.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Accepted; has no effect.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
HANDLE GetCurrentThread();
// A small process-unique number, never 0; the same as CreateThread reported.
DWORD GetCurrentThreadId();

// ---- Interlocked operations (on 32-bit and pointer-sized integers) ----

template <class T>
concept InterlockedInt = std::is_integral_v<T> && (sizeof(T) == 4 || sizeof(T) == 8);

template <InterlockedInt T>
inline T InterlockedIncrement(volatile T* p) { return __atomic_add_fetch(p, T(1), __ATOMIC_SEQ_CST); }
template <InterlockedInt T>
inline T InterlockedDecrement(volatile T* p) { return __atomic_sub_fetch(p, T(1), __ATOMIC_SEQ_CST); }
// Answer the previous value.
template <InterlockedInt T>
inline T InterlockedExchange(volatile T* p, std::type_identity_t<T> v)
{
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
template <InterlockedInt T>
inline T InterlockedExchangeAdd(volatile T* p, std::type_identity_t<T> v)
{
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
template <InterlockedInt T>
inline T InterlockedCompareExchange(volatile T* p, std::type_identity_t<T> exchange,
                                    std::type_identity_t<T> comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v)
{
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
