// ITLStateContext: tells an addressing state which connection it serves. A WAN connection's settings
// folder and the LAN folder hand it over; the addressing state builds that connection's pages.
#pragma once

#include "Platform/Com.h"
#include "Platform/Guids.h"
#include "Platform/WinTypes.h"

class CLayer2Node;

// Connection kinds of the addressing states.
inline constexpr DWORD kLayer3Wan = 0;
inline constexpr DWORD kLayer3Lan = 1;

struct ITLStateContext : IUnknown {
    // Keeps the connection (kind, interface index in the router data, layer-2 node index; -1 not
    // set) and builds the address pages it carries. S_OK; the router data's or the pages' failure.
    virtual HRESULT SetContext(DWORD kind, int interfaceIndex, int layer2Index) = 0;
    // The connection's layer-2 node, null when not set or missing. E_POINTER for null; else S_OK.
    virtual HRESULT GetLayer2Node(CLayer2Node** node) = 0;
};
