/*
 * The three generator calls succeed without reading their arguments or sending anything to the
 * target.
 */
#include "Cmdengine/QorvAuxLine.h"

CQorvAuxLine::~CQorvAuxLine() = default;

HRESULT CQorvAuxLine::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvAuxLine::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvAuxLine::Configure(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }
