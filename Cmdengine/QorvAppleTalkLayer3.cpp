/*
 * KeepCurrent, Test and Configure return S_OK without looking at their arguments, so the node adds
 * no traffic or failure.
 */
#include "Cmdengine/QorvAppleTalkLayer3.h"

CQorvAppleTalkLayer3::~CQorvAppleTalkLayer3() = default;

HRESULT CQorvAppleTalkLayer3::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvAppleTalkLayer3::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvAppleTalkLayer3::Configure(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }
