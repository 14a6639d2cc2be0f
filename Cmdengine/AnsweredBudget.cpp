/*
 * Keeps a snapshot of two running totals taken at the start, so a renewal can tell an answer given
 * since then from older traffic and the commands sent come out as a difference.
 */
#include "Cmdengine/AnsweredBudget.h"

#include "Cmdengine/CommandTarget.h"
#include "Linkwire/RouterHeard.h"

void CAnsweredBudget::Start(int seconds)
{
    m_clock.Start(seconds);
    m_heardAtStart = linkwire::HeardFromRouters().chars;
    m_sentAtStart = cmdengine::CommandsSentToRouters();
    m_renewed = false;
}

void CAnsweredBudget::Stop()
{
    m_clock.Stop();
    m_renewed = false;
}

bool CAnsweredBudget::Renew()
{
    const linkwire::Heard heard = linkwire::HeardFromRouters();
    if (!m_clock.Running() || heard.chars == m_heardAtStart || GetTickCount64() - heard.atMs >= ROUTER_DEFAULT_TIMEOUT_MS)
        return false;
    if (!m_clock.KeepAtLeast(kKeepWhileAnswered))
        return false;
    // Reached only when the clock took the extension, so a refused one leaves Renewed() as it was.
    m_renewed = true;
    return true;
}

uint64_t CAnsweredBudget::CommandsSent() const
{
    const uint64_t now = cmdengine::CommandsSentToRouters();
    return now >= m_sentAtStart ? now - m_sentAtStart : 0;
}
