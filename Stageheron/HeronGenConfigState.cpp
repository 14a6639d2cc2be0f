/*
 * Turns a forward entry into one GenerateEverything call on the shared router data, once a model
 * is known to exist, and answers 1 on success.
 */
#include "Stageheron/HeronGenConfigState.h"

#include "Devstore/routerdata.h"

HRESULT CHeronGenConfigState::OnEnterState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    if (flags & TRANSITION_BACKWARD)
        return 1;
    CModel* model = nullptr;
    if (FAILED(GetModel(model)) || !model)
        return E_POINTER;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    hr = data->GenerateEverything();
    return FAILED(hr) ? hr : 1;
}
