/*
 * Rewrites one IPX access list from the model in a single change, so the router ends up with
 * exactly the model's entries. The list number is worked out from the whole model at each run, not
 * stored here, and the per-connection step sends nothing.
 */
#include "Cmdengine/QorvIPXAccessListService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvAccessList.h"
#include "Devstore/IPXAccessListService.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"

using platform::FormatString;

HRESULT CQorvIPXAccessListService::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* list = dynamic_cast<CIPXAccessListService*>(m_pService);
    if (!list)
        return E_FAIL;
    int enabled = 0;
    HRESULT hr = list->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    int number = -1, count = 0;
    if (FAILED(hr = cmdengine::IpxListNumber(root, list, &number)))
        return hr;
    if (FAILED(hr = list->GetNumberOfProtocols(&count)))
        return hr;
    // The removal comes first because new lines would otherwise be added to the old list. For
    // number 900 and one permit entry the text is "no access-list 900" and then "access-list 900
    // permit"; with no entries only the removal is sent.
    std::string text = FormatString("no access-list %d\r\n", number);
    for (int i = 0; i < count; ++i) {
        CIPXAccessListProtocol* entry = nullptr;
        if (FAILED(hr = list->GetProtocol(i, &entry)))
            return hr;
        text += FormatString("access-list %d %s\r\n", number, cmdengine::ActionText(entry->PermitOrDeny).c_str());
    }
    // the list the router held comes back should the new one not be taken
    CConnectionLock hold(target);
    return target->SendChange(cmdengine::ChangeSteps(text, target->RunListing()));
}

HRESULT CQorvIPXAccessListService::ConfigureLayer2Node(CAsyncObject*, CRouterData*, CCommandTarget*, CLayer2Node* node)
{
    auto* list = dynamic_cast<CIPXAccessListService*>(m_pService);
    // A missing service outranks a missing node: E_FAIL is returned when both are absent.
    if (!list || !node)
        return list ? E_POINTER : E_FAIL;
    int enabled = 0, inside = 0;
    HRESULT hr = list->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    if (FAILED(hr = list->GetNumberOfInsideLayer2Nodes(&inside)))
        return hr;
    return S_OK;
}
