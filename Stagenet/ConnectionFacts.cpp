/*
 * Answers questions about the router data for the addressing states by going from a service, a
 * connection or a wizard state to the object asked for. Nothing is kept between calls. The lookups
 * fold a failed call and a null result into one answer (-1, an unknown type, null or false), so a
 * caller cannot tell a failure from an absence. WantLayer3 is the one that changes the data, and
 * it reports an HRESULT instead.
 */
#include "Stagenet/ConnectionFacts.h"

#include "Devstore/IPNode.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/ModelWalk.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPNetwork.h"
#include "Stagenet/Layer3Interfaces.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/StateTypes.h"

namespace stagenet {

int DmzInterfaceNumber(CRouterData& data)
{
    CService* service = nullptr;
    if (FAILED(data.GetService(&service, SERVICE_INETSERVER, 0)) || !service)
        return -1;
    auto* inet = dynamic_cast<CInetServerService*>(service);
    CInterface* dmz = nullptr;
    int number = -1;
    // The order of the chain matters: each call uses the pointer that the test before it has just
    // proved non-null.
    if (!inet || FAILED(inet->GetDMZ(&dmz)) || !dmz || FAILED(dmz->GetInterfaceNumber(&number)))
        return -1;
    return number;
}

int InterfaceNumberOf(CLayer2Node* node)
{
    CInterface* iface = nullptr;
    int number = -1;
    if (!node || FAILED(node->GetParent(&iface)) || !iface || FAILED(iface->GetInterfaceNumber(&number)))
        return -1;
    return number;
}

INTERFACE_TYPE InterfaceTypeOf(CLayer2Node* node)
{
    CInterface* iface = nullptr;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    if (!node || FAILED(node->GetParent(&iface)) || !iface || FAILED(iface->GetType(&type)))
        return INTERFACE_UNKNOWN;
    return type;
}

CNATService* NatServiceOf(CRouterData& data, CLayer2Node* node)
{
    int count = 0;
    if (!node || FAILED(data.GetNumberOfServices(&count, SERVICE_UNKNOWN)))
        return nullptr;
    // A service that cannot be read is passed over instead of ending the search. The match is by
    // pointer, so the node must be the very object the router data holds, not an equal copy.
    for (int i = 0; i < count; ++i) {
        CService* service = nullptr;
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        if (FAILED(data.GetService(i, &service)) || !service || FAILED(service->GetType(&type)) ||
            type != SERVICE_NAT)
            continue;
        auto* nat = dynamic_cast<CNATService*>(service);
        CLayer2Node* outside = nullptr;
        if (nat && SUCCEEDED(nat->GetOutsideLayer2Node(&outside)) && outside == node)
            return nat;
    }
    return nullptr;
}

CLayer3Node* Layer3Of(CLayer2Node* node, LAYER_3_TYPE type)
{
    CLayer3Node* leaf = nullptr;
    if (!node || FAILED(node->GetLayer3Node(&leaf, type)))
        return nullptr;
    return leaf;
}

// Asking for what is already there, or for the removal of what is absent, changes nothing and
// gives S_OK, so callers may repeat the request. A failed lookup counts as absent here, because
// Layer3Of gives null for both.
HRESULT WantLayer3(CLayer2Node* node, LAYER_3_TYPE type, bool want)
{
    if (!node)
        return E_POINTER;
    CLayer3Node* leaf = Layer3Of(node, type);
    if (want && !leaf) {
        // The new node is not handed back; a caller that needs it asks Layer3Of afterwards.
        CLayer3Node* added = nullptr;
        return node->AddLayer3Node(type, &added);
    }
    if (!want && leaf)
        return node->ReleaseLayer3Node(&leaf);
    return S_OK;
}

DEST_TYPE DestinationOf(CLayer2Node* node)
{
    DEST_TYPE d = DEST_NONE;
    if (node)
        node->GetDestinationType(&d);
    return d;
}

RCN_TYPE RcnTypeOf(CLayer2Node* node)
{
    RCN_TYPE t = RCN_UNKNOWN;
    if (node)
        node->GetRCNType(&t);
    return t;
}

bool IsProvider(DEST_TYPE destination) { return destination == DEST_ISP || destination == DEST_BACKUP_ISP; }

CLayer2Node* ParentConnection(ITLState* parent)
{
    if (!parent)
        return nullptr;
    // A successful QueryInterface hands out a counted reference, so the Release below has to
    // balance it. The node is read before that, while the context is certainly held.
    ITLStateContext* context = nullptr;
    if (FAILED(parent->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context))) || !context)
        return nullptr;
    CLayer2Node* node = nullptr;
    context->GetLayer2Node(&node);
    context->Release();
    return node;
}

CLayer2Node* PublishedConnection(ITLState* state)
{
    DWORD_PTR value = 0;
    if (!state || FAILED(state->GetData(STATE_DATA_LAYER2_NODE, &value)))
        return nullptr;
    // The pointer travels as a plain integer, so the cast relies on the publisher having stored a
    // CLayer2Node* under this key.
    return reinterpret_cast<CLayer2Node*>(value);
}

// Without a valid network of its own the node overlaps nothing. The text in other is written on a
// hit only, so on false it keeps what the caller had in it.
bool OverlappedNetwork(CRouterData& data, CIPNode* own, std::string& other)
{
    CIPNetwork mine;
    int valid = 0;
    if (!own || FAILED(own->GetIPNetwork(&mine)) || FAILED(mine.IsValid(&valid)) || !valid)
        return false;
    bool found = false;
    devstore::ForEachLayer3(data, [&](CInterface* itf, CLayer2Node*, CLayer3Node* leaf) -> HRESULT {
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        int negotiated = 0, theirsValid = 0, overlap = 0;
        CIPNetwork theirs;
        // A negotiated address is the provider's: it has no network of its own here.
        if (!ip || ip == own || FAILED(ip->GetIPNegotiatedEnabled(&negotiated)) || negotiated == 1 ||
            FAILED(ip->GetIPNetwork(&theirs)) || FAILED(theirs.IsValid(&theirsValid)) || !theirsValid ||
            FAILED(mine.CheckForOverlap(&overlap, &theirs)) || !overlap)
            return S_OK;
        char network[CIPNetwork::kAddressTextSize] = {}, mask[CIPNetwork::kAddressTextSize] = {}, name[64] = {};
        theirs.GetNetworkAddress(network);
        theirs.GetSubnetMask(mask);
        // The name the pages give the interface ("BRI 0"), not the router's command word.
        if (!itf || FAILED(itf->GetInterfaceString(name, sizeof name)) || !*name)
            CInterface::GetQorvInterfaceString(itf, name, sizeof name);
        other = std::string(network) + " " + mask + " on " + name;
        found = true;
        return S_FALSE;
    });
    return found;
}

}  // namespace stagenet
