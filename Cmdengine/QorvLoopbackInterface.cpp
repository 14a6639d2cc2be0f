/*
 * Configures a loopback interface by opening its section on the router, then sending the layer-2
 * nodes and the services inside it. The connection lock spans all three steps, and the success
 * notice goes out after it is released.
 */
#include "Cmdengine/QorvLoopbackInterface.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"
#include "Devstore/Interface.h"
#include "Parcelo/AsyncObject.h"

CQorvLoopbackInterface::~CQorvLoopbackInterface() = default;

HRESULT CQorvLoopbackInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pInterface)
        return E_POINTER;
    int number = 0;
    HRESULT hr = m_pInterface->GetInterfaceNumber(&number);
    // A success code other than S_OK also stops the work and is turned into E_FAIL, so callers do
    // not mistake it for success; the steps below do the same.
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    // An interface that has no number yet holds -1 and cannot be named in the command.
    if (number < 0)
        return E_INVALIDARG;
    {
        CConnectionLock hold(target);
        CString text;
        text.Format("interface loopback %d\r\n", number);
        char reply[1024] = "";
        if ((hr = target->Send(text, reply, sizeof reply)) != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
        if (request->IsShutdown(0))
            return E_ABORT;
        // Both calls depend on the section opened above; services are skipped if the layer-2 nodes
        // fail.
        if ((hr = ConfigureLayer2Nodes(request, root, target, -1)) != S_OK ||
            (hr = ConfigureServices(request, root, target)) != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
    }
    Notify("Cmdengine/QorvLoopbackInterface", MT_QORV_LOOPBACK_INTERFACE_CONFIGURED, reinterpret_cast<LPARAM>(m_pInterface));
    return S_OK;
}

HRESULT CQorvLoopbackInterface::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvLoopbackInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    // The status check is shared code; only the name prefix "loopback " is specific to this kind.
    return cmdengine::KeepCurrentByStatus(*this, "loopback ", request, root, target);
}
