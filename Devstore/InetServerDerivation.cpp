// The published servers' derivation: protective access lists for the LAN, the DMZ and the ISP
// connection, the firewall's and NAT's connections, static translations and the NAT pools.
#include "Devstore/DerivationOps.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"

#include <algorithm>
#include <cstdio>

using namespace devstore;

namespace {

// A LAN connection that gets its own inbound list: the first connection of each LAN interface
// except the DMZ's. The two texts are its network in the form AddEntry takes.
struct KeptLAN {
    CLayer2Node* node;
    std::string network;
    std::string wildcard;
};

// A protocol and the destination port to open for it; the host address is added by
// AddServerEntries.
struct ServerEntry {
    SERVER_PROTOCOL_TYPE protocol;
    unsigned long port;
};

// Table of the entries that open one server, and its well-known port (0: ports unchanged).
std::vector<ServerEntry> ServerEntries(SERVER_PROTOCOL_TYPE kind, int* wellKnownPort)
{
    *wellKnownPort = 0;
    switch (kind) {
    case SERVER_PROTOCOL_FTP:
        *wellKnownPort = 21;
        return {{SERVER_PROTOCOL_FTP, 21}};
    case SERVER_PROTOCOL_HTTP:
        *wellKnownPort = 80;
        return {{SERVER_PROTOCOL_HTTP, 80}};
    case SERVER_PROTOCOL_SMTP:
        *wellKnownPort = 25;
        return {{SERVER_PROTOCOL_SMTP, 25}};
    case SERVER_PROTOCOL_WEB_AND_MAIL:
        // Two entries and no single port: wellKnownPort stays 0, so the record's ports are left
        // alone. An unlisted kind gives no entries, and AddServerEntries then succeeds without
        // opening anything.
        return {{SERVER_PROTOCOL_HTTP, 80}, {SERVER_PROTOCOL_SMTP, 25}};
    default:
        return {};
    }
}

// The server entries of one server (permit from any, source port 0, to its host address); the
// well-known port is written back into the record.
HRESULT AddServerEntries(CIPAccessListService* list, CInetServer* server)
{
    SERVER_PROTOCOL_TYPE kind = server->ProtocolType;
    std::string host = server->InsideIPAddress.GetText().Str();
    int port = 0;
    for (const ServerEntry& e : ServerEntries(kind, &port)) {
        HRESULT hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, e.protocol, kAnyAddress, kAnyMask, host, kHostMask, 0,
                              e.port, false);
        if (FAILED(hr))
            return hr;
    }
    // This replaces the ports set before: an HTTP server with 8080 outside leaves here with 80 and
    // 80, which match the entry and the translation.
    if (port != 0) {
        server->InsidePort = port;
        server->OutsidePort = port;
    }
    return S_OK;
}

// A success with no node is turned into E_FAIL, so a caller that sees success can use the node
// without a null test.
HRESULT FirstNode(CInterface* itf, CLayer2Node** node)
{
    *node = nullptr;
    HRESULT hr = itf->GetLayer2Node(0, node);
    if (FAILED(hr))
        return hr;
    return *node == nullptr ? E_FAIL : S_OK;
}

// A null return goes with a failed lookup: the code of the search itself, or E_FAIL when the
// service is absent or of another class. GenerateStaticTranslation returns that code;
// GenerateLists ignores it and leaves out the NAT part.
CNATService* NATServiceOf(CRouterData* root, HRESULT* lookup)
{
    CService* service = nullptr;
    *lookup = root->GetService(&service, SERVICE_NAT, 0);
    if (FAILED(*lookup) || service == nullptr) {
        if (SUCCEEDED(*lookup))
            *lookup = E_FAIL;
        return nullptr;
    }
    auto* nat = dynamic_cast<CNATService*>(service);
    if (nat == nullptr)
        *lookup = E_FAIL;
    return nat;
}

}  // namespace

long CInetServerService::GenerateAccessLists()
{
    return GenerateLists(Variant::plain);
}

long CInetServerService::GenerateAccessListsForTimeRange()
{
    return GenerateLists(Variant::timeRange);
}

