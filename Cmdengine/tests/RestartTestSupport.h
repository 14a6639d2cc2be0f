// A clock for tests in which the router restarts: pauses cost a little real time (1 real ms per
// 200 ms), so the session's 120 s restart wait outlasts the simulator's scaled reload as it
// outlasts a router's.
#pragma once

#include "SessionTestSupport.h"

namespace qorv_test {

class RestartClock : public PauseFreeClock {
public:
    void SleepMs(uint64_t ms) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(ms * 5));
        PauseFreeClock::SleepMs(ms);
    }
};

// Installs a RestartClock over the fixture's clock while it lives.
class UseRestartClock {
public:
    UseRestartClock() : m_use(std::make_shared<RestartClock>()) {}

private:
    platform::ScopedClock m_use;
};

} // namespace qorv_test
