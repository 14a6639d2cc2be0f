#include "Cmdengine/QorvIPAccessListService.h"

#include "Cmdengine/QorvAccessList.h"
#include "Devstore/IPAccessListService.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"

using platform::FormatString;

HRESULT CQorvIPAccessListService::ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* list = dynamic_cast<CIPAccessListService*>(m_pService);
    if (!list)
        return E_FAIL;
    int enabled = 0;
    HRESULT hr = list->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    int number = -1;
    if (FAILED(hr = cmdengine::ExtendedListNumber(root, list, &number)) || number < 0)
        return FAILED(hr) ? hr : S_OK;
    int count = 0;
    if (FAILED(hr = list->GetNumberOfProtocols(&count)))
        return hr;
    std::string text;
    for (int i = 0; i < count; ++i) {
        CIPAccessListProtocol* entry = nullptr;
        if (FAILED(hr = list->GetProtocol(i, &entry)))
            return hr;
        const cmdengine::AccessListEntry e = cmdengine::EntryOf(*entry);
        if (FAILED(hr = cmdengine::CheckEntry(e)))
            return hr;
        text += FormatString("access-list %d ", number) + cmdengine::EntryText(e) + "\r\n|";
    }
    text += FormatString("access-list %d deny ip any any\r\n", number);
    return cmdengine::RewriteList(root, target, list, number, text);
}

HRESULT CQorvIPAccessListService::ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                                      CLayer2Node* node)
{
    if (!request || !root || !target || !node)
        return E_POINTER;
    auto* list = dynamic_cast<CIPAccessListService*>(m_pService);
    if (!list)
        return E_FAIL;
    int enabled = 0;
    HRESULT hr = list->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    int number = -1;
    if (FAILED(hr = cmdengine::ExtendedListNumber(root, list, &number)) || number < 0)
        return FAILED(hr) ? hr : S_OK;
    return cmdengine::BindList(list, target, node, number);
}

int CQorvIPAccessListService::GetAccessListNumber(CRouterData* root)
{
    int number = -1;
    if (FAILED(cmdengine::ExtendedListNumber(root, m_pService, &number)))
        return -1;
    return number;
}
