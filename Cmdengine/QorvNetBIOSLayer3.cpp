/*
 * Answers every generator call with S_OK, ignoring its arguments, so null pointers are accepted
 * and nothing is sent.
 */
#include "Cmdengine/QorvNetBIOSLayer3.h"

CQorvNetBIOSLayer3::~CQorvNetBIOSLayer3() = default;

HRESULT CQorvNetBIOSLayer3::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvNetBIOSLayer3::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvNetBIOSLayer3::Configure(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }
