// The firewall's derivation: its rule set from the LAN interfaces, and the access lists for the
// ISP connection and each LAN interface when no internet servers are published.
#include "Devstore/DerivationOps.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/NATService.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"

using namespace devstore;

namespace {

// A call that succeeds but yields no root is turned into E_UNEXPECTED, so callers may use the root
// after any success.
HRESULT RootOf(CUniqueListMember* member, CRouterData** root)
{
    HRESULT hr = member->GetRouterDataPtr(root);
    if (FAILED(hr))
        return hr;
    return *root == nullptr ? E_UNEXPECTED : S_OK;
}

// Every LAN interface's first node becomes a NAT inside node, and the NAT service's range one pool.
HRESULT GiveNATItsPool(CRouterData* root, int lanCount)
{
    CService* service = nullptr;
    // NAT is optional here: when the lookup fails or gives null, there is nothing to set up and
    // the derivation goes on.
    if (FAILED(root->GetService(&service, SERVICE_NAT, 0)) || service == nullptr)
        return S_OK;
    // A service found under SERVICE_NAT that is not a CNATService is an error, unlike an absent
    // one.
    auto* nat = dynamic_cast<CNATService*>(service);
    if (nat == nullptr)
        return E_FAIL;
    for (int i = 0; i < lanCount; ++i) {
        CInterface* itf = nullptr;
        HRESULT hr = root->GetLANInterface(i, &itf);
        if (FAILED(hr))
            return hr;
        CLayer2Node* node = nullptr;
        hr = itf->GetLayer2Node(0, &node);
        if (FAILED(hr))
            return hr;
        hr = nat->AddInsideLayer2Node(node);
        if (FAILED(hr))
            return hr;
    }
    char start[30] = {}, end[30] = {}, mask[30] = {}, name[128] = {};
    HRESULT hr = nat->GetPoolStart(start, sizeof start);
    // Each read runs only if the one before it succeeded, so hr keeps the first failure and a pool
    // is never added from partly filled texts.
    if (SUCCEEDED(hr))
        hr = nat->GetPoolEnd(end, sizeof end);
    if (SUCCEEDED(hr))
        hr = nat->GetSubnetMask(mask, sizeof mask);
    if (SUCCEEDED(hr))
        hr = nat->GetPoolName(name, sizeof name);
    if (FAILED(hr))
        return hr;
    return nat->AddNATPool(start, end, mask, name);
}

}  // namespace

