#include "Cmdengine/RequestWait.h"

#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"

#include <algorithm>

namespace cmdengine {

namespace {
// A cancelled request ends a pause within this much clock time.
constexpr DWORD kStepMs = 20;
} // namespace

bool WaitOnRequest(CAsyncObject* request, DWORD ms)
{
    for (DWORD left = ms;;) {
        if (request && request->IsShutdown(0))
            return true;
        if (left == 0)
            return false;
        const DWORD step = std::min(left, kStepMs);
        Sleep(step);
        left -= step;
    }
}

} // namespace cmdengine
