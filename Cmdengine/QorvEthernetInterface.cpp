/*
 * Writes the interface's own block as one text, then lets its connections and the services add
 * their commands, all under one hold of the connection, and reports completion only when each of
 * these steps succeeded. Test and KeepCurrent do no work here: they pass the prefix "ethernet " to
 * the shared status routines.
 */
#include "Cmdengine/QorvEthernetInterface.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"
#include "Devstore/Interface.h"
#include "Parcelo/AsyncObject.h"

namespace {

constexpr const char* kSource = "Cmdengine/QorvEthernetInterface";

} // namespace

CQorvEthernetInterface::~CQorvEthernetInterface() = default;

HRESULT CQorvEthernetInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    int number = 0, slot = -1;
    HRESULT hr = ReadNumbering(&number, &slot);
    if (FAILED(hr))
        return hr;
    {
        CConnectionLock hold(target);
        CString text = "interface " + Numbered("ethernet ", number, slot) + "\r\n|";
        // The wait for the lock may outlast the request, so shutdown is asked again before
        // anything is sent.
        if (request->IsShutdown(0))
            return E_ABORT;
        // the keep-alive setting is read, but a LAN always keeps its keep-alive
        int keepAlive = 0, nodes = 0;
        if (FAILED(hr = m_pInterface->GetKeepAlive(&keepAlive)))
            return hr;
        text += " keepalive\r\n|";
        if (FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        // With no connections the interface is shut down; with one or more the text ends "|
        // keepalive\r\n| no shutdown\r\n".
        text += nodes > 0 ? " no shutdown\r\n" : " shutdown\r\n";
        char reply[1024] = "";
        // The interface block must go first, since the connections' commands build on it. The
        // first failure skips the later steps and the message.
        if (FAILED(hr = target->MultiSend(text, reply, sizeof reply)) ||
            FAILED(hr = ConfigureLayer2Nodes(request, root, target, -1)) ||
            FAILED(hr = ConfigureServices(request, root, target)))
            return hr;
    }
    Notify(kSource, MT_QORV_ETHERNET_INTERFACE_CONFIGURED, reinterpret_cast<LPARAM>(m_pInterface));
    return S_OK;
}

HRESULT CQorvEthernetInterface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::TestByStatus(*this, "ethernet ", request, root, target);
}

HRESULT CQorvEthernetInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::KeepCurrentByStatus(*this, "ethernet ", request, root, target);
}
