/*
 * Turns the line object in m_pLine into the commands for a range of virtual terminal lines.
 * Configure builds two texts, the range with its time-out and then the login commands, and sends
 * them in that order, because the login commands belong to the line mode that the first text
 * opens. KeepCurrent and Test do no work and report success.
 */
#include "Cmdengine/QorvVTYLine.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvConsoleLine.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/Line.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

namespace {

// Highest virtual terminal line number the router takes.
constexpr int kLastVty = 1000;

} // namespace

CQorvVTYLine::~CQorvVTYLine() = default;

HRESULT CQorvVTYLine::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvVTYLine::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvVTYLine::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pLine)
        return E_POINTER;
    HRESULT hr;
    {
        // Held from the first read to the last send and released at the closing brace, so the
        // message at the end goes out without the lock.
        CConnectionLock hold(target);
        int first = 0, last = 0, timeout = 0, login = 0;
        if (FAILED(hr = m_pLine->GetStartNumber(&first)) || FAILED(hr = m_pLine->GetEndNumber(&last)))
            return hr;
        // The first number is the lower limit for the last, so 0 to 4 passes while 5 to 4 gives
        // E_INVALIDARG.
        if (FAILED(CheckNumberArgument(first, 0, kLastVty)) || FAILED(CheckNumberArgument(last, first, kLastVty)))
            return E_INVALIDARG;
        CString text;
        text.Format("line vty %d %d\r\n|", first, last);
        if (request->IsShutdown(0))
            return E_ABORT;
        if (FAILED(hr = LineExecTimeout(m_pLine, &timeout)))
            return hr;
        text.AppendFormat(" exec-timeout %d\r\n", timeout);

        // everything is read and checked before the first command goes out
        if (FAILED(hr = m_pLine->GetLoginType(&login)))
            return hr;
        CString how;
        switch (login) {
        case 2: {
            char password[1024] = "";
            if (FAILED(hr = m_pLine->GetLoginPassword(password, sizeof password)))
                return hr;
            // The password goes into the command text as it stands, so one that fails the check
            // ends the run with nothing sent.
            if (FAILED(CheckTextArgument(password)))
                return E_INVALIDARG;
            how.Format(" login\r\n password %s\r\n", password);
            break;
        }
        // a line password stays only where the line logs in with it
        case 3: how = " login local\r\n no password\r\n"; break;
        case 4: how = " login tacacs\r\n no password\r\n"; break;
        case 5: how = " no login\r\n no password\r\n"; break;
        // A login type outside 2 to 5 also ends the run before the line mode is opened.
        default: return E_FAIL;
        }
        char reply[1024] = "";
        if (FAILED(hr = target->MultiSend(text, reply, sizeof reply)))
            return hr;
        // one piece: the target keeps a piece that holds "password" out of the transcript
        if (FAILED(hr = target->MultiSend(how, reply, sizeof reply)))
            return hr;
    }
    CMessageTarget::SendMessageEx("Cmdengine/QorvVTYLine", __LINE__, MT_QORV_VTY_LINE_CONFIGURED,
                                  reinterpret_cast<LPARAM>(m_pLine), m_dwGroup);
    return S_OK;
}
