/*
 * Checks locks, interlocked operations, events, waits on one or several handles, threads, and the
 * clock that the timed calls use. Helper threads capture locals by reference, so tests join them
 * or wait for a signal from them before leaving the scope. Tests with virtual time install a
 * manual or scaled clock for their duration, which lets waits of two minutes finish quickly.
 * Return values are compared exactly, because they tell callers which handle was signalled or why
 * a wait ended.
 */
#include "Platform/Clock.h"
#include "Platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Owns a HANDLE for the length of a test.
struct Handle {
    // Takes ownership. Being explicit, it cannot wrap a borrowed handle by accident and close it.
    // Null is accepted, so a failed creation can still be asserted on afterwards.
    explicit Handle(HANDLE h) : h(h) {}
    ~Handle()
    {
        if (h)
            CloseHandle(h);
    }
    // A copy would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Lets the wrapper be passed straight to the handle functions, which borrow the value while
    // ownership stays here.
    operator HANDLE() const { return h; }
    HANDLE h;
};

// ---- Locks ----

TEST(CriticalSectionTest, RecursiveAndExclusive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs); // the owner may enter again
    // This is the third entry by the same thread, so three leaves are needed below before another
    // thread can get in.
    ASSERT_TRUE(TryEnterCriticalSection(&cs));

    std::atomic<int> otherGot{-1};
    // The attempt needs a second thread, since the owner would be let in again. Joining at once
    // settles otherGot before it is read.
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGot, FALSE);

    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        // The thread that entered must also leave, otherwise the section would still be held when
        // it is deleted.
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGot, TRUE);
    DeleteCriticalSection(&cs);
}

TEST(CriticalSectionTest, CountsStayExactUnderContention)
{
    CCriticalSection lock;
    long plain = 0;
    LONG interlocked = 0;
    long wide = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                lock.Lock();
                // Locking twice checks that nested entry also works while other threads compete.
                lock.Lock();
                // An ordinary variable guarded by the lock alone, so a gap in the exclusion could
                // show up as lost increments. Eight threads with 5000 rounds give 40000.
                ++plain;
                lock.Unlock();
                lock.Unlock();
                InterlockedIncrement(&interlocked);
                InterlockedExchangeAdd(&wide, 2);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(plain, 40000);
    EXPECT_EQ(interlocked, 40000);
    EXPECT_EQ(wide, 80000);
}

TEST(InterlockedTest, AnswersTheDocumentedValues)
{
    LONG v = 5;
    // Increment and decrement return the new value, while the exchange calls return the old one.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    // The new value comes before the expected one: 1 is stored if v equals 8, but v is 9.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9); // no match: unchanged
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);

    // A value above 32 bits shows that the operation works on the full width.
    LONG_PTR big = LONG_PTR{1} << 40;
    EXPECT_EQ(InterlockedIncrement(&big), (LONG_PTR{1} << 40) + 1);

    int x = 0, y = 0;
    PVOID p = &x;
    // The expected value is &y but p holds &x, so nothing is stored.
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &y, &y), &x);
    EXPECT_EQ(p, &x);
    EXPECT_EQ(InterlockedExchangePointer(&p, &y), &x);
    EXPECT_EQ(p, &y);
}

// ---- Events and waits ----

