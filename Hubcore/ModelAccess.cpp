/*
 * Plain forwarders; the model is dereferenced unchecked, so callers must pass a live one.
 */
#include "Hubcore/ModelAccess.h"

#include "Hubcore/Model.h"

HRESULT ModelRouterData(CModel* model, CRouterData** routerData) { return model->GetRouterData(routerData); }

HRESULT ModelTestInterface(CModel* model, CInterface* item, DWORD* handle) { return model->TestInterface(item, handle); }
