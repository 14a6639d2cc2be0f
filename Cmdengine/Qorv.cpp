/*
 * Runs a router session through a command target: opens it over Telnet, a console port or a file,
 * moves it between prompt modes, saves the configuration and closes it. GetCurrentState works out
 * the mode from the router's prompt, and GoToState, Disconnect and Logout decide from it what to
 * type. How the session is connected is recorded in the CCurrentConnection found through root,
 * while results meant for listeners go out as messages to this object's group.
 */
#include "Cmdengine/Qorv.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using cmdengine::CurrentConnectionOf;

namespace {

// The flags set on this thread.
thread_local std::vector<const CThreadFlag*> t_setFlags;

constexpr DWORD kConfigReply = 1024;
// How long a session being closed waits for its prompt.
constexpr DWORD kClosingProbeMs = 1000;

// The mode a prompt shows; the texts are tried in this order.
QORV_STATE StateOfReply(const char* reply)
{
    // The texts are searched anywhere in the reply, so the narrow ones must come before the wide
    // ones. "Router(config)#" matches "ig)" before ")#" or "#" is tried, "Router(config-if)#" has
    // no "ig)" and matches "g-if)", and "Router(config-subif)#" gets as far as "config". Only a
    // prompt like "Router#" reaches the lone "#".
    static const struct {
        const char* text;
        QORV_STATE state;
    } kPrompts[] = {
        {"ig)", QORV_STATE_CONFIG},          {"g-if)", QORV_STATE_CONFIG_IF},    {"ter)", QORV_STATE_CONFIG_ROUTER},
        {"ine)", QORV_STATE_CONFIG_LINE},    {"config", QORV_STATE_CONFIG_OTHER}, {")#", QORV_STATE_CONFIG_OTHER},
        {"#", QORV_STATE_PRIVILEGED},        {">", QORV_STATE_USER},             {"name:", QORV_STATE_USERNAME},
        {"rd:", QORV_STATE_PASSWORD},
    };
    for (const auto& p : kPrompts)
        if (std::strstr(reply, p.text))
            return p.state;
    return QORV_STATE_UNKNOWN;
}

bool IsConfigMode(QORV_STATE s)
{
    return s == QORV_STATE_CONFIG || s == QORV_STATE_CONFIG_IF || s == QORV_STATE_CONFIG_ROUTER ||
           s == QORV_STATE_CONFIG_LINE || s == QORV_STATE_CONFIG_OTHER;
}

// A target whose type cannot be read counts as a router, not as a file.
bool IsFile(CCommandTarget* target)
{
    DWORD type = 0;
    return SUCCEEDED(target->GetDeviceType(&type)) && type == DEVICE_TYPE_FILE;
}

} // namespace

CQorv::CQorv(DWORD group) : m_dwGroup(group) { RegisterErrors(); }

CQorv::~CQorv() = default;

void CQorv::RegisterErrors() { RegisterQorvMessageNames(); }

void CQorv::Notify(DWORD message, LPARAM param, int line) const { NotifyGroup(message, param, m_dwGroup, line); }

void CQorv::NotifyGroup(DWORD message, LPARAM param, DWORD group, int line) const
{
    CMessageTarget::SendMessageEx("Cmdengine/Qorv", line, message, param, group);
}

// S_FALSE with an empty string means that no secret was made up. The buffer is terminated before
// anything else can fail, so the caller can read it after those returns too.
HRESULT CQorv::GetGeneratedEnableSecret(CRouterData* root, char* buffer, unsigned long size)
{
    if (!root || !buffer || size == 0)
        return E_POINTER;
    buffer[0] = '\0';
    if (!m_bSecretMadeUp)
        return S_FALSE;
    CCurrentConnection* cc = nullptr;
    const HRESULT hr = CurrentConnectionOf(root, &cc);
    return FAILED(hr) ? hr : cc->GetEnablePassword(buffer, size);
}

HRESULT CQorv::EnsureLoggedIn(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return ReopenSession(request, root, target);
}

// While refusals are held only the latest is kept: a second one replaces the first.
void CQorv::TellRefusal(DWORD message)
{
    if (m_bRefusalHeld)
        m_dwHeldRefusal = message;
    else
        Notify(message);
}

