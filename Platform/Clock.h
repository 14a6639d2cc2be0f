// The one clock behind every wait, sleep and tick count, replaceable by tests.
//
// Production code uses the free functions (Sleep, GetTickCount, platform::WaitFor, CTime's
// GetCurrentTime). Tests swap the clock:
//
//   auto clk = std::make_shared<platform::ScaledClock>(1000);   // 1000 virtual ms per real ms
//   platform::ScopedClock use(clk);                              // restored at scope end
//   Sleep(120000);                                              // returns after ~120 real ms
//
//   auto man = std::make_shared<platform::ManualClock>(0xFFFFFF00u);  // tick count near the wrap
//   platform::ScopedClock use(man);
//   Sleep(500);            // returns at once, virtual time +500 ms (GetTickCount has wrapped)
//   man->Advance(1000);    // moves virtual time; timed waits whose deadline passed end
//
// Under ManualClock a timed wait (event, thread, WaitFor) only times out when virtual time reaches
// its deadline through Advance/Sleep from any thread; a signal still wakes it at once.
#pragma once

#include "Platform/WinTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    // Wall time: milliseconds since 1970-01-01 00:00 UTC.
    virtual int64_t WallMs() = 0;
    // Monotonic milliseconds since an arbitrary start; GetTickCount is its low 32 bits.
    virtual uint64_t MonotonicMs() = 0;
    // Blocks the calling thread while ms of this clock's time pass.
    virtual void SleepMs(uint64_t ms) = 0;
    // Longest real time a waiter should block before re-reading MonotonicMs() when virtualMs of
    // clock time remain until its deadline.
    virtual std::chrono::nanoseconds RealTimeFor(uint64_t virtualMs) = 0;
};

// The real clock: system wall time, steady clock, real sleeps.
class RealClock : public IClock {
public:
    int64_t WallMs() override;
    uint64_t MonotonicMs() override;
    void SleepMs(uint64_t ms) override;
    std::chrono::nanoseconds RealTimeFor(uint64_t virtualMs) override;
};

// Virtual time runs `factor` times faster than real time. Wall time starts at startWallMs (default:
// the real wall time now) and the tick count at startTickMs.
class ScaledClock : public IClock {
public:
    explicit ScaledClock(double factor, uint64_t startTickMs = 0, int64_t startWallMs = -1);
    int64_t WallMs() override;
    uint64_t MonotonicMs() override;
    void SleepMs(uint64_t ms) override;
    std::chrono::nanoseconds RealTimeFor(uint64_t virtualMs) override;

private:
    double m_factor;
    uint64_t m_startTick;
    int64_t m_startWall;
    std::chrono::steady_clock::time_point m_realStart;
};

// Virtual time moves only through Advance, SetWallMs or Sleep (which advances at once). Wall time
// starts at startWallMs, by default a fixed midday (kManualClockWallMs), never the real day: what a
// test sees does not depend on the day it runs.
class ManualClock : public IClock {
public:
    static constexpr int64_t kManualClockWallMs = 1741780800000;  // 2025-03-12 12:00:00 UTC, a Wednesday
    explicit ManualClock(uint64_t startTickMs = 0, int64_t startWallMs = kManualClockWallMs);
    int64_t WallMs() override;
    uint64_t MonotonicMs() override;
    void SleepMs(uint64_t ms) override;
    std::chrono::nanoseconds RealTimeFor(uint64_t virtualMs) override;

    void Advance(uint64_t ms);
    // Sets the wall time without moving the monotonic time (a clock change on the PC).
    void SetWallMs(int64_t wallMs);

private:
    std::mutex m_mutex;
    uint64_t m_tick;
    int64_t m_wall;
};

// The current clock (never null).
std::shared_ptr<IClock> CurrentClock();
// Replaces the clock; nullptr restores the real one. Answers the previous clock.
std::shared_ptr<IClock> SetClock(std::shared_ptr<IClock> clock);

class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<IClock> clock) : m_prev(SetClock(std::move(clock))) {}
    ~ScopedClock() { SetClock(m_prev); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::shared_ptr<IClock> m_prev;
};

// Waits on cv (lk held) until pred() holds or ms of clock time pass (INFINITE: for ever).
// Answers pred()'s final value. The notifier must notify cv after changing what pred reads.
template <class Pred>
bool WaitFor(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, DWORD ms, Pred pred)
{
    if (ms == INFINITE) {
        cv.wait(lk, pred);
        return true;
    }
    if (pred())
        return true;
    if (ms == 0)
        return false;
    auto clk = CurrentClock();
    const uint64_t deadline = clk->MonotonicMs() + ms;
    for (;;) {
        if (pred())
            return true;
        const uint64_t now = clk->MonotonicMs();
        if (now >= deadline)
            return false;
        cv.wait_for(lk, clk->RealTimeFor(deadline - now));
    }
}

} // namespace platform

// Milliseconds of the platform clock; wraps at 32 bits (about 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Sleeps ms of platform-clock time; Sleep(0) yields.
void Sleep(DWORD ms);
