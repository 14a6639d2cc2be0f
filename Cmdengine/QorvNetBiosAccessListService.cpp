/*
 * Connects the NetBIOS access list service to the shared extended list code. ConfigureAfter writes
 * the list and ConfigureLayer2Node binds it to one connection; both first check their pointers and
 * the service's type.
 */
#include "Cmdengine/QorvNetBiosAccessListService.h"

#include "Cmdengine/QorvAccessList.h"
#include "Devstore/NetBiosAccessListService.h"
#include "Parcelo/AsyncObject.h"

namespace {

constexpr cmdengine::ExtendedListForm kList{
    .entryText = cmdengine::EntryText,
    .closingDeny = false,
    .nothingWhenEmpty = false
};

} // namespace

HRESULT CQorvNetBiosAccessListService::ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    // The cast gives null for a missing service as well as for one of another type, so both end in
    // E_FAIL.
    auto* list = dynamic_cast<CNetBiosAccessListService*>(m_pService);
    if (!list)
        return E_FAIL;
    // The member pointer tells the shared writer how to fetch this service's protocols.
    return cmdengine::WriteExtendedList(root, target, list, &CNetBiosAccessListService::GetProtocol, kList);
}

HRESULT CQorvNetBiosAccessListService::ConfigureLayer2Node(CAsyncObject*, CRouterData* root, CCommandTarget* target,
                                                           CLayer2Node* node)
{
    if (!root || !target || !node)
        return E_POINTER;
    auto* list = dynamic_cast<CNetBiosAccessListService*>(m_pService);
    if (!list)
        return E_FAIL;
    return cmdengine::BindExtendedList(root, target, list, node);
}
