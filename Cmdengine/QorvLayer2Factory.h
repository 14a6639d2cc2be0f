// Makes the command generator of a layer-2 node by its LAYER_2_TYPE.
#pragma once

#include "Platform/WinTypes.h"

class CLayer2Node;
class CQorvLayer2;

class CQorvLayer2Factory {
public:
    CQorvLayer2Factory() = delete;
    // The generator of the node's type (PPP 2, HDLC 3, Frame Relay 4, Ethernet 5) holding the
    // node and the router OS version. E_POINTER for a null node or out; E_FAIL (out null) when
    // the type cannot be read or is another; E_OUTOFMEMORY.
    static HRESULT Create(DWORD group, CLayer2Node* node, const char* version, CQorvLayer2** out);
};
