/*
 * Sets up and tests a basic-rate interface used as a leased line, where no call is dialed and the
 * first channel, name:1, carries the traffic. Configure, Test and KeepCurrent begin alike: they
 * refuse null pointers, stop on a shutdown and get the router's name for the interface from
 * ReadName. Configure then sends the interface commands, followed by those of the connections and
 * services. The other two read the channel's status, and Test goes on to the connections.
 */
#include "Cmdengine/QorvBRILeasedInterface.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/BRIInterface.h"
#include "Parcelo/AsyncObject.h"

CQorvBRILeasedInterface::CQorvBRILeasedInterface(DWORD group, CQorv* session) : CQorvInterface(group, session) {}
CQorvBRILeasedInterface::~CQorvBRILeasedInterface() = default;

// The interface's router name, "bri N" or "bri N/S"; its line and switch must be there (they are
// not otherwise used).
HRESULT CQorvBRILeasedInterface::ReadName(CString* name)
{
    // The cast also gives null when m_pInterface itself is null, so both cases end in E_POINTER.
    auto* bri = dynamic_cast<CBRIInterface*>(m_pInterface);
    if (!bri)
        return E_POINTER;
    int number = 0, slot = -1;
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    HRESULT hr;
    // A call may succeed and still deliver a null line or switch; hr holds success then, and
    // E_FAIL is returned in its place.
    if (FAILED(hr = ReadNumbering(&number, &slot)) || FAILED(hr = bri->GetBRILine(&line)) || !line ||
        FAILED(hr = line->GetSwitch(&sw)) || !sw)
        return FAILED(hr) ? hr : E_FAIL;
    *name = Numbered("bri ", number, slot);
    return S_OK;
}

HRESULT CQorvBRILeasedInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString name;
    int nodes = 0;
    HRESULT hr = ReadName(&name);
    if (FAILED(hr) || FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes)))
        return hr;
    // An interface without connections is shut down, and its channel with it.
    const char* state = nodes > 0 ? " no shutdown\r\n" : " shutdown\r\n";
    // For the name "bri 0" this selects "interface bri 0", removes its address and sets the state,
    // then selects "interface bri 0:1" and sets the same state there.
    const CString text = "isdn leased-line " + name + "\r\n|interface " + name + "\r\n| no ip address\r\n|" + state +
                         "|\r\n|interface " + name + ":1\r\n|" + state;
    {
        CConnectionLock hold(target);
        char reply[1024] = "";
        // The chain stops at the first failure and keeps its code in hr. The lock covers all three
        // steps, so no other exchange comes between them.
        if (SUCCEEDED(hr = target->MultiSend(text, reply, sizeof reply)) &&
            SUCCEEDED(hr = ConfigureLayer2Nodes(request, root, target, -1)) &&
            SUCCEEDED(hr = ConfigureServices(request, root, target)) && request->IsShutdown(0))
            hr = E_ABORT;
    }
    Notify("Cmdengine/QorvBRILeasedInterface", MT_QORV_BRI_INTERFACE_CONFIGURED, reinterpret_cast<LPARAM>(m_pInterface));
    return hr;
}

HRESULT CQorvBRILeasedInterface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString name;
    HRESULT hr = ReadName(&name);
    if (FAILED(hr))
        return hr;
    // the channel's status; its answer is not used
    RefreshStatus(request, root, target, "show interface " + name + ":1\r\n");
    hr = TestLayer2Nodes(request, root, target);
    // Success codes other than S_OK are folded into S_OK for the caller.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CQorvBRILeasedInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString name;
    const HRESULT hr = ReadName(&name);
    if (FAILED(hr))
        return hr;
    return RefreshStatus(request, root, target, "show interface " + name + ":1\r\n");
}
