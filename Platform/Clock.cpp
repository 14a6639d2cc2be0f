/*
 * Supplies the real, scaled and manual clocks and the process-wide slot that holds the one in use.
 * The free functions at the end fetch that clock through CurrentClock and pass the call on, so a
 * swap through SetClock redirects tick counts and sleeps together. One mutex guards the slot;
 * ManualClock has another for its two times. A waiter asks RealTimeFor how long to block, then
 * reads the clock again.
 */
#include "Platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace platform {

namespace {

int64_t RealWallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::mutex& ClockMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<IClock>& ClockSlot()
{
    // Never destroyed: threads may still read the clock while the process exits.
    static auto* clock = new std::shared_ptr<IClock>(std::make_shared<RealClock>());
    return *clock;
}

// Longest real slice a waiter blocks under a test clock before it looks at the clock again.
constexpr std::chrono::milliseconds kPollSlice{1};
// Longest real slice of any wait (keeps time-point arithmetic far from overflow).
constexpr uint64_t kMaxSliceMs = 3600 * 1000;

} // namespace

int64_t RealClock::WallMs() { return RealWallMs(); }

uint64_t RealClock::MonotonicMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::SleepMs(uint64_t ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::chrono::nanoseconds RealClock::RealTimeFor(uint64_t virtualMs)
{
    // One slice covers at most an hour; a waiter with more time left comes back and asks again.
    return std::chrono::milliseconds(std::min(virtualMs, kMaxSliceMs));
}

// RealTimeFor divides by the factor, so one that is not above zero becomes 1.0.
ScaledClock::ScaledClock(double factor, uint64_t startTickMs, int64_t startWallMs)
    : m_factor(factor > 0 ? factor : 1.0), m_startTick(startTickMs),
      m_startWall(startWallMs >= 0 ? startWallMs : RealWallMs()),
      m_realStart(std::chrono::steady_clock::now())
{
}

uint64_t ScaledClock::MonotonicMs()
{
    using namespace std::chrono;
    const double realMs = duration<double, std::milli>(steady_clock::now() - m_realStart).count();
    return m_startTick + static_cast<uint64_t>(realMs * m_factor);
}

int64_t ScaledClock::WallMs()
{
    // Derived from the tick count, so both times advance at the same rate.
    return m_startWall + static_cast<int64_t>(MonotonicMs() - m_startTick);
}

void ScaledClock::SleepMs(uint64_t ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    const uint64_t deadline = MonotonicMs() + ms;
    // Loops because one slice covers at most an hour of virtual time. At factor 1000, a sleep of
    // 120000 ms asks for 120 ms of real time.
    for (uint64_t now = MonotonicMs(); now < deadline; now = MonotonicMs())
        std::this_thread::sleep_for(RealTimeFor(deadline - now));
}

std::chrono::nanoseconds ScaledClock::RealTimeFor(uint64_t virtualMs)
{
    const double ns = static_cast<double>(std::min(virtualMs, kMaxSliceMs)) * 1e6 / m_factor;
    // Rounding up and the floor of 1000 ns keep a high factor from giving zero-length waits that
    // would spin.
    return std::chrono::nanoseconds(std::max<int64_t>(1000, static_cast<int64_t>(std::ceil(ns))));
}

ManualClock::ManualClock(uint64_t startTickMs, int64_t startWallMs)
    : m_tick(startTickMs), m_wall(startWallMs)
{
}

int64_t ManualClock::WallMs()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_wall;
}

uint64_t ManualClock::MonotonicMs()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_tick;
}

void ManualClock::SleepMs(uint64_t ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        Advance(ms);
}

std::chrono::nanoseconds ManualClock::RealTimeFor(uint64_t)
{
    return kPollSlice;
}

void ManualClock::Advance(uint64_t ms)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_tick += ms;
    m_wall += static_cast<int64_t>(ms);
}

void ManualClock::SetWallMs(int64_t wallMs)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_wall = wallMs;
}

std::shared_ptr<IClock> CurrentClock()
{
    std::lock_guard<std::mutex> lk(ClockMutex());
    // Answers a copy made under the lock, which keeps the clock alive for the caller even if
    // SetClock replaces it meanwhile.
    return ClockSlot();
}

std::shared_ptr<IClock> SetClock(std::shared_ptr<IClock> clock)
{
    if (!clock)
        clock = std::make_shared<RealClock>();
    std::lock_guard<std::mutex> lk(ClockMutex());
    std::swap(ClockSlot(), clock);
    return clock;
}

} // namespace platform

DWORD GetTickCount()
{
    // A clock at 0xFFFFFF00 that moves on by 500 ms answers 244 here.
    return static_cast<DWORD>(platform::CurrentClock()->MonotonicMs() & 0xFFFFFFFFu);
}

ULONGLONG GetTickCount64()
{
    return platform::CurrentClock()->MonotonicMs();
}

void Sleep(DWORD ms)
{
    // A quarter of the 64-bit range stands for an endless sleep and can still be added to a tick
    // count without overflow.
    platform::CurrentClock()->SleepMs(ms == INFINITE ? UINT64_MAX / 4 : ms);
}
