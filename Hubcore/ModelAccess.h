// What the error handler asks of the model object, in one place.
#pragma once

#include "Platform/WinTypes.h"

class CInterface;
class CModel;
class CRouterData;

// The model's router data: S_OK; E_POINTER; E_UNEXPECTED when it has none.
HRESULT ModelRouterData(CModel* model, CRouterData** routerData);
// Queues a test of the interface: E_PENDING with the request handle, or the refusal.
HRESULT ModelTestInterface(CModel* model, CInterface* item, DWORD* handle);
