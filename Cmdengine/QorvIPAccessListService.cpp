/*
 * Writes a numbered IP access list and binds it to connections by handing both jobs to the shared
 * extended-list functions, after checking that the service really is a CIPAccessListService.
 */
#include "Cmdengine/QorvIPAccessListService.h"

#include "Cmdengine/QorvAccessList.h"
#include "Devstore/IPAccessListService.h"
#include "Parcelo/AsyncObject.h"

namespace {

// Describes this kind of list to WriteExtendedList: how an entry becomes text, and that a deny
// line closes the list.
constexpr cmdengine::ExtendedListForm kList{
    .entryText = cmdengine::EntryText,
    .closingDeny = true,
    .nothingWhenEmpty = false
};

} // namespace

HRESULT CQorvIPAccessListService::ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* list = dynamic_cast<CIPAccessListService*>(m_pService);
    if (!list)
        return E_FAIL;
    return cmdengine::WriteExtendedList(root, target, list, &CIPAccessListService::GetProtocol, kList);
}

HRESULT CQorvIPAccessListService::ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                                      CLayer2Node* node)
{
    if (!request || !root || !target || !node)
        return E_POINTER;
    auto* list = dynamic_cast<CIPAccessListService*>(m_pService);
    if (!list)
        return E_FAIL;
    return cmdengine::BindExtendedList(root, target, list, node);
}

int CQorvIPAccessListService::GetAccessListNumber(CRouterData* root)
{
    // Both the preset and the answer to a failed lookup, so a caller must test for -1 before
    // putting the number into a command.
    int number = -1;
    if (FAILED(cmdengine::ExtendedListNumber(root, m_pService, &number)))
        return -1;
    return number;
}
