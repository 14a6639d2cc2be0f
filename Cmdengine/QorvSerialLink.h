// What the interface generators share, chiefly those of the synchronous serial interfaces
// (plain serial, 56K CSU/DSU, T1 and E1): the interface text with its encapsulation, one
// point-to-point subinterface per Frame Relay connection, the connections and services through
// the base, and the bounce of a PPP link; and the status read with "show interface <kind>N".
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Platform/WinTypes.h"

class CAsyncObject;
class CCommandTarget;
class CQorvInterface;
class CRouterData;

namespace cmdengine {

enum class SerialKind { Serial, CSUDSU, T1, E1 };

// Configure of the kind; sends message (with the interface) from source when done.
HRESULT ConfigureSerialLink(CQorvInterface& generator, SerialKind kind, const char* source, DWORD message,
                            CAsyncObject* request, CRouterData* root, CCommandTarget* target);
// Test: the status read back, then the connections' tests; the first failure ends it.
HRESULT TestByStatus(CQorvInterface& generator, const char* kind, CAsyncObject* request, CRouterData* root,
                     CCommandTarget* target);
// KeepCurrent: the status and counters read back with "show interface <kind>N[/S]".
HRESULT KeepCurrentByStatus(CQorvInterface& generator, const char* kind, CAsyncObject* request, CRouterData* root,
                            CCommandTarget* target);

// The state of the first "line protocol" line of a "show interface" reply: up when the line holds
// "up" twice, administratively down, or down (also when there is no such line).
INTERFACE_STATUS ReadLineProtocol(const char* reply);

} // namespace cmdengine
