#include "Hubcore/ModelAccess.h"

#if __has_include("Hubcore/Model.h")
#include "Hubcore/Model.h"

HRESULT ModelRouterData(CModel* model, CRouterData** routerData) { return model->GetRouterData(routerData); }

HRESULT ModelTestInterface(CModel* model, CInterface* item, DWORD* handle) { return model->TestInterface(item, handle); }
#else
HRESULT ModelRouterData(CModel*, CRouterData**) { return E_NOTIMPL; }

HRESULT ModelTestInterface(CModel*, CInterface*, DWORD*) { return E_NOTIMPL; }
#endif
