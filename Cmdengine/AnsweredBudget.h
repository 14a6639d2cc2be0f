// CAnsweredBudget: a budget of seconds on the program's clock for router work, which the routers'
// answers renew while they come: a router that keeps answering, however slowly, is never cut off
// for lack of time, and one that has been quiet past the budget ends it. Once renewed, the seconds
// left are no true figure any more; what is true is the commands sent since the budget started.
#pragma once

#include "Linkwire/Router.h"
#include "Platform/Countdown.h"

#include <cstdint>

class CAnsweredBudget {
public:
    // What a renewal leaves at least: the session's silence limit, the longest a test waits on a
    // quiet line without asking the router anything (a call coming up), and a little more.
    static constexpr int kKeepWhileAnswered = static_cast<int>(ROUTER_DEFAULT_TIMEOUT_MS / 1000) + 20 + 3;

    // Starts a budget of seconds from now; what the routers sent and were sent so far is noted.
    void Start(int seconds);
    void Stop();
    bool Running() const { return m_clock.Running(); }
    // Renews the budget when a router sent something since the start and the last of it within the
    // session's silence limit. Answers whether it did.
    bool Renew();
    // Whole seconds left, rounded up; 0 when stopped or spent.
    int Left() const { return m_clock.Left(); }
    // The budget's own end has passed while a router answered: the seconds left are not a bound.
    bool Renewed() const { return m_clock.Running() && m_renewed; }
    // Commands the routers have answered since the start.
    uint64_t CommandsSent() const;

private:
    CCountdown m_clock;
    uint64_t m_heardAtStart = 0;
    uint64_t m_sentAtStart = 0;
    bool m_renewed = false;
};
