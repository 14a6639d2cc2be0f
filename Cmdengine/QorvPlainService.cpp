/*
 * Answers S_OK to four operations without touching their arguments, so null pointers pass; only
 * the support probe does work, handing the type given at construction to
 * CQorvService::CheckSupport.
 */
#include "Cmdengine/QorvPlainService.h"

HRESULT CQorvPlainService::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvPlainService::ConfigureInterface(CAsyncObject*, CRouterData*, CCommandTarget*, CInterface*)
{
    return S_OK;
}

HRESULT CQorvPlainService::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvPlainService::Configure(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvPlainService::CheckIfSupported(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return CheckSupport(request, root, target, m_type);
}
