/*
 * The three generator calls return S_OK and ignore their arguments, so null pointers do no harm
 * here.
 */
#include "Cmdengine/QorvAsyncLine.h"

CQorvAsyncLine::~CQorvAsyncLine() = default;

HRESULT CQorvAsyncLine::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvAsyncLine::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvAsyncLine::Configure(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }
