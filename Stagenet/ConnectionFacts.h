// Facts of the router data that the addressing states share: the DMZ interface, a connection's
// interface and NAT service, the layer-3 node of a type, adding and removing layer-3 nodes.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Platform/WinTypes.h"

#include <string>

class CInterface;
class CIPNode;
class CLayer2Node;
class CLayer3Node;
class CNATService;
class CRouterData;
struct ITLState;

namespace stagenet {

// The interface number of the internet-server service's DMZ interface; -1 when there is none.
int DmzInterfaceNumber(CRouterData& data);
// The interface number of a layer-2 node's interface; -1 when it has none.
int InterfaceNumberOf(CLayer2Node* node);
// The type of a layer-2 node's interface; INTERFACE_UNKNOWN when it has none.
INTERFACE_TYPE InterfaceTypeOf(CLayer2Node* node);
// The first NAT service whose outside connection is the node; null when none.
CNATService* NatServiceOf(CRouterData& data, CLayer2Node* node);
// The node's layer-3 node of that type; null when it has none.
CLayer3Node* Layer3Of(CLayer2Node* node, LAYER_3_TYPE type);
// Adds (want) a missing or releases (!want) a present layer-3 node of that type. The node's failure.
HRESULT WantLayer3(CLayer2Node* node, LAYER_3_TYPE type, bool want);
DEST_TYPE DestinationOf(CLayer2Node* node);
RCN_TYPE RcnTypeOf(CLayer2Node* node);
bool IsProvider(DEST_TYPE destination);
// The connection the parent's ITLStateContext names; null when it has none.
CLayer2Node* ParentConnection(ITLState* parent);
// The connection published as STATE_DATA_LAYER2_NODE on the state or above; null when none.
CLayer2Node* PublishedConnection(ITLState* state);
// Whether the node's network overlaps that of another connection with a fixed address; other
// then names the first such network: "<network> <mask> on <interface>".
bool OverlappedNetwork(CRouterData& data, CIPNode* own, std::string& other);

}  // namespace stagenet
