// ITLSetupMain: the wizard's main state names the state to start when the wizard ends.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/WinTypes.h"

struct ITLSetupMain : IUnknown {
    // A new BSTR of the name ("" when none). E_POINTER for null; E_OUTOFMEMORY.
    virtual HRESULT get_StartOnExit(BSTR* name) = 0;
    // Keeps at most 255 characters of the name. E_POINTER for null.
    virtual HRESULT put_StartOnExit(BSTR name) = 0;
};