// Types an empty line and reads the mode from the prompt that comes back. S_OK does not mean the
// mode is known: a file target, or three replies without a known prompt, leave QORV_STATE_UNKNOWN,
// so callers have to test the state as well. A probeMs of 0 keeps the target's own timeout.
HRESULT CQorv::GetCurrentState(QORV_STATE* state, CCommandTarget* target, DWORD probeMs)
{
    if (!state || !target)
        return E_POINTER;
    *state = QORV_STATE_UNKNOWN;
    if (IsFile(target))
        return S_OK;
    // a probe typed before a new session's greeting would be answered by the greeting; a slow
    // router is given as long for it as for any answer
    const HRESULT greeted = target->WaitForGreeting(ROUTER_DEFAULT_TIMEOUT_MS);
    // Only cancellation ends the call here. After any other failure to see a greeting the probe is
    // still tried, and its own result decides.
    if (greeted == E_ABORT)
        return greeted;
    cmdengine::WaitForAnswer(nullptr, target, 250);
    CConnectionLock hold(target);
    DWORD old = 0;
    HRESULT hr = probeMs ? target->SetTimeout(probeMs, &old) : S_OK;
    if (FAILED(hr))
        return hr;
    // A failed send ends the loop at once. Only a reply that was received but not understood leads
    // to another try.
    for (int probe = 0; probe < 3 && *state == QORV_STATE_UNKNOWN && SUCCEEDED(hr); ++probe) {
        char reply[kConfigReply] = "";
        hr = target->Send("\r\n", reply, sizeof reply);
        if (SUCCEEDED(hr))
            *state = StateOfReply(reply);
    }
    // The old timeout is put back even when the probe failed, and the probe's error takes
    // precedence over one from restoring.
    const HRESULT restored = probeMs ? target->SetTimeout(old, nullptr) : S_OK;
    return FAILED(hr) ? hr : restored;
}

HRESULT CQorv::GoToState(CAsyncObject* request, CRouterData* root, CCommandTarget* target, QORV_STATE wanted)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    // QORV_STATE_UNKNOWN is a valid wish: it only asks to get past user mode, and a router in
    // privileged or a configuration mode is then left as it is.
    if (wanted != QORV_STATE_UNKNOWN && wanted != QORV_STATE_PRIVILEGED && wanted != QORV_STATE_CONFIG)
        return E_INVALIDARG;
    // GetCurrentState takes this lock again further down on the same thread, so the lock has to
    // allow nesting.
    CConnectionLock hold(target);
    CCurrentConnection* cc = nullptr;
    HRESULT hr = CurrentConnectionOf(root, &cc);
    if (FAILED(hr))
        return hr;
    DWORD device = 0;
    if (FAILED(hr = target->GetDeviceType(&device)))
        return hr;
    // A file has no prompt and no modes, so any wanted state counts as reached.
    if (device == DEVICE_TYPE_FILE)
        return S_OK;
    QORV_STATE state = QORV_STATE_UNKNOWN;
    if (FAILED(hr = GetCurrentState(&state, target)))
        return hr;
    // nothing is ever typed into a login prompt or a prompt not understood
    if (state == QORV_STATE_UNKNOWN || state == QORV_STATE_USERNAME || state == QORV_STATE_PASSWORD)
        return E_FAIL;
    if (state == wanted)
        return S_OK;
    if (request->IsShutdown(0))
        return E_ABORT;
    char reply[kConfigReply] = "";
    // The state variable is not read again after this step. From user mode with configuration
    // wanted, the enable password is sent first and the test further down then still sends
    // "configure terminal".
    if (state == QORV_STATE_USER) {
        if (FAILED(hr = SendEnablePassword(request, root, target)))
            return hr;
    } else if (wanted == QORV_STATE_PRIVILEGED) {
        // Only configuration modes get here, since the other states have returned or been handled
        // above. Ctrl+Z leaves any of them for privileged mode in one step.
        if (FAILED(hr = target->Send("\x1a", reply, sizeof reply)))
            return hr;
        if (cmdengine::WaitForAnswer(request, target, 4000))
            return E_ABORT;
    }
    // Any configuration mode counts as good enough: a router in interface mode gets no command and
    // stays in that mode.
    if (wanted == QORV_STATE_CONFIG && !IsConfigMode(state)) {
        reply[0] = '\0';
        return target->Send("configure terminal\r\n", reply, sizeof reply);
    }
    return S_OK;
}