TEST(EventTest, ManualStaysSetAutoResetsAfterOneWait)
{
    // The second argument selects manual reset and the third the initial state: this event starts
    // unset, the automatic one set.
    Handle manual(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle automatic(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    ASSERT_NE(manual.h, nullptr);

    // A timeout of 0 polls the state without blocking.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);

    // An invalid handle is reported as a failure, distinct from a timeout.
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(EventTest, AutoResetReleasesExactlyOneWaiterPerSet)
{
    Handle ev(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            // A successful wait consumes the set state, so one set cannot release two waiters.
            // Each thread adds at most 1.
            if (WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0)
                ++woke;
        });
    // Sets made before a waiter arrives collapse into one; keep setting until all woke.
    while (woke < 3) {
        // Setting an event that is already set changes nothing, so a pass may wake nobody. A set
        // left over after the last wake-up has no waiter and does no harm.
        SetEvent(ev);
        std::this_thread::yield();
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woke, 3);
}

TEST(EventTest, WaitForMultipleAnyAndAll)
{
    Handle a(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle b(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    // The position in this array decides the result: a answers WAIT_OBJECT_0, b one more.
    const HANDLE both[] = {a, b};

    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(b);
    // The event b is manual, so it stays set for the checks that follow.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    // All: b alone is not enough, and nothing is taken.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(a);
    // Waiting for all handles gives WAIT_OBJECT_0, with no index to report.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    // The auto-reset one was taken, the manual one stays set.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    // Lowest index first when several are set.
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);

    // One null entry fails the whole call, as does a count of zero.
    const HANDLE bad[] = {a, nullptr};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
}

// A waitable object of another layer (not built on platform::WaitableObject).
class FlagObject : public KernelObject {
public:
    // Atomic, because one thread sets it while another waits. Setting it notifies nobody, so a
    // waiter learns of the change just by calling Wait again.
    std::atomic<bool> flag{false};
    DWORD Wait(DWORD) override { return flag ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
};

TEST(EventTest, WaitForMultipleAcceptsObjectsOfOtherLayers)
{
    // Nobody advances this clock, so the infinite wait below must notice the flag without any
    // virtual time passing.
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);
    Handle ev(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    auto* foreign = new FlagObject;
    // Ownership passes to other. The plain pointer stays in use for setting the flag and must not
    // outlive it.
    Handle other(static_cast<KernelObject*>(foreign));
    const HANDLE both[] = {ev, other};

    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    std::thread setter([&] { foreign->flag = true; });
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(ev);
    // The flag is not reset by waiting, so once ev is set too, both are ready and the timeout does
    // not matter.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 1000), WAIT_OBJECT_0);
}

// ---- Threads ----

DWORD AddOne(LPVOID p)
{
    InterlockedIncrement(static_cast<LONG*>(p));
    // Becomes the exit code that the test reads back.
    return 7;
}

TEST(ThreadTest, HandleIsSignalledAtTheEndWithTheExitCode)
{
    LONG count = 0;
    DWORD id = 0;
    Handle t(CreateThread(nullptr, 0, &AddOne, &count, 0, &id));
    ASSERT_NE(t.h, nullptr);
    EXPECT_NE(id, 0u);
    // The handle is signalled when the thread ends, so count and the exit code are read after this
    // wait.
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(count, 1);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
}

TEST(ThreadTest, SuspendedThreadRunsOnResumeAndKnowsItsId)
{
    Handle go(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    // Zero stands for a body that has not run yet. The check before the resume relies on it.
    std::atomic<DWORD> seenId{0};
    DWORD id = 0;
    // The body uses go and seenId by reference, so the test must see the thread end before it
    // returns.
    Handle t(CreateThread(
        [&]() -> DWORD {
            seenId = GetCurrentThreadId();
            return WaitForSingleObject(go, INFINITE) == WAIT_OBJECT_0 ? 0 : 1;
        },
        CREATE_SUSPENDED, &id));
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(seenId, 0u); // not started
    // ResumeThread returns the previous suspend count, 1 for a thread created suspended.
    EXPECT_EQ(ResumeThread(t), 1u);
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seenId, id);
    EXPECT_NE(id, GetCurrentThreadId());
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 0u);
}

TEST(ThreadTest, ClosingTheHandleEarlyLeavesTheThreadRunning)
{
    Handle done(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle release(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    // Kept as a raw handle because it is closed while the thread still runs.
    HANDLE t = CreateThread([&]() -> DWORD {
        WaitForSingleObject(release, INFINITE);
        SetEvent(done);
        return 0;
    });
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(CloseHandle(t));
    // The thread is let go after its handle was closed, so the done signal proves that it ran on
    // without it.
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
}

TEST(ThreadTest, AThrowingBodyEndsTheThreadWithAFailureCode)
{
    // An exception leaving a std::thread body would end the process. Here it has to become an exit
    // code with all bits set, and the handle must still be signalled.
    Handle t(CreateThread([]() -> DWORD { throw 1; }));
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 0xFFFFFFFFu);
}

// ---- The replaceable clock ----

TEST(ClockTest, TickCountWrapsAt32Bits)
{
    auto clock = std::make_shared<platform::ManualClock>(0xFFFFFF00u);
    platform::ScopedClock use(clock);
    const DWORD before = GetTickCount();
    EXPECT_EQ(before, 0xFFFFFF00u);
    // No other thread moves the manual clock, so Sleep itself must advance it. 0xFFFFFF00 + 0x200
    // is 0x100000100, whose low 32 bits are 0x100.
    Sleep(0x200);
    const DWORD after = GetTickCount();
    EXPECT_EQ(after, 0x100u);
    EXPECT_EQ(static_cast<DWORD>(after - before), 0x200u); // unsigned difference still right
    EXPECT_EQ(GetTickCount64(), 0x100000100u);
}

TEST(ClockTest, LongWaitsRunFastUnderAScaledClock)
{
    // 120 virtual seconds pass in about 12 real milliseconds.
    platform::ScopedClock use(std::make_shared<platform::ScaledClock>(10000.0));
    Handle ev(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(ev, 120000), WAIT_TIMEOUT);
    // The lower bound catches a wait that ends early. There is no upper bound, because a
    // scheduling delay is multiplied by the scale as well.
    EXPECT_GE(GetTickCount() - start, 120000u);

    const HANDLE one[] = {ev};
    EXPECT_EQ(WaitForMultipleObjects(1, one, FALSE, 120000), WAIT_TIMEOUT);

    const DWORD sleepStart = GetTickCount();
    Sleep(120000);
    EXPECT_GE(GetTickCount() - sleepStart, 120000u);
}

TEST(ClockTest, ManualClockTimesOutOnlyWhenAdvancedButSignalsWakeAtOnce)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);
    Handle ev(CreateEvent(nullptr, FALSE, FALSE, nullptr));

    // A signal ends a long wait although no virtual time passes.
    std::atomic<DWORD> result{0xDEAD};
    // It does not matter whether the set comes before or after this wait begins: the event stays
    // set until the waiter takes it.
    std::thread waiter([&] { result = WaitForSingleObject(ev, 120000); });
    SetEvent(ev);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);

    // Without a signal the wait ends when virtual time, moved by another thread, reaches its
    // deadline, and not before.
    std::atomic<bool> stop{false};
    std::thread advancer([&] {
        while (!stop) {
            // The deadline takes 240 steps of 500 ms, at least 48 real milliseconds with the pause
            // between them.
            clock->Advance(500);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(ev, 120000), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 120000u);
    // Stopped and joined at the end, since the thread uses clock and stop by reference.
    stop = true;
    advancer.join();
}

TEST(ClockTest, WaitForServesOwnConditionVariables)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);
    std::mutex m;
    std::condition_variable cv;
    bool flag = false;

    // Taken before the setter starts, so the setter can change the flag once WaitFor gives the
    // mutex up while waiting.
    std::unique_lock<std::mutex> lk(m);
    // With a timeout of 0 the unmet condition gives false at once.
    EXPECT_FALSE(platform::WaitFor(lk, cv, 0, [&] { return flag; }));
    std::thread setter([&] {
        std::lock_guard<std::mutex> g(m);
        flag = true;
        cv.notify_all();
    });
    EXPECT_TRUE(platform::WaitFor(lk, cv, 60000, [&] { return flag; }));
    // WaitFor returns with the mutex held again, so it is released by hand here.
    lk.unlock();
    setter.join();
}

TEST(ClockTest, SetClockNullRestoresTheRealClock)
{
    auto manual = std::make_shared<platform::ManualClock>(5);
    // SetClock returns the clock it replaces, which is kept so that the last line can put it back
    // for later tests.
    auto previous = platform::SetClock(manual);
    EXPECT_EQ(platform::CurrentClock(), manual);
    EXPECT_EQ(platform::SetClock(nullptr), manual);
    EXPECT_NE(dynamic_cast<platform::RealClock*>(platform::CurrentClock().get()), nullptr);
    platform::SetClock(previous);
}

} // namespace
