// Makes the command generator of an interface by its INTERFACE_TYPE.
#pragma once

#include "Platform/WinTypes.h"

class CInterface;
class CQorv;
class CQorvInterface;

class CQorvInterfaceFactory {
public:
    virtual ~CQorvInterfaceFactory() = default;
    // The generator of the interface's type (3..12) for the session, holding the interface and
    // the router OS version text (a basic-rate interface's generator depends on it). E_POINTER
    // for a null interface or out; E_FAIL (out null) when the type cannot be read or has no
    // generator (1, 2); E_OUTOFMEMORY.
    static HRESULT Create(DWORD group, CQorv* session, CInterface* itf, const char* version, CQorvInterface** out);
};
