/*
 * Runs the NAT set-up for the folder's connection on a forward entry and then returns 1, so no
 * page is shown. A backward entry returns before the router data is touched, and a set-up error is
 * handed on unchanged.
 */
#include "Stagewide/ISPNATServiceState.h"

#include "Devstore/routerdata.h"
#include "Stagewide/WanConnections.h"
#include "Wizcore/StateTypes.h"

HRESULT CISPNATServiceState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    if (flags & TRANSITION_BACKWARD)
        return 1;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    DWORD_PTR value = 0;
    GetData(STATE_DATA_LAYER2_NODE, &value);
    const HRESULT hr = wan::SetUpNAT(*data, reinterpret_cast<CLayer2Node*>(value));
    return FAILED(hr) ? hr : 1;
}
