// Helpers shared by the firewall, internet-server and NAT services: node references by identity,
// the ISP connection, LAN networks, NetBIOS filter flags and access-list entries.
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/InterfaceTypes.h"
#include "Platform/WinTypes.h"

#include <string>

class CRouterData;
class CInterface;
class CLayer2Node;
class CIPAccessListService;

namespace devstore {

// "any" and the mask of a single host in access-list entries.
inline constexpr const char* kAnyAddress = "0.0.0.0";
inline constexpr const char* kAnyMask = "255.255.255.255";
inline constexpr const char* kHostMask = "0.0.0.0";
// Port or message value that sets no condition.
inline constexpr unsigned long kNoPort = static_cast<unsigned long>(-1);
inline constexpr const char* kTimeRangeKeyword = "time-range";
inline constexpr const char* kTimeRangeName = "TIME";

// The identity of a node's parent interface as found through root.
HRESULT NodeParentID(CRouterData* root, CLayer2Node* node, long* interfaceID);
// A node by its interface's identity and its own; the lookup's code, E_UNEXPECTED for no match.
HRESULT ResolveNode(CRouterData* root, long interfaceID, long nodeID, CLayer2Node** node);

// The first layer-2 node of the WAN interfaces (in order) whose destination is type; null and
// S_OK when none has it.
HRESULT FindFirstNodeByDestination(CRouterData* root, DEST_TYPE type, CLayer2Node** node);
// The root's connection to the ISP, as CRouterData::GetWANISPLayer2Node answers it; null and
// S_OK when there is none.
HRESULT GetISPConnection(CRouterData* root, CLayer2Node** node);
// The first node of itf whose destination is type; null and S_OK when none.
HRESULT FindNodeOfInterface(CInterface* itf, DEST_TYPE type, CLayer2Node** node);

// Address and mask of a node's IP layer-3 node (the lookup's code when it has none).
HRESULT NodeAddress(CLayer2Node* node, std::string& address, std::string& mask);
// Network address and wildcard of an address and mask; E_FAIL when they form no valid network.
HRESULT NetworkOf(const std::string& address, const std::string& mask, std::string& network,
                  std::string& wildcard);
// Both of the above for a node.
HRESULT NodeNetwork(CLayer2Node* node, std::string& network, std::string& wildcard);
// Whether the node's IP layer-3 node serves DHCP (the read's code on failure).
HRESULT NodeDHCPServer(CLayer2Node* node, int* enabled);

// Whether the wizard asked for NetBIOS filtering on the Ethernet interface of that number;
// off when the settings cannot tell.
bool NetbiosFilterOn(CRouterData* root, int interfaceNumber);

// A new IP access list on root.
HRESULT AddIPAccessList(CRouterData* root, CIPAccessListService** list);
// One entry; timed selects the time range "time-range"/"TIME".
HRESULT AddEntry(CIPAccessListService* list, PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol,
                 const std::string& source, const std::string& sourceMask, const std::string& destination,
                 const std::string& destinationMask, unsigned long sourcePort, unsigned long destinationPort,
                 bool timed);
// Seven ICMP permits from any to any with the messages 1..7.
HRESULT AddICMPPermits(CIPAccessListService* list, bool timed);
// The NetBIOS ports that every NetBIOS filter denies, in the order of their entries.
struct NetbiosPort {
    SERVER_PROTOCOL_TYPE protocol;
    unsigned long port;
};
inline constexpr NetbiosPort kNetbiosPorts[] = {
    {SERVER_PROTOCOL_UDP, 138}, {SERVER_PROTOCOL_UDP, 137}, {SERVER_PROTOCOL_UDP, 139},
    {SERVER_PROTOCOL_TCP, 137}, {SERVER_PROTOCOL_TCP, 138}, {SERVER_PROTOCOL_TCP, 139},
};

// The NetBIOS denies, each from any to any: every port of kNetbiosPorts as the source port,
// then every one as the destination port (sessions opened from the other side).
// add(protocol, sourcePort, destinationPort) appends one deny; its first failure is answered.
template <class Add>
HRESULT ForEachNetbiosDeny(Add&& add)
{
    for (bool destination : {false, true})
        for (const NetbiosPort& p : kNetbiosPorts) {
            HRESULT hr = destination ? add(p.protocol, kNoPort, p.port) : add(p.protocol, p.port, kNoPort);
            if (FAILED(hr))
                return hr;
        }
    return S_OK;
}

// The NetBIOS denies in list, without a time range.
HRESULT AddNetbiosDenies(CIPAccessListService* list);

// The mask used for pools: mask when it is a valid subnet mask, else the class mask of start.
std::string PoolMask(const std::string& start, const std::string& mask);

}  // namespace devstore
