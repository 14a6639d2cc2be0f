// Makes the command generator of a service by its SERVICE_TYPE.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Platform/WinTypes.h"

class CQorvService;
class CService;

class CQorvServiceFactory {
public:
    CQorvServiceFactory() = delete;
    // The generator of the service's type, holding the service; version is not kept. E_POINTER
    // for a null service or out; E_FAIL (out null) when the type cannot be read or lies outside
    // 2..24; E_OUTOFMEMORY.
    static HRESULT Create(DWORD group, CService* service, const char* version, CQorvService** out);
    // The generator of a type without a service, for the support search. S_OK with a null
    // generator for a type that has none (outside 2..24); E_POINTER for a null out.
    static HRESULT CreateByType(DWORD group, SERVICE_TYPE type, const char* version, CQorvService** out);
};
