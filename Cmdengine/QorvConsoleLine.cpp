/*
 * Builds the two commands that enter the console line and set its exec time-out, and sends them in
 * one run while the connection is held. Configure gets the minutes from LineExecTimeout, which
 * settles the default and the upper limit, so a missing line or a value out of range ends the call
 * before anything is sent. KeepCurrent and Test succeed without doing anything.
 */
#include "Cmdengine/QorvConsoleLine.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/Line.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

namespace {

constexpr int kDefaultExecTimeout = 10;
constexpr int kLongestExecTimeout = 35791;

} // namespace

HRESULT LineExecTimeout(CLine* line, int* minutes)
{
    if (!line || !minutes)
        return E_POINTER;
    const HRESULT hr = line->GetExecTimeout(minutes);
    if (FAILED(hr))
        return hr;
    // every line gets one: the session itself leaves "no exec-timeout" on the line it runs over
    if (*minutes < 0)
        *minutes = kDefaultExecTimeout;
    // A stored -1 comes back as 10, 0 stays 0, and 35792 is refused although *minutes already
    // holds it.
    return *minutes <= kLongestExecTimeout ? S_OK : E_INVALIDARG;
}

CQorvConsoleLine::~CQorvConsoleLine() = default;

HRESULT CQorvConsoleLine::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvConsoleLine::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvConsoleLine::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr;
    {
        // The hold ends with this block, so the message below goes out after it.
        CConnectionLock hold(target);
        CString text("line console 0\r\n|");
        if (request->IsShutdown(0))
            return E_ABORT;
        int timeout = 0;
        if (FAILED(hr = LineExecTimeout(m_pLine, &timeout)))
            return hr;
        text.AppendFormat(" exec-timeout %d\r\n", timeout);
        char reply[1024] = "";
        if (FAILED(hr = target->MultiSend(text, reply, sizeof reply)))
            return hr;
    }
    CMessageTarget::SendMessageEx("Cmdengine/QorvConsoleLine", __LINE__, MT_QORV_CONSOLE_LINE_CONFIGURED,
                                  reinterpret_cast<LPARAM>(m_pLine), m_dwGroup);
    return S_OK;
}