// Tries one console port. S_OK with answered false means that the caller may go on to the next
// port, while a failure code ends the search. firstWakeUp reports that the first two line ends
// alone already brought a reply.
HRESULT CQorv::ConsoleProbe(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int port,
                            bool* answered, bool* firstWakeUp)
{
    *answered = false;
    if (request->IsShutdown(0))
        return E_ABORT;
    // The result of Connect is not looked at. IsConnected decides instead, and its S_FALSE marks a
    // port that could not be used.
    target->Connect(port);
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE)
        return S_OK;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = CurrentConnectionOf(root, &cc)))
        return hr;
    DWORD old = 0;
    if (FAILED(hr = target->SetTimeout(3000, &old)))
        return hr;
    char reply[kConfigReply] = "";
    if (SUCCEEDED(target->Send("\r\n\r\n", reply, sizeof reply)))
        *firstWakeUp = true;
    // only a router that answers the break or the first retry is marked as one of ours
    if (SUCCEEDED(target->Send("\x03\r\n\r\n\r\n", reply, sizeof reply))) {
        *answered = true;
        cc->SetTrellanRouter(1);
    } else {
        if (cmdengine::WaitForAnswer(request, target, 5000))
            return E_ABORT;
        if (SUCCEEDED(target->Send("\r\n\r\n\r\n", reply, sizeof reply))) {
            *answered = true;
            cc->SetTrellanRouter(1);
        } else {
            // From here on the port gets two more tries. The result of the first is ignored, and
            // the last one alone decides whether the port answered.
            if (cmdengine::WaitForAnswer(request, target, 5000))
                return E_ABORT;
            target->Send("\r\n\r\n\r\n", reply, sizeof reply);
            if (cmdengine::WaitForAnswer(request, target, 5000))
                return E_ABORT;
            *answered = SUCCEEDED(target->Send("\r\n\r\n\r\n", reply, sizeof reply));
        }
    }
    return target->SetTimeout(old, nullptr);
}

// The steps run inside a lambda so that every failure in them arrives at one place below, where
// the target is disconnected and the recorded type reset. Success and failure are announced from
// there as well.
HRESULT CQorv::Connect(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CConnectionLock hold(target);
    HRESULT hr = S_OK;
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    auto body = [&]() -> HRESULT {
        // The type is set to not connected before anything is tried, so an early return cannot
        // leave the type of a previous session behind.
        if (FAILED(hr = CurrentConnectionOf(root, &cc)) || FAILED(hr = cc->GetDesiredConnectionType(&desired)) ||
            FAILED(hr = cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED)))
            return hr;
        // A file target overrides whatever connection type is stored as desired.
        if (IsFile(target))
            desired = CONNECTION_C_FILE;
        switch (desired) {
        case CONNECTION_C_TELNET: {
            char address[32] = "";
            int port = 0;
            if (FAILED(hr = cc->GetDesiredIPAddress(address, sizeof address)) || FAILED(hr = cc->get_TelnetPortNumber(&port)))
                return hr;
            if (!CIPAddress(address).IsValid())
                return E_FAIL;
            if (request->IsShutdown(0))
                return E_ABORT;
            if (FAILED(hr = target->Connect(address, port)))
                return hr;
            if (request->IsShutdown(0))
                return E_ABORT;
            // S_FALSE is a success code and passes FAILED, so the case of no connection needs its
            // own test below.
            if (FAILED(hr = target->IsConnected()))
                return hr;
            if (hr == S_FALSE)
                return E_FAIL;
            // The address and type are recorded only once the connection stands. The session
            // starts as not logged in, because connecting does not pass the router's login prompt.
            if (FAILED(hr = cc->SetCurrentIPAddress(address)) ||
                FAILED(hr = cc->SetCurrentConnectionType(CONNECTION_C_TELNET)) || FAILED(hr = cc->SetLoggedIn(0)))
                return hr;
            return S_OK;
        }
        case CONNECTION_C_CONSOLE: {
            int com = 0;
            if (FAILED(hr = cc->get_COMPortNumber(&com)))
                return hr;
            // Stored port numbers start at 1 and the target's at 0. A stored 2 tries index 1 only,
            // while 0 or less tries indexes 0 to 3 and stops at the first port that answers.
            const int first = com < 1 ? 0 : com - 1;
            const int last = com < 1 ? 3 : com - 1;
            bool answered = false, wakeUp = false;
            for (int port = first; port <= last && !answered; ++port)
                if (FAILED(hr = ConsoleProbe(request, root, target, port, &answered, &wakeUp)))
                    return hr;
            if (!answered)
                return E_FAIL;
            cc->SetEraseConfig(wakeUp ? 1 : 0);
            return cc->SetCurrentConnectionType(CONNECTION_C_CONSOLE);
        }
        case CONNECTION_C_FILE:
            if (FAILED(hr = cc->SetCurrentConnectionType(CONNECTION_C_FILE)))
                return hr;
            return target->Connect(0);
        default:
            return E_FAIL;
        }
    };
    hr = body();
    // A request cancelled just after the session opened is treated as a failure, so that the new
    // session is closed again below.
    if (SUCCEEDED(hr) && request->IsShutdown(0))
        hr = E_ABORT;
    if (SUCCEEDED(hr)) {
        Notify(MT_QORV_ROUTER_CONNECTED);
        return hr;
    }
    target->Disconnect();
    // cc is still null when the connection record itself could not be found.
    if (cc)
        cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    // The quiet flag holds back only the failure message. A successful connection is announced in
    // either case.
    if (!m_bQuietConnect)
        Notify(MT_QORV_ROUTER_NOT_CONNECTED);
    return hr;
}

