// What the WAN states share about connections: how full an interface is, which link type a new
// connection on it takes, creating, moving and removing a connection, the NAT or PAT service of a
// provider connection, and the ISDN backup of a connection.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Platform/WinTypes.h"

class CInterface;
class CLayer2Node;
class CRouterData;

namespace wan {

// full = 1 when the interface takes no further connection: n connections reach the larger limit;
// else an empty interface is never full; else by its first connection: PPP full unless on a BRI
// interface below maxBRIPPP, Frame Relay full at maxFR, any other type full. A limit of 0 is none.
HRESULT IsInterfaceFull(CInterface* itf, BOOL* full, int maxFR, int maxBRIPPP);

// The link type of the interface's first connection; PPP for an empty (leased) BRI interface;
// otherwise *type is left as the caller set it.
HRESULT GetLayer2TypeFor(CInterface* itf, LAYER_2_TYPE* type);

// Over the WAN interfaces that back up nothing: their connections counted, room = 1 when one of
// them is not full.
HRESULT CountConnectionCapacity(CRouterData& data, int* connections, BOOL* room, int maxFR, int maxBRIPPP);

// A new connection with an IP node on the first WAN interface (not a backup one) with room:
// to a provider while fewer than maxISP exist (0 = no limit), else to a corporate network unless
// maxRCN is reached; PPP on BRI interfaces, else HDLC, or the type of the interface's connections.
// E_FAIL, nothing created, when no WAN interface has room or both limits are reached.
HRESULT CreateConnectionNode(CRouterData& data, CLayer2Node** node, int maxFR, int maxBRIPPP, int maxISP,
                             int maxRCN);

// The connection put on target with the link type target calls for (the same object when the
// type stays; else re-created with its settings and identity), every reference following it.
HRESULT MoveLayer2Node(CLayer2Node** node, CInterface* target);

// The connection and every reference to it removed.
HRESULT RemoveConnection(CLayer2Node* node);

// The NAT service (PAT when NAT is not supported) follows the connection's destination: enabled
// with the connection outside for a provider connection, released for any other. 1 when neither
// service is supported.
HRESULT SetUpNAT(CRouterData& data, CLayer2Node* connection);

// A PPP connection on the first other WAN interface that is an empty BRI interface, with every
// setting of the connection (its own identity kept), to the backup of its destination; the
// connection's backup interface set. E_FAIL, nothing created, when no such interface exists.
HRESULT CreateBackupConnection(CRouterData& data, CLayer2Node* connection, CLayer2Node** backup);
// The backup connection removed with every reference to it; the connection's backup cleared.
HRESULT RemoveBackupConnection(CLayer2Node* connection, CLayer2Node* backup);
// The first connection of the connection's backup interface; E_FAIL when it has none.
HRESULT FindBackupConnection(CRouterData& data, CLayer2Node* connection, CLayer2Node** backup);
// 1 when the connection can be backed up: not on a BRI interface, and a backup interface is set or
// another WAN interface is an empty BRI interface.
HRESULT IsBackupPossible(CRouterData& data, CLayer2Node* connection, int* possible);

}  // namespace wan
