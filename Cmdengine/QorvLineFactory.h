// Makes the command generator of a router line by its LINE_TYPE.
#pragma once

#include "Platform/WinTypes.h"

class CLine;
class CQorvLine;

class CQorvLineFactory {
public:
    CQorvLineFactory() = delete;
    // The generator of the line's type (async 2, console 3, aux 4, VTY 5) holding the line;
    // version is not kept. E_POINTER for a null line or out; E_FAIL (out null) when the type
    // cannot be read or is another; E_OUTOFMEMORY.
    static HRESULT Create(DWORD group, CLine* line, const char* version, CQorvLine** out);
};
