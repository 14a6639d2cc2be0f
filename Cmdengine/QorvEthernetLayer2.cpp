/*
 * Configure sends the connection's backup lines and, only if that succeeds, posts a message
 * carrying the node's pointer to the group in m_dwGroup. KeepCurrent and Test succeed at once
 * without using their arguments, so nothing is read from the router here.
 */
#include "Cmdengine/QorvEthernetLayer2.h"

#include "Cmdengine/QorvMessages.h"
#include "Parcelo/MessageTarget.h"

CQorvEthernetLayer2::~CQorvEthernetLayer2() = default;

HRESULT CQorvEthernetLayer2::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvEthernetLayer2::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvEthernetLayer2::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    const HRESULT hr = ConfigureBackup(request, root, target);
    if (FAILED(hr))
        return hr;
    CMessageTarget::SendMessageEx("Cmdengine/QorvEthernetLayer2", __LINE__, MT_QORV_ETHERNET_NODE_CONFIGURED,
                                  reinterpret_cast<LPARAM>(m_pNode), m_dwGroup);
    return S_OK;
}
