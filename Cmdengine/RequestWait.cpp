/*
 * Pauses that give way to a cancelled request. Each wait loops in steps of at most kStepMs and
 * looks at the request before each step; it returns true on cancellation and false once the time
 * is up or the answer came. A null request counts as not cancelled.
 */
#include "Cmdengine/RequestWait.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvSettings.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace cmdengine {

namespace {
// A cancelled request ends a pause within this much clock time.
constexpr DWORD kStepMs = 20;

bool Cancelled(CAsyncObject* request)
{
    return request && request->IsShutdown(0);
}
} // namespace

bool WaitOnRequest(CAsyncObject* request, DWORD ms)
{
    for (DWORD left = ms;;) {
        // Looked at before the time left, so a pause of 0 ms still reports a cancelled request. A
        // pause of 50 ms sleeps 20, 20 and 10.
        if (Cancelled(request))
            return true;
        if (left == 0)
            return false;
        const DWORD step = std::min(left, kStepMs);
        Sleep(step);
        left -= step;
    }
}

bool WaitForTheRouter(CAsyncObject* request, DWORD ms)
{
    auto clock = platform::CurrentClock();
    const uint64_t deadline = clock->MonotonicMs() + ms;
    const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (Cancelled(request))
            return true;
        const uint64_t now = clock->MonotonicMs();
        // The real deadline ends the pause when the platform clock stands still or runs slowly.
        // Leaving here also keeps deadline - now from wrapping below zero.
        if (now >= deadline || std::chrono::steady_clock::now() >= realDeadline)
            return false;
        const auto slice = std::min<std::chrono::nanoseconds>(clock->RealTimeFor(std::min<uint64_t>(deadline - now, kStepMs)),
                                                              std::chrono::milliseconds(kStepMs));
        std::this_thread::sleep_for(slice);
    }
}

bool WaitForAnswer(CAsyncObject* request, CCommandTarget* target, DWORD ms)
{
    const DWORD settle = std::min(static_cast<DWORD>(CQorvSettings::AnswerSettleMs()), ms);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (Cancelled(request))
            return true;
        const ULONGLONG spent = GetTickCount64() - start;
        if (spent >= ms)
            return false;
        const DWORD left = static_cast<DWORD>(ms - spent);
        const HRESULT hr = target ? target->WaitUntilAnswered(std::min(left, kStepMs), settle) : ROUTER_E_NOT_CONNECTED;
        if (hr == S_OK)
            return Cancelled(request);
        // S_FALSE keeps the loop watching; with another result, as for a null target, the rest of
        // the time is waited out.
        if (hr != S_FALSE)
            return WaitOnRequest(request, left);
    }
}

} // namespace cmdengine
