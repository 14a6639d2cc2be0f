// CCountdown: a budget of seconds counted on the platform clock, not in timer messages: a page
// that is told late (a busy PC, a held message pump) still shows the time really left and ends
// the budget when its time has passed.
#pragma once

#include "Platform/Clock.h"

#include <algorithm>
#include <cstdint>

class CCountdown {
public:
    // Starts a budget of seconds from now.
    void Start(int seconds)
    {
        m_endMs = GetTickCount64() + static_cast<ULONGLONG>(std::max(seconds, 0)) * 1000;
        m_running = true;
    }
    void Stop() { m_running = false; }
    bool Running() const { return m_running; }
    // Whole seconds left, rounded up; 0 when stopped or spent.
    int Left() const
    {
        if (!m_running)
            return 0;
        const ULONGLONG now = GetTickCount64();
        return now >= m_endMs ? 0 : static_cast<int>((m_endMs - now + 999) / 1000);
    }
    // A running budget that has less than seconds left gets that much from now; true when that
    // moved its end.
    bool KeepAtLeast(int seconds)
    {
        if (!m_running)
            return false;
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(std::max(seconds, 0)) * 1000;
        if (end <= m_endMs)
            return false;
        m_endMs = end;
        return true;
    }

private:
    ULONGLONG m_endMs = 0;
    bool m_running = false;
};