long CInetServerService::GenerateAccessListsForNetbiosWithTimeRange()
{
    return GenerateLists(Variant::netbiosTimeRange);
}

// Gathers the LAN, ISP and DMZ connections first and only then adds lists A to F, so a connection
// that can't be read stops the run before a list is made. Later failures return at once and leave
// the lists added so far. Without a DMZ only A, B and E are made: two kept LANs give 2 + 1 + 1 = 4
// lists, and a DMZ adds 3 more.
long CInetServerService::GenerateLists(Variant variant)
{
    // The time range applies to the permits for what the LAN hosts send, DHCP requests included,
    // and to the last permit of the ISP inbound list; the other entries pass false.
    const bool timed = variant != Variant::plain;
    try {
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        if (root == nullptr)
            return E_UNEXPECTED;
        std::vector<CInetServer*> servers = ListSnapshot(&m_cs, m_servers);
        int lanCount = 0;
        hr = root->get_NumberOfLANInterfaces(&lanCount);
        if (FAILED(hr))
            return hr;
        HRESULT natLookup = S_OK;
        CNATService* nat = NATServiceOf(root, &natLookup);
        CInterface* dmz = nullptr;
        // Both lookups may find nothing: a null nat skips the NAT part, and a null dmz selects the
        // layout in which the servers stand on the LAN.
        GetDMZ(&dmz);

        std::vector<KeptLAN> kept;
        for (int i = 0; i < lanCount; ++i) {
            CInterface* itf = nullptr;
            hr = root->GetLANInterface(i, &itf);
            if (FAILED(hr))
                return hr;
            CLayer2Node* node = nullptr;
            hr = FirstNode(itf, &node);
            if (FAILED(hr))
                return hr;
            std::string address, mask;
            hr = NodeAddress(node, address, mask);
            if (FAILED(hr))
                return hr;
            // The address is read before this test, so the DMZ interface must have a readable one
            // too or the run fails. Leaving it out of kept keeps the DMZ network out of the
            // permits meant for the LANs.
            if (itf == dmz)
                continue;
            KeptLAN lan{node, {}, {}};
            hr = NetworkOf(address, mask, lan.network, lan.wildcard);
            if (FAILED(hr))
                return hr;
            kept.push_back(lan);
        }

        CLayer2Node* isp = nullptr;
        hr = FindFirstNodeByDestination(root, DEST_ISP, &isp);
        if (FAILED(hr))
            return hr;
        // Without an ISP connection no list is made, and this counts as success.
        if (isp == nullptr)
            return S_OK;

        CLayer2Node* dmzNode = nullptr;
        std::string dmzNetwork, dmzWildcard;
        if (dmz != nullptr) {
            hr = FirstNode(dmz, &dmzNode);
            if (SUCCEEDED(hr))
                hr = NodeNetwork(dmzNode, dmzNetwork, dmzWildcard);
            if (FAILED(hr))
                return hr;
        }

        // A: one inbound list per kept LAN connection.
        for (KeptLAN& lan : kept) {
            CIPAccessListService* list = nullptr;
            hr = AddIPAccessList(root, &list);
            if (SUCCEEDED(hr))
                hr = list->AddInsideLayer2Node(&lan.node);
            if (FAILED(hr))
                return hr;
            // The NetBIOS denies have to stand before the permit for the whole network, since a
            // router takes the first entry that matches. Only interfaces 0 and 1 are asked about
            // the filter; with another number or no parent the list has no denies.
            if (variant == Variant::netbiosTimeRange) {
                CInterface* parent = nullptr;
                int number = -1;
                if (SUCCEEDED(lan.node->GetParent(&parent)) && parent != nullptr &&
                    SUCCEEDED(parent->GetInterfaceNumber(&number)) && (number == 0 || number == 1) &&
                    NetbiosFilterOn(root, number)) {
                    hr = AddNetbiosDenies(list);
                    if (FAILED(hr))
                        return hr;
                }
            }
            // Only sources in the LAN's own network pass; a router drops whatever no entry of its
            // access list matches.
            hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, lan.network, lan.wildcard, kAnyAddress,
                          kAnyMask, kNoPort, kNoPort, timed);
            if (FAILED(hr))
                return hr;
            // A DHCP client has no address yet when it first asks, so its request doesn't match
            // the network permit above and needs an entry of its own to UDP port 67. A connection
            // whose DHCP setting can't be read is treated as having no server.
            int dhcpServer = 0;
            if (SUCCEEDED(NodeDHCPServer(lan.node, &dhcpServer)) && dhcpServer) {
                hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_UDP, kAnyAddress, kAnyMask, kAnyAddress,
                              kAnyMask, kNoPort, 67, timed);
                if (FAILED(hr))
                    return hr;
            }
        }

        // B: the LAN outbound list.
        {
            CIPAccessListService* list = nullptr;
            hr = AddIPAccessList(root, &list);
            if (FAILED(hr))
                return hr;
            for (KeptLAN& lan : kept) {
                hr = list->AddOutsideLayer2Node(&lan.node);
                if (FAILED(hr))
                    return hr;
            }
            hr = AddICMPPermits(list, false);
            if (FAILED(hr))
                return hr;
            // With a DMZ the servers are opened in list D instead, and this list holds just the
            // ICMP permits.
            if (dmz == nullptr)
                for (CInetServer* server : servers) {
                    hr = AddServerEntries(list, server);
                    if (FAILED(hr))
                        return hr;
                }
        }

        if (dmz != nullptr) {
            // C: the DMZ inbound list.
            CIPAccessListService* list = nullptr;
            hr = AddIPAccessList(root, &list);
            if (SUCCEEDED(hr))
                hr = list->AddInsideLayer2Node(&dmzNode);
            if (SUCCEEDED(hr))
                hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, dmzNetwork, dmzWildcard, kAnyAddress,
                              kAnyMask, kNoPort, kNoPort, false);
            if (FAILED(hr))
                return hr;
            // D: the DMZ outbound list.
            hr = AddIPAccessList(root, &list);
            if (SUCCEEDED(hr))
                hr = list->AddOutsideLayer2Node(&dmzNode);
            if (FAILED(hr))
                return hr;
            // Each server takes its public ports from anywhere, then all IP from each kept LAN.
            // One HTTP server and one web and mail server with two LANs give 1 + 2 entries and 2 +
            // 2 more, 7 before the ICMP permits.
            for (CInetServer* server : servers) {
                hr = AddServerEntries(list, server);
                if (FAILED(hr))
                    return hr;
                std::string host = server->InsideIPAddress.GetText().Str();
                for (const KeptLAN& lan : kept) {
                    hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, lan.network, lan.wildcard, host,
                                  kHostMask, kNoPort, kNoPort, false);
                    if (FAILED(hr))
                        return hr;
                }
            }
            hr = AddICMPPermits(list, false);
            if (FAILED(hr))
                return hr;
        }

        // E: the ISP inbound list.
        {
            CIPAccessListService* list = nullptr;
            hr = AddIPAccessList(root, &list);
            if (SUCCEEDED(hr))
                hr = list->AddInsideLayer2Node(&isp);
            if (FAILED(hr))
                return hr;
            // Packets that come in from the ISP with a source address of an inside network can't
            // be genuine, so they are denied. The denies must stand before the permit for
            // everything, which would otherwise match first. Two LANs and a DMZ give three denies
            // and then the permit.
            for (const KeptLAN& lan : kept) {
                hr = AddEntry(list, PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_IP, lan.network, lan.wildcard, kAnyAddress,
                              kAnyMask, kNoPort, kNoPort, false);
                if (FAILED(hr))
                    return hr;
            }
            if (dmz != nullptr) {
                hr = AddEntry(list, PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_IP, dmzNetwork, dmzWildcard, kAnyAddress,
                              kAnyMask, kNoPort, kNoPort, false);
                if (FAILED(hr))
                    return hr;
            }
            hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, kAnyAddress, kAnyMask, kAnyAddress, kAnyMask,
                          kNoPort, kNoPort, timed);
            if (FAILED(hr))
                return hr;
        }

        if (dmz != nullptr) {
            // F: the ISP outbound list.
            CIPAccessListService* list = nullptr;
            hr = AddIPAccessList(root, &list);
            if (SUCCEEDED(hr))
                hr = list->AddOutsideLayer2Node(&isp);
            // The two ICMP permits stand before the deny so that they hold for the DMZ network as
            // well; the final permit lets out everything from other sources.
            if (SUCCEEDED(hr))
                hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_ICMP, kAnyAddress, kAnyMask, kAnyAddress,
                              kAnyMask, 3, kNoPort, false);
            if (SUCCEEDED(hr))
                hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_ICMP, kAnyAddress, kAnyMask, kAnyAddress,
                              kAnyMask, 5, kNoPort, false);
            if (SUCCEEDED(hr))
                hr = AddEntry(list, PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_IP, dmzNetwork, dmzWildcard, kAnyAddress,
                              kAnyMask, kNoPort, kNoPort, false);
            if (SUCCEEDED(hr))
                hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, kAnyAddress, kAnyMask, kAnyAddress,
                              kAnyMask, kNoPort, kNoPort, false);
            if (FAILED(hr))
                return hr;

            // The ISP link's incoming traffic is inspected, the DMZ's is not.
            CService* service = nullptr;
            // A missing firewall service is no error, and the result of taking the DMZ out is not
            // used; only a failure to add the ISP connection ends the run.
            if (SUCCEEDED(root->GetService(&service, SERVICE_FIREWALL, 0)) && service != nullptr) {
                if (auto* firewall = dynamic_cast<CFirewallService*>(service)) {
                    hr = firewall->AddInsideLayer2Node(&isp);
                    if (FAILED(hr))
                        return hr;
                    firewall->RemoveInsideLayer2Node(dmzNode);
                }
            }
        }

        if (nat != nullptr) {
            for (const KeptLAN& lan : kept) {
                hr = nat->AddInsideLayer2Node(lan.node);
                if (FAILED(hr))
                    return hr;
            }
            if (dmzNode != nullptr) {
                hr = nat->AddInsideLayer2Node(dmzNode);
                if (FAILED(hr))
                    return hr;
            }
            // 0 because the loop above has already added the LAN nodes. The result isn't used: the
            // access lists stand whether or not the translations and pools could be made.
            GenerateStaticTranslation(0);
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// Adds a static translation for each server, then splits the NAT pool around the servers' outside
// addresses so that NAT can't hand them out to other hosts. With a pool from .10 to .20 and
// servers listed as .17, .13, the pieces are .10 to .12 with suffix 1, .14 to .16 with suffix 0,
// and .18 to .20 under the plain name.
long CInetServerService::GenerateStaticTranslation(int addLANNodes)
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        if (root == nullptr)
            return E_UNEXPECTED;
        HRESULT lookup = S_OK;
        CNATService* nat = NATServiceOf(root, &lookup);
        if (nat == nullptr)
            return lookup;
        std::vector<CInetServer*> servers = ListSnapshot(&m_cs, m_servers);

        char start[30] = {}, end[30] = {}, mask[30] = {}, name[128] = {};
        hr = nat->GetPoolStart(start, sizeof start);
        if (SUCCEEDED(hr))
            hr = nat->GetPoolEnd(end, sizeof end);
        if (SUCCEEDED(hr))
            hr = nat->GetSubnetMask(mask, sizeof mask);
        if (SUCCEEDED(hr))
            hr = nat->GetPoolName(name, sizeof name);
        if (FAILED(hr))
            return hr;
        const std::string poolMask = PoolMask(start, mask);

        // Translations in list order; the servers whose outside address lies in the pool.
        struct InPool {
            DWORD address;
            int index;
        };
        std::vector<InPool> inPool;
        for (size_t k = 0; k < servers.size(); ++k) {
            hr = _addStaticTranslation(nat, servers[k]);
            if (FAILED(hr))
                return hr;
            std::string outside = servers[k]->OutsideIPAddress.GetText().Str();
            // This inside is the yes or no answer of the range test, not the LAN address. A server
            // outside the pool keeps its translation but cuts nothing.
            int inside = 0;
            hr = CIPNetwork::IsBetweenNetwork(&inside, outside.c_str(), start, end);
            if (FAILED(hr))
                return hr;
            // The list position is kept because sorting loses it and the piece names are built
            // from it.
            if (inside)
                inPool.push_back({CIPAddress(outside.c_str()).GetAsDWORD(), static_cast<int>(k)});
        }
        // Cut in ascending address order, so that no piece overlaps another or holds a server.
        std::stable_sort(inPool.begin(), inPool.end(),
                         [](const InPool& a, const InPool& b) { return a.address < b.address; });

        // Signed 64-bit values, so that one below the lowest and one above the highest 32-bit
        // address don't wrap round.
        const long long poolEnd = CIPAddress(end).GetAsDWORD();
        long long runningStart = CIPAddress(start).GetAsDWORD();
        auto quad = [](long long value) {
            CIPAddress a;
            a = static_cast<DWORD>(value);
            return std::string(a.GetText().Str());
        };
        for (const InPool& server : inPool) {
            long long runningEnd = static_cast<long long>(server.address) - 1;
            // A piece needs at least two addresses. A server at the start gives -1, one right
            // after it gives 0, and a second server with the same address gives -2, so none of
            // these adds a piece.
            if (runningEnd - runningStart > 0) {
                char pieceName[160];
                // The name has at most 127 characters and the number at most 11, so 160 is enough.
                std::snprintf(pieceName, sizeof pieceName, "%s%d", name, server.index);
                hr = nat->AddNATPool(quad(runningStart).c_str(), quad(runningEnd).c_str(), poolMask.c_str(),
                                     pieceName);
                if (FAILED(hr))
                    return hr;
            }
            runningStart = std::max(runningStart, static_cast<long long>(server.address) + 1);
        }

        // For a call outside GenerateLists: adds the first connection of every LAN interface, with
        // no exception for the DMZ.
        if (addLANNodes) {
            int lanCount = 0;
            hr = root->get_NumberOfLANInterfaces(&lanCount);
            if (FAILED(hr))
                return hr;
            for (int i = 0; i < lanCount; ++i) {
                CInterface* itf = nullptr;
                hr = root->GetLANInterface(i, &itf);
                if (FAILED(hr))
                    return hr;
                CLayer2Node* node = nullptr;
                hr = FirstNode(itf, &node);
                if (SUCCEEDED(hr))
                    hr = nat->AddInsideLayer2Node(node);
                if (FAILED(hr))
                    return hr;
            }
        }

        // The last piece keeps the plain pool name; none when the last server ends the pool.
        if (!inPool.empty() && runningStart > poolEnd)
            return S_OK;
        std::string lastStart = inPool.empty() ? std::string(start) : quad(runningStart);
        return nat->AddNATPool(lastStart.c_str(), end, poolMask.c_str(), name);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CInetServerService::_addStaticTranslation(CNATService* nat, CInetServer* server)
{
    if (nat == nullptr || server == nullptr)
        return E_POINTER;
    // The ports come from the kind, not from the record, and are the same inside and outside. Web
    // and mail share one address and need two translations; if the first fails, the second isn't
    // tried.
    SERVER_PROTOCOL_TYPE kind = server->ProtocolType;
    std::string inside = server->InsideIPAddress.GetText().Str();
    std::string outside = server->OutsideIPAddress.GetText().Str();
    if (kind == SERVER_PROTOCOL_WEB_AND_MAIL) {
        HRESULT hr = nat->AddStaticTranslation(inside.c_str(), 80, outside.c_str(), 80);
        if (FAILED(hr))
            return hr;
        return nat->AddStaticTranslation(inside.c_str(), 25, outside.c_str(), 25);
    }
    int port = 0;
    switch (kind) {
    case SERVER_PROTOCOL_FTP: port = 21; break;
    case SERVER_PROTOCOL_HTTP: port = 80; break;
    case SERVER_PROTOCOL_SMTP: port = 25; break;
    // Other kinds go on with port 0 on both sides.
    default: break;
    }
    return nat->AddStaticTranslation(inside.c_str(), port, outside.c_str(), port);
}
