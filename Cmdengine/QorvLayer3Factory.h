// Makes the command generator of a layer-3 node by its LAYER_3_TYPE.
#pragma once

#include "Platform/WinTypes.h"

class CLayer3Node;
class CQorvLayer3;

class CQorvLayer3Factory {
public:
    CQorvLayer3Factory() = delete;
    // The generator of the node's type (IP 2, IPX 3, AppleTalk 4, NetBIOS 5) holding the node
    // and the router OS version; the caller then sets the interface. E_POINTER for a null node
    // or out; E_FAIL (out null) when the type cannot be read or is another; E_OUTOFMEMORY.
    static HRESULT Create(DWORD group, CLayer3Node* node, const char* version, CQorvLayer3** out);
};