// Collects the inside nodes first, and gives the rule set its name and inspected protocols only if
// at least one node was added.
long CFirewallService::GenerateFirewall()
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = RootOf(this, &root);
        if (FAILED(hr))
            return hr;
        int lanCount = 0;
        hr = root->get_NumberOfLANInterfaces(&lanCount);
        if (FAILED(hr))
            return hr;
        CLayer2Node* isp = nullptr;
        hr = GetISPConnection(root, &isp);
        if (FAILED(hr))
            return hr;
        bool added = false;
        for (int i = 0; i < lanCount; ++i) {
            CInterface* itf = nullptr;
            hr = root->GetLANInterface(i, &itf);
            if (FAILED(hr))
                return hr;
            int isProtected = 0;
            hr = itf->GetProtected(&isProtected);
            if (FAILED(hr))
                return hr;
            // A null ISP node is a valid result and narrows the choice to protected interfaces.
            // With three LAN interfaces of which one is protected, only that one is considered
            // without an ISP connection, and all three with one.
            if (isp == nullptr && !isProtected)
                continue;
            CLayer2Node* ethernet = nullptr;
            hr = itf->GetLayer2Node(&ethernet, LAYER_2_ETHERNET, static_cast<const char*>(nullptr));
            if (FAILED(hr))
                return hr;
            CLayer3Node* ip = nullptr;
            // An interface without an IP node is skipped, and a failed lookup counts as none. A
            // failed Ethernet lookup just above ends the whole derivation instead.
            if (FAILED(ethernet->GetLayer3Node(&ip, LAYER_3_IP)) || ip == nullptr)
                continue;
            hr = AddInsideLayer2Node(&ethernet);
            if (FAILED(hr))
                return hr;
            added = true;
        }
        // S_OK therefore does not tell the caller that a firewall was set up.
        if (!added)
            return S_OK;
        hr = SetFirewallName("firewall");
        if (FAILED(hr))
            return hr;
        const SERVER_PROTOCOL_TYPE inspected[] = {
            SERVER_PROTOCOL_CUSEEME, SERVER_PROTOCOL_FRAGMENT,    SERVER_PROTOCOL_FTP,     SERVER_PROTOCOL_HTTP,
            SERVER_PROTOCOL_H323,    SERVER_PROTOCOL_REALAUDIO,   SERVER_PROTOCOL_SMTP,    SERVER_PROTOCOL_SQLNET,
            SERVER_PROTOCOL_STREAMWORKS, SERVER_PROTOCOL_TFTP,    SERVER_PROTOCOL_VDOLIVE, SERVER_PROTOCOL_TCP,
            SERVER_PROTOCOL_UDP,
        };
        for (SERVER_PROTOCOL_TYPE type : inspected) {
            hr = AddInspectedProtocol(type, -1);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

long CFirewallService::GenerateAccessListForISPSimple()
{
    return GenerateISPLists(Variant::plain);
}

long CFirewallService::GenerateAccessListForISPSimpleForTimeRange()
{
    return GenerateISPLists(Variant::timeRange);
}

long CFirewallService::GenerateAccessListForISPSimpleForNetbiosWithTimeRange()
{
    return GenerateISPLists(Variant::netbiosTimeRange);
}

// Shared by the three public variants. It sets up NAT, builds one list for the ISP side and one
// for each LAN interface, and replaces the firewall's own nodes last.
long CFirewallService::GenerateISPLists(Variant variant)
{
    // The NetBIOS variant is timed too, so it differs from the time-range one only by its extra
    // denies.
    const bool timed = variant != Variant::plain;
    try {
        CRouterData* root = nullptr;
        HRESULT hr = RootOf(this, &root);
        if (FAILED(hr))
            return hr;
        int lanCount = 0;
        hr = root->get_NumberOfLANInterfaces(&lanCount);
        if (FAILED(hr))
            return hr;
        // Done before the ISP lookup, so NAT gets its inside nodes and pool even when there is no
        // ISP node and the method ends early below.
        hr = GiveNATItsPool(root, lanCount);
        if (FAILED(hr))
            return hr;

        CLayer2Node* isp = nullptr;
        hr = FindFirstNodeByDestination(root, DEST_ISP, &isp);
        if (FAILED(hr))
            return hr;
        if (isp == nullptr)
            return S_OK;
        CInterface* backupInterface = nullptr;
        hr = isp->GetBackupInterface(&backupInterface);
        if (FAILED(hr))
            return hr;
        // Stays null when there is no backup interface, or when that interface yields no node for
        // DEST_BACKUP_ISP. The later steps test for this.
        CLayer2Node* backup = nullptr;
        if (backupInterface != nullptr) {
            hr = FindNodeOfInterface(backupInterface, DEST_BACKUP_ISP, &backup);
            if (FAILED(hr))
                return hr;
        }

        CIPAccessListService* ispList = nullptr;
        hr = AddIPAccessList(root, &ispList);
        if (FAILED(hr))
            return hr;
        // The main and backup connections share one list, so the same ICMP permits cover both.
        hr = ispList->AddInsideLayer2Node(&isp);
        if (SUCCEEDED(hr) && backup != nullptr)
            hr = ispList->AddInsideLayer2Node(&backup);
        if (SUCCEEDED(hr))
            hr = AddICMPPermits(ispList, timed);
        if (FAILED(hr))
            return hr;

        for (int i = 0; i < lanCount; ++i) {
            CInterface* itf = nullptr;
            hr = root->GetLANInterface(i, &itf);
            if (FAILED(hr))
                return hr;
            CLayer2Node* node = nullptr;
            hr = itf->GetLayer2Node(0, &node);
            if (FAILED(hr))
                return hr;
            std::string network, wildcard;
            hr = NodeNetwork(node, network, wildcard);
            if (FAILED(hr))
                return hr;
            CIPAccessListService* list = nullptr;
            hr = AddIPAccessList(root, &list);
            if (FAILED(hr))
                return hr;
            hr = list->AddInsideLayer2Node(&node);
            if (FAILED(hr))
                return hr;
            // The denies go in ahead of the general IP permit. Access lists act on the first
            // match, so denies placed after a permit for the whole LAN network would not be
            // reached.
            if (variant == Variant::netbiosTimeRange) {
                int number = -1;
                hr = itf->GetInterfaceNumber(&number);
                if (FAILED(hr))
                    return hr;
                // The filter is looked up only for interface numbers 0 and 1; others get no
                // NetBIOS denies.
                if ((number == 0 || number == 1) && NetbiosFilterOn(root, number)) {
                    hr = AddNetbiosDenies(list);
                    if (FAILED(hr))
                        return hr;
                }
            }
            // Lets the LAN's own network reach any destination. Other source addresses are not
            // covered by this entry.
            hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, network, wildcard, kAnyAddress, kAnyMask,
                          kNoPort, kNoPort, timed);
            if (FAILED(hr))
                return hr;
            int dhcpServer = 0;
            hr = NodeDHCPServer(node, &dhcpServer);
            if (FAILED(hr))
                return hr;
            if (dhcpServer) {
                hr = AddEntry(list, PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_UDP, kAnyAddress, kAnyMask, kAnyAddress,
                              kAnyMask, kNoPort, 67, timed);
                if (FAILED(hr))
                    return hr;
            }
        }

        // The ISP connection must carry a valid IP network before it becomes the outside.
        std::string network, wildcard;
        // Called only for its result; the two texts are not used afterwards. Running it before the
        // clearing keeps the old inside and outside nodes when the check fails.
        hr = NodeNetwork(isp, network, wildcard);
        if (FAILED(hr))
            return hr;
        // Both lists are emptied but only the outside one is filled again, so inside nodes held
        // before this call do not outlast it. The order of calls matters to anyone combining this
        // with GenerateFirewall.
        hr = ListClear(&m_cs, m_insideNodes, false);
        if (SUCCEEDED(hr))
            hr = ListClear(&m_cs, m_outsideNodes, false);
        if (SUCCEEDED(hr))
            hr = AddOutsideLayer2Node(&isp);
        if (SUCCEEDED(hr) && backup != nullptr)
            hr = AddOutsideLayer2Node(&backup);
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}
