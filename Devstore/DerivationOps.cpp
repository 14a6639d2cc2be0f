/*
 * Finds interfaces and nodes under a router root, derives network values from their addresses, and
 * adds standard entries to access lists. Failures travel as HRESULTs: a helper stops at the first
 * failing call and returns its code. In the searches by destination, finding nothing is S_OK with
 * a null node, so callers must check both the code and the pointer. Lookups by identity, in
 * contrast, turn a null result into E_UNEXPECTED.
 */
#include "Devstore/DerivationOps.h"

#include "Devstore/IPAccessListService.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Service.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"

namespace devstore {

namespace {

// Walks the WAN interfaces in index order and returns the first match, so with matches on
// interfaces 0 and 2 the one on 0 wins.
HRESULT FirstWANNode(CRouterData* root, DEST_TYPE type, CLayer2Node** node)
{
    *node = nullptr;
    int count = 0;
    HRESULT hr = root->get_NumberOfWANInterfaces(&count);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        hr = root->GetWANInterface(i, &itf);
        if (FAILED(hr))
            return hr;
        if (itf == nullptr)
            return E_UNEXPECTED;
        hr = FindNodeOfInterface(itf, type, node);
        // Leaves the loop on a failure or a match; for a match hr is a success code. A null node
        // with success means going on to the next interface.
        if (FAILED(hr) || *node != nullptr)
            return hr;
    }
    return S_OK;
}

}  // namespace

// Looks the parent up through root instead of returning the node's stored parent ID directly, so a
// parent that root does not know gives an error and not a dangling identity.
HRESULT NodeParentID(CRouterData* root, CLayer2Node* node, long* interfaceID)
{
    if (root == nullptr || node == nullptr || interfaceID == nullptr)
        return E_POINTER;
    long id = 0;
    HRESULT hr = node->GetParentID(&id);
    if (FAILED(hr))
        return hr;
    CInterface* itf = nullptr;
    hr = root->GetInterfaceByID(id, &itf);
    if (FAILED(hr))
        return hr;
    if (itf == nullptr)
        return E_UNEXPECTED;
    return itf->GetUniqueID(interfaceID);
}

// The counterpart of NodeParentID: the interface ID is resolved first, then the node ID within
// that interface. The output is cleared before the lookups.
HRESULT ResolveNode(CRouterData* root, long interfaceID, long nodeID, CLayer2Node** node)
{
    if (root == nullptr || node == nullptr)
        return E_POINTER;
    *node = nullptr;
    CInterface* itf = nullptr;
    HRESULT hr = root->GetInterfaceByID(interfaceID, &itf);
    if (FAILED(hr))
        return hr;
    if (itf == nullptr)
        return E_UNEXPECTED;
    hr = itf->GetLayer2NodeByID(nodeID, node);
    if (FAILED(hr))
        return hr;
    return *node == nullptr ? E_UNEXPECTED : S_OK;
}

HRESULT FindFirstNodeByDestination(CRouterData* root, DEST_TYPE type, CLayer2Node** node)
{
    if (root == nullptr || node == nullptr)
        return E_POINTER;
    return FirstWANNode(root, type, node);
}

HRESULT GetISPConnection(CRouterData* root, CLayer2Node** node)
{
    if (root == nullptr || node == nullptr)
        return E_POINTER;
    *node = nullptr;
    return root->GetWANISPLayer2Node(node);
}

HRESULT FindNodeOfInterface(CInterface* itf, DEST_TYPE type, CLayer2Node** node)
{
    if (itf == nullptr || node == nullptr)
        return E_POINTER;
    *node = nullptr;
    int count = 0;
    HRESULT hr = itf->GetNumberOfLayer2Nodes(&count);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        CLayer2Node* candidate = nullptr;
        hr = itf->GetLayer2Node(i, &candidate);
        if (FAILED(hr))
            return hr;
        // Reset for each candidate, so a value from the previous node cannot carry over.
        DEST_TYPE dest = DEST_NONE;
        hr = candidate->GetDestinationType(&dest);
        if (FAILED(hr))
            return hr;
        if (dest == type) {
            *node = candidate;
            return S_OK;
        }
    }
    return S_OK;
}

// Gets the IP layer-3 node behind a layer-2 node. A null or differently typed result makes the
// dynamic_cast null, which becomes E_FAIL, so callers may use the pointer after success.
static HRESULT IPNodeOf(CLayer2Node* node, CIPNode** ip)
{
    if (node == nullptr)
        return E_POINTER;
    CLayer3Node* l3 = nullptr;
    HRESULT hr = node->GetLayer3Node(&l3, LAYER_3_IP);
    if (FAILED(hr))
        return hr;
    *ip = dynamic_cast<CIPNode*>(l3);
    return *ip == nullptr ? E_FAIL : S_OK;
}

