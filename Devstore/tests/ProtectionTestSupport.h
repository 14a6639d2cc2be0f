// A model for the firewall, NAT and internet-server tests: LAN Ethernet interfaces with IP
// networks, an ISP connection with an optional ISDN backup, and access to the derived lists.
#pragma once

#include "NodeTestSupport.h"

#include "Devstore/FirewallService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPNode.h"
#include "Devstore/InetServerService.h"
#include "Devstore/NATService.h"
#include "Devstore/Service.h"

#include <string>
#include <vector>

namespace protection_test {

// One access-list entry in a comparable form.
struct Entry {
    int action;
    int protocol;
    std::string source, sourceMask, destination, destinationMask;
    int portOrMessage;  // ICMP message for ICMP, else the source port
    int destinationPort;
    bool timed;
    bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "{" << e.action << "," << e.protocol << "," << e.source << "/" << e.sourceMask << "->"
              << e.destination << "/" << e.destinationMask << "," << e.portOrMessage << "," << e.destinationPort
              << (e.timed ? ",TR" : "") << "}";
}

inline Entry Permit(int protocol, std::string src, std::string srcMask, std::string dst, std::string dstMask,
                    int port = -1, int dport = -1, bool timed = false)
{
    return {2, protocol, src, srcMask, dst, dstMask, port, dport, timed};
}
inline Entry Deny(int protocol, std::string src, std::string srcMask, std::string dst, std::string dstMask,
                  int port = -1, int dport = -1, bool timed = false)
{
    return {3, protocol, src, srcMask, dst, dstMask, port, dport, timed};
}
inline const char* kAny = "0.0.0.0";
inline const char* kAnyMask = "255.255.255.255";

inline std::vector<Entry> IcmpPermits(bool timed = false)
{
    std::vector<Entry> out;
    for (int m = 1; m <= 7; ++m)
        out.push_back({2, 17, kAny, kAnyMask, kAny, kAnyMask, m, -1, timed});
    return out;
}

// The NetBIOS ports denied as source port, then as destination port (as the NetBIOS filter does).
inline std::vector<Entry> NetbiosDenies()
{
    std::vector<Entry> out;
    for (bool destination : {false, true})
        for (int proto : {3, 2})
            for (int port : proto == 3 ? std::vector<int>{138, 137, 139} : std::vector<int>{137, 138, 139})
                out.push_back(destination ? Deny(proto, kAny, kAnyMask, kAny, kAnyMask, -1, port)
                                          : Deny(proto, kAny, kAnyMask, kAny, kAnyMask, port));
    return out;
}

inline std::vector<Entry> EntriesOf(CIPAccessListService* list)
{
    std::vector<Entry> out;
    int n = 0;
    list->GetNumberOfProtocols(&n);
    for (int i = 0; i < n; ++i) {
        CIPAccessListProtocol* p = nullptr;
        list->GetProtocol(i, &p);
        int port = p->Protocol == SERVER_PROTOCOL_ICMP ? p->ICMPMessage : p->SourcePort;
        out.push_back({p->PermitOrDeny, p->Protocol, p->Source.GetText().Str(), p->SourceMask.GetText().Str(),
                       p->Destination.GetText().Str(), p->DestinationMask.GetText().Str(), port,
                       p->DestinationPort, p->TimeRangeName == "TIME"});
    }
    return out;
}

inline std::vector<CLayer2Node*> InsideOf(CIPAccessListService* list)
{
    std::vector<CLayer2Node*> out;
    int n = 0;
    list->GetNumberOfInsideLayer2Nodes(&n);
    for (int i = 0; i < n; ++i) {
        CLayer2Node* node = nullptr;
        list->GetInsideLayer2Node(i, &node);
        out.push_back(node);
    }
    return out;
}

inline std::vector<CLayer2Node*> OutsideOf(CIPAccessListService* list)
{
    std::vector<CLayer2Node*> out;
    int n = 0;
    list->GetNumberOfOutsideLayer2Nodes(&n);
    for (int i = 0; i < n; ++i) {
        CLayer2Node* node = nullptr;
        list->GetOutsideLayer2Node(i, &node);
        out.push_back(node);
    }
    return out;
}

class ProtectionTest : public node_test::ModelTest {
protected:
    void SetUp() override
    {
        node_test::ModelTest::SetUp();
        for (SERVICE_TYPE t : {SERVICE_FIREWALL, SERVICE_IPACCESSLIST, SERVICE_NAT, SERVICE_PAT, SERVICE_INETSERVER,
                               SERVICE_POTS, SERVICE_SECURITY, SERVICE_TECH_SUPPORT_INFO, SERVICE_USER_LIST})
            ASSERT_EQ(m_root->AddSupportedService(t), S_OK);
    }