// Takes this flag's address off the list of the destroying thread. Otherwise a later flag created
// at the same address would read as set there.
CThreadFlag::~CThreadFlag()
{
    *this = 0;
}

CThreadFlag& CThreadFlag::operator=(int on)
{
    // Erasing first keeps an address in the list at most once, so setting a flag twice still needs
    // only one clearing.
    std::erase(t_setFlags, this);
    if (on)
        t_setFlags.push_back(this);
    return *this;
}

// Looks only in the calling thread's list, so a flag set on one thread reads as clear on every
// other.
CThreadFlag::operator bool() const
{
    return std::find(t_setFlags.begin(), t_setFlags.end(), this) != t_setFlags.end();
}

// Leaves the router's session politely where its prompt is known, then drops the connection and
// checks that it is really gone. Errors while typing the farewell are ignored, since the
// connection is closed in any case.
HRESULT CQorv::Disconnect(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = CurrentConnectionOf(root, &cc);
    if (FAILED(hr))
        return hr;
    // a run stopped by a refused command may still leave the router's prompt
    target->ResumeAfterRefusal();
    // A quiet close neither probes nor types anything, and it sends no message at the end.
    const bool quiet = m_bOpening || m_bQuietClose;
    QORV_STATE state = QORV_STATE_UNKNOWN;
    // a router that no longer answers is closed all the same, after a short probe
    if (!quiet && target->IsConnected() == S_OK && FAILED(GetCurrentState(&state, target, kClosingProbeMs)))
        state = QORV_STATE_UNKNOWN;
    {
        CConnectionLock hold(target);
        DWORD old = 0;
        const bool timeoutSet = SUCCEEDED(target->SetTimeout(100, &old));
        char reply[kConfigReply] = "";
        // In a configuration mode Ctrl+Z goes first, because "exit" there would only leave one
        // level. The literal is written in two parts because the "e" of "exit" is a hexadecimal
        // digit and would be read as part of the escape.
        if (!quiet && state == QORV_STATE_PRIVILEGED)
            target->Send("exit\r\n", reply, sizeof reply);
        else if (!quiet && (state == QORV_STATE_CONFIG || state == QORV_STATE_CONFIG_IF ||
                            state == QORV_STATE_CONFIG_ROUTER || state == QORV_STATE_CONFIG_LINE))
            target->Send("\x1a" "exit\r\n", reply, sizeof reply);
        if (timeoutSet)
            target->SetTimeout(old, nullptr);
        hr = target->Disconnect();
        // A failed Disconnect matters only if the target does not report itself as closed. With
        // S_FALSE the aim is reached all the same, except for a file, which is handled next.
        if (FAILED(hr) && target->IsConnected() != S_FALSE)
            return hr;
        // a file that could not be put in place is closed, but its commands are lost
        if (FAILED(hr) && IsFile(target)) {
            cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
            return hr;
        }
    }
    if (request->IsShutdown(0))
        return E_ABORT;
    hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    // S_OK here means that the target is still connected, so the close did not work.
    if (hr == S_OK)
        return E_FAIL;
    if (!quiet)
        Notify(MT_QORV_ROUTER_DISCONNECTED);
    return cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
}