HRESULT NodeAddress(CLayer2Node* node, std::string& address, std::string& mask)
{
    CIPNode* ip = nullptr;
    HRESULT hr = IPNodeOf(node, &ip);
    if (FAILED(hr))
        return hr;
    char a[32] = {};
    char m[32] = {};
    hr = ip->GetIPAddress(a, sizeof a);
    if (FAILED(hr))
        return hr;
    hr = ip->GetSubnetMask(m, sizeof m);
    if (FAILED(hr))
        return hr;
    // Assigned only after both reads have succeeded, so a failure leaves the caller's strings
    // unchanged.
    address = a;
    mask = m;
    return S_OK;
}

HRESULT NetworkOf(const std::string& address, const std::string& mask, std::string& network,
                  std::string& wildcard)
{
    if (address.empty() || mask.empty())
        return E_FAIL;
    CIPNetwork net(address.c_str(), mask.c_str());
    int valid = 0;
    if (FAILED(net.IsValid(&valid)) || !valid)
        return E_FAIL;
    char n[CIPNetwork::kAddressTextSize] = {};
    char w[CIPNetwork::kAddressTextSize] = {};
    if (FAILED(net.GetNetworkAddress(n)) || FAILED(net.GetInverseSubnetMask(w)) || n[0] == '\0')
        return E_FAIL;
    network = n;
    wildcard = w;
    return S_OK;
}

HRESULT NodeNetwork(CLayer2Node* node, std::string& network, std::string& wildcard)
{
    std::string address, mask;
    HRESULT hr = NodeAddress(node, address, mask);
    if (FAILED(hr))
        return hr;
    return NetworkOf(address, mask, network, wildcard);
}

HRESULT NodeDHCPServer(CLayer2Node* node, int* enabled)
{
    CIPNode* ip = nullptr;
    HRESULT hr = IPNodeOf(node, &ip);
    if (FAILED(hr))
        return hr;
    return ip->GetDHCPServerEnabled(enabled);
}

bool NetbiosFilterOn(CRouterData* root, int interfaceNumber)
{
    if (root == nullptr)
        return false;
    CKVTSettings* settings = nullptr;
    if (FAILED(root->GetKVTSettings(&settings)) || settings == nullptr)
        return false;
    int on = 0;
    // Starts as a failure so that an interface number other than 0 or 1 ends as false without
    // reading a setting.
    HRESULT hr = E_INVALIDARG;
    if (interfaceNumber == 0)
        hr = settings->GetNetbiosFilterOnE0Enabled(&on);
    else if (interfaceNumber == 1)
        hr = settings->GetNetbiosFilterOnE1Enabled(&on);
    return SUCCEEDED(hr) && on != 0;
}

HRESULT AddIPAccessList(CRouterData* root, CIPAccessListService** list)
{
    *list = nullptr;
    CService* service = nullptr;
    HRESULT hr = root->AddService(SERVICE_IPACCESSLIST, &service);
    if (FAILED(hr))
        return hr;
    *list = dynamic_cast<CIPAccessListService*>(service);
    return *list == nullptr ? E_FAIL : S_OK;
}

HRESULT AddEntry(CIPAccessListService* list, PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol,
                 const std::string& source, const std::string& sourceMask, const std::string& destination,
                 const std::string& destinationMask, unsigned long sourcePort, unsigned long destinationPort,
                 bool timed)
{
    // An untimed entry passes empty strings for the time range, not null pointers.
    return list->AddProtocol(action, protocol, source.c_str(), sourceMask.c_str(), destination.c_str(),
                             destinationMask.c_str(), sourcePort, destinationPort,
                             timed ? kTimeRangeKeyword : "", timed ? kTimeRangeName : "");
}

HRESULT AddICMPPermits(CIPAccessListService* list, bool timed)
{
    // The ICMP message number travels in the source port argument, with kNoPort as the
    // destination. Entries already added stay in the list if a later one fails.
    for (unsigned long message = 1; message <= 7; ++message) {
        HRESULT hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_ICMP, kAnyAddress, kAnyMask,
                              kAnyAddress, kAnyMask, message, kNoPort, timed);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT AddNetbiosDenies(CIPAccessListService* list)
{
    // Gives twelve entries, six by source port and then six by destination port: the first denies
    // UDP from port 138, the seventh UDP to port 138.
    return ForEachNetbiosDeny([&](SERVER_PROTOCOL_TYPE protocol, unsigned long sourcePort,
                                  unsigned long destinationPort) {
        return AddEntry(list, PERMIT_OR_DENY_DENY, protocol, kAnyAddress, kAnyMask, kAnyAddress, kAnyMask,
                        sourcePort, destinationPort, false);
    });
}

std::string PoolMask(const std::string& start, const std::string& mask)
{
    CIPNetwork net;
    int valid = 0;
    if (SUCCEEDED(net.IsSubnetMaskValid(&valid, mask.c_str())) && valid)
        return mask;
    CIPAddress address(start.c_str());
    return std::string(address.GetClassMask().GetText().Str());
}

}  // namespace devstore