    // A LAN Ethernet interface with one Ethernet node and its IP node.
    CLayer2Node* AddLAN(int number, const char* address, const char* mask, bool dhcpServer = false)
    {
        CInterface* itf = AddInterface(INTERFACE_ETHERNET, number);
        CLayer2Node* node = AddNode(itf, LAYER_2_ETHERNET);
        auto* ip = AddNode3<CIPNode>(node, LAYER_3_IP);
        EXPECT_EQ(ip->SetIPNetwork(address, mask), S_OK);
        if (dhcpServer) {
            EXPECT_EQ(ip->SetDHCPServerEnabled(1), S_OK);
        }
        return node;
    }

    // A serial interface whose PPP node leads to the ISP; address empty leaves no IP network.
    CLayer2Node* AddISP(int number, const char* address, const char* mask)
    {
        CInterface* itf = AddInterface(INTERFACE_SERIAL, number);
        CLayer2Node* node = AddNode(itf, LAYER_2_PPP);
        EXPECT_EQ(node->SetDestinationType(DEST_ISP), S_OK);
        auto* ip = AddNode3<CIPNode>(node, LAYER_3_IP);
        if (*address != '\0') {
            EXPECT_EQ(ip->SetIPNetwork(address, mask), S_OK);
        }
        return node;
    }

    // A basic-rate interface with a backup connection to the ISP, set as isp's backup.
    CLayer2Node* AddBackup(CLayer2Node* isp)
    {
        CInterface* bri = AddInterface(INTERFACE_BRI, 0);
        AddNode(bri, LAYER_2_PPP);  // another connection first
        CLayer2Node* node = AddNode(bri, LAYER_2_PPP);
        EXPECT_EQ(node->SetDestinationType(DEST_BACKUP_ISP), S_OK);
        EXPECT_EQ(isp->SetBackupInterface(bri), S_OK);
        return node;
    }

    template <class T>
    T* AddService(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        EXPECT_EQ(m_root->AddService(type, &service), S_OK);
        return dynamic_cast<T*>(service);
    }

    std::vector<CIPAccessListService*> AccessLists()
    {
        std::vector<CIPAccessListService*> out;
        for (int i = 0;; ++i) {
            CService* service = nullptr;
            if (FAILED(m_root->GetService(&service, SERVICE_IPACCESSLIST, i)) || service == nullptr)
                break;
            out.push_back(dynamic_cast<CIPAccessListService*>(service));
        }
        return out;
    }

    static std::vector<CLayer2Node*> Inside(CFirewallService* fw)
    {
        std::vector<CLayer2Node*> out;
        int n = 0;
        fw->GetNumberOfInsideLayer2Nodes(&n);
        for (int i = 0; i < n; ++i) {
            CLayer2Node* node = nullptr;
            fw->GetInsideLayer2Node(i, &node);
            out.push_back(node);
        }
        return out;
    }
    static std::vector<CLayer2Node*> Outside(CFirewallService* fw)
    {
        std::vector<CLayer2Node*> out;
        int n = 0;
        fw->GetNumberOfOutsideLayer2Nodes(&n);
        for (int i = 0; i < n; ++i) {
            CLayer2Node* node = nullptr;
            fw->GetOutsideLayer2Node(i, &node);
            out.push_back(node);
        }
        return out;
    }
    static std::vector<CLayer2Node*> Inside(CNATService* nat)
    {
        std::vector<CLayer2Node*> out;
        int n = 0;
        nat->GetNumberOfInsideLayer2Nodes(&n);
        for (int i = 0; i < n; ++i) {
            CLayer2Node* node = nullptr;
            nat->GetInsideLayer2Node(i, &node);
            out.push_back(node);
        }
        return out;
    }
    struct Pool {
        std::string first, last, mask, name;
        bool operator==(const Pool&) const = default;
    };
    static std::vector<Pool> Pools(CNATService* nat)
    {
        std::vector<Pool> out;
        int n = 0;
        nat->GetNumberOfNATPools(&n);
        for (int i = 0; i < n; ++i) {
            CNatPool* p = nullptr;
            nat->GetNATPool(i, &p);
            out.push_back({p->FirstAddress.GetText().Str(), p->LastAddress.GetText().Str(),
                           p->NetworkSubnetMask.GetText().Str(), p->PoolName.Str()});
        }
        return out;
    }
    CNATService* AddNAT(const char* start, const char* end, const char* mask, const char* name)
    {
        auto* nat = AddService<CNATService>(SERVICE_NAT);
        EXPECT_EQ(nat->SetPoolStart(start), S_OK);
        EXPECT_EQ(nat->SetPoolEnd(end), S_OK);
        EXPECT_EQ(nat->SetSubnetMask(mask), S_OK);
        EXPECT_EQ(nat->SetPoolName(name), S_OK);
        return nat;
    }
};

inline std::ostream& operator<<(std::ostream& os, const std::vector<Entry>& v)
{
    for (const Entry& e : v)
        os << e << "\n";
    return os;
}

}  // namespace protection_test
