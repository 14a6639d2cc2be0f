/*
 * Passes commands to a CRouter that the first Connect makes and the target keeps until
 * destruction, also across a Disconnect. Send is the fixed-buffer form of SendWhole, which filters
 * the command through LeftOut, checks it, sends it and searches the reply for a refusal. The
 * forwarding calls load the pointer once and answer a fixed code while there is no router.
 */
#include "Cmdengine/CommandTargetRouter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

CCommandTargetRouter::CCommandTargetRouter() = default;

CCommandTargetRouter::~CCommandTargetRouter()
{
    if (CRouter* router = m_router.load()) {
        router->Disconnect();
        delete router;
    }
}

CRouter* CCommandTargetRouter::Router() const
{
    // The acquire pairs with the release in EnsureRouter's exchange, so a thread that sees the
    // pointer also sees the finished CRouter behind it.
    return m_router.load(std::memory_order_acquire);
}

// Made once, on the first connect; other threads (the window's IsConnected) may look at it meanwhile.
CRouter* CCommandTargetRouter::EnsureRouter()
{
    if (CRouter* router = Router())
        return router;
    // The nothrow form gives null when memory runs out, which both Connect forms answer as
    // E_OUTOFMEMORY.
    CRouter* made = new (std::nothrow) CRouter();
    if (!made)
        return nullptr;
    CRouter* expected = nullptr;
    // When two threads connect at once, one exchange succeeds; the other fails and puts the
    // winner's pointer into expected.
    if (m_router.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return made;
    // The loser's router was not yet visible to others, so it can be deleted, and both threads go
    // on with the same one.
    delete made;
    return expected;
}

HRESULT CCommandTargetRouter::Connect(int port)
{
    CRouter* router = EnsureRouter();
    return router ? router->Connect(port) : E_OUTOFMEMORY;
}

HRESULT CCommandTargetRouter::Connect(const char* address, int port)
{
    CRouter* router = EnsureRouter();
    return router ? router->Connect(address, port) : E_OUTOFMEMORY;
}

HRESULT CCommandTargetRouter::Disconnect()
{
    CRouter* router = Router();
    return router ? router->Disconnect() : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::Send(const char* command, char* reply, DWORD replySize)
{
    if (!Router())
        return E_UNEXPECTED;
    if (!command || (!reply && replySize != 0))
        return E_POINTER;
    // Returns before reply[0] is written, so the caller's buffer stays as it was.
    if (!*command)
        return S_OK;
    if (reply && replySize > 0)
        reply[0] = '\0';
    std::string whole;
    const HRESULT hr = SendWhole(command, whole);
    if (reply && replySize > 0) {
        // One byte is kept for the terminator: a reply of 10 bytes with replySize 8 gives 7 bytes
        // and a zero at index 7. The copy does not depend on hr, so a refused command still hands
        // back the router's words.
        const size_t kept = std::min<size_t>(whole.size(), replySize - 1);
        std::memcpy(reply, whole.data(), kept);
        reply[kept] = '\0';
    }
    return hr;
}

HRESULT CCommandTargetRouter::SendWhole(const char* command, std::string& reply)
{
    reply.clear();
    CRouter* router = Router();
    if (!router)
        return E_UNEXPECTED;
    if (!command)
        return E_POINTER;
    if (!*command)
        return S_OK;
    CConnectionLock hold(this);
    // Asked under the lock, so that no other holder of it can send between this test and the send
    // below.
    if (StoppedByRefusal())
        return CMDTARGET_E_REFUSED;
    // the lines a run leaves as they are do not go
    const std::string left = LeftOut(command);
    // Nothing remains to be sent: success with an empty reply, and NoteSent is not called.
    if (left.empty())
        return S_OK;
    // From here on command points into left, which must live until the return. The check, the
    // send, the note and the refusal search thus all see the filtered text.
    command = left.c_str();
    if (const HRESULT checked = CheckSendable(command); FAILED(checked))
        return checked;
    // replies are read whole for refusal markers, also where the caller keeps only their start
    const HRESULT hr = router->Send(command, reply);
    if (FAILED(hr))
        return hr;
    // Comes before the refusal is read, so a refused command is noted too, while one whose send
    // failed is not.
    NoteSent(command);
    std::string line;
    const HRESULT refused = ReadRefusal(command, reply, &line);
    // the transcript names the refused line (credentials masked), and tells a put-back's refusal
    // from the run's
    if (refused == CMDTARGET_E_REFUSED) {
        const char* what = PuttingBack() ? "not put back, refused by the router: " : "refused by the router: ";
        router->Note((what + line).c_str());
    }
    return refused;
}

HRESULT CCommandTargetRouter::IsConnected()
{
    CRouter* router = Router();
    // S_FALSE also passes SUCCEEDED, so a caller has to compare with S_OK to learn whether there
    // is a connection.
    return router ? router->IsConnected() : S_FALSE;
}

HRESULT CCommandTargetRouter::WaitForGreeting(DWORD ms)
{
    // A console may say nothing until it is spoken to: a time-out is no failure.
    CRouter* router = Router();
    if (!router)
        return S_FALSE;
    const HRESULT hr = router->WaitForOutput(ms, 100);
    return hr == ROUTER_E_TIMEOUT ? S_OK : hr;
}

HRESULT CCommandTargetRouter::WaitUntilAnswered(DWORD ms, DWORD settleMs)
{
    CRouter* router = Router();
    return router ? router->WaitUntilAnswered(ms, settleMs) : ROUTER_E_NOT_CONNECTED;
}

HRESULT CCommandTargetRouter::GetDeviceType(DWORD* type)
{
    if (!type)
        return E_POINTER;
    *type = DEVICE_TYPE_ROUTER;
    return S_OK;
}

HRESULT CCommandTargetRouter::UseDebugFile(const char* file, const char* file2)
{
    CRouter* router = Router();
    return router ? router->UseDebugFile(file, file2) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::UseDebugFile(int on)
{
    CRouter* router = Router();
    return router ? router->UseDebugFile(on) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::GetPrompt(CString& prompt)
{
    CRouter* router = Router();
    return router ? router->GetPrompt(prompt) : E_UNEXPECTED;
}

// The prompt goes straight to the router and is not kept here, so a call before the first Connect
// is refused rather than remembered.
HRESULT CCommandTargetRouter::SetPrompt(const char* prompt)
{
    CRouter* router = Router();
    return router ? router->SetPrompt(prompt) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR context)
{
    CRouter* router = Router();
    return router ? router->SetNotifyCallback(callback, context) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::SetTimeout(DWORD ms, DWORD* old)
{
    CRouter* router = Router();
    return router ? router->SetTimeout(ms, old) : E_UNEXPECTED;
}

// Takes no connection lock here: SendWhole holds it while a command runs, and a cancel from
// another thread would wait for the very command it is to stop.
HRESULT CCommandTargetRouter::CancelCommand()
{
    CRouter* router = Router();
    return router ? router->CancelCommand() : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::UncancelCommand()
{
    CRouter* router = Router();
    return router ? router->UncancelCommand() : E_UNEXPECTED;
}