// Ends the router's session on a console line, where unplugging or closing the port does not log
// anyone out. For other connection types, or with no connection, there is nothing to do and the
// result is S_OK.
HRESULT CQorv::Logout(CRouterData* root, CCommandTarget* target)
{
    if (!root || !target)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = CurrentConnectionOf(root, &cc);
    if (FAILED(hr))
        return hr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (target->IsConnected() != S_OK || FAILED(cc->GetCurrentConnectionType(&type)) || type != CONNECTION_C_CONSOLE)
        return S_OK;
    QORV_STATE state = QORV_STATE_UNKNOWN;
    // If the probe fails the state stays unknown and nothing is typed. The probe's result is also
    // what the method returns, while the results of the sends below are dropped.
    hr = GetCurrentState(&state, target, kClosingProbeMs);
    CConnectionLock hold(target);
    DWORD old = 0;
    const bool timeoutSet = SUCCEEDED(target->SetTimeout(0, &old));
    char reply[kConfigReply] = "";
    if (state == QORV_STATE_PRIVILEGED)
        target->Send("exit\r\n", reply, sizeof reply);
    else if (IsConfigMode(state))
        target->Send("\x1a" "exit\r\n", reply, sizeof reply);
    if (timeoutSet)
        target->SetTimeout(old, nullptr);
    return hr;
}

// Differs from the other Logout in its timeouts: only the "exit" from privileged mode runs with a
// timeout of 0, while leaving a configuration mode keeps the target's own timeout.
HRESULT CQorv::Logout(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!root || !target)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = CurrentConnectionOf(root, &cc);
    if (FAILED(hr))
        return hr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (target->IsConnected() != S_OK || FAILED(cc->GetCurrentConnectionType(&type)) || type != CONNECTION_C_CONSOLE)
        return S_OK;
    QORV_STATE state = QORV_STATE_UNKNOWN;
    hr = GetCurrentState(&state, target, kClosingProbeMs);
    CConnectionLock hold(target);
    char reply[kConfigReply] = "";
    if (state == QORV_STATE_PRIVILEGED) {
        DWORD old = 0;
        const bool timeoutSet = SUCCEEDED(target->SetTimeout(0, &old));
        target->Send("exit\r\n", reply, sizeof reply);
        if (timeoutSet)
            target->SetTimeout(old, nullptr);
    } else if (IsConfigMode(state)) {
        target->Send("\x1a" "exit\r\n", reply, sizeof reply);
    }
    return hr;
}

// The router has to be at its privileged prompt already. The mode is not checked here, and the
// command would be refused in user mode.
HRESULT CQorv::SaveRunningConfig(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CConnectionLock hold(target);
    DWORD old = 0;
    // Writing the startup configuration can take a router many seconds, so this one command gets
    // 45 seconds.
    HRESULT hr = target->SetTimeout(45000, &old);
    if (FAILED(hr))
        return hr;
    char reply[kConfigReply] = "";
    // the second line end takes the router's offer of the destination name
    hr = target->Send("copy running-config startup-config\r\n\r\n", reply, sizeof reply);
    // Restored before the result of the send is examined, so that the long timeout does not
    // outlast a failed copy.
    const HRESULT restored = target->SetTimeout(old, nullptr);
    if (FAILED(hr))
        return hr;
    if (FAILED(restored))
        return restored;
    // A reply alone does not prove that the copy worked, because a refusal is a reply too. Only
    // the router's "[OK]" counts as saved.
    return std::strstr(reply, "[OK]") ? S_OK : E_FAIL;
}

// The caller owns the new object and has to delete it. When memory runs out, the pointer is null
// and the result is E_OUTOFMEMORY; no exception comes from the allocation itself.
HRESULT CQorvClassFactory::GetQorv(DWORD group, CQorv** out)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) CQorv(group);
    return *out ? S_OK : E_OUTOFMEMORY;
}
