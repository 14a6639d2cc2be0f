/*
 * Status is read through the shared KeepCurrentByStatus, which gets this object and the "async "
 * name prefix, while Test and Configure return S_OK and send nothing.
 */
#include "Cmdengine/QorvAsyncInterface.h"

#include "Cmdengine/QorvSerialLink.h"

CQorvAsyncInterface::~CQorvAsyncInterface() = default;

HRESULT CQorvAsyncInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::KeepCurrentByStatus(*this, "async ", request, root, target);
}

HRESULT CQorvAsyncInterface::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvAsyncInterface::Configure(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }
