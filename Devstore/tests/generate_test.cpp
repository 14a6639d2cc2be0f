// The whole derivation on realistic set-ups built through setters, and the derived model through
// a ".cfg" file.
#include "ServiceTestSupport.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/DNSService.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXNode.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/InetServerService.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Line.h"
#include "Devstore/NATService.h"
#include "Devstore/NetBiosAccessListService.h"
#include "Devstore/PPPNode.h"

#include <cstdio>
#include <functional>
#include <map>

namespace {

using service_test::ID;

// What the derivation produced, in a form two models can be compared by.
struct Derived {
    // In the int fields -1 means the service was absent or its getter wrote nothing, so a model
    // without a firewall (-1) differs from one whose firewall has zero nodes (0).
    int ipEnabled = -1;
    IP_ROUTING_TYPE ipType = IP_ROUTING_UNKNOWN;
    std::vector<long> ipRoutingNodes;
    // 0 stands both for a routing service without a default gateway and for no routing service at
    // all; ipEnabled tells the two apart.
    long gatewayID = 0;
    int ipxEnabled = -1;
    IP_ROUTING_TYPE ipxType = IP_ROUTING_UNKNOWN;
    std::vector<long> ipxRoutingNodes;
    // Holds only types with a non-zero count. A missing key means none, which is why a test can
    // check absence with count(type) == 0.
    std::map<SERVICE_TYPE, int> counts;
    // This vector and the two node lists below run in parallel: index k in each belongs to the
    // k-th IP access list.
    std::vector<int> accessListEntries;  // per IP access list, in order
    std::vector<std::vector<long>> accessListInside, accessListOutside;
    int natPools = -1, natInside = -1, natStatic = -1;
    int patPools = -1, patInside = -1;
    int dhcpPools = -1;
    int firewallProtocols = -1, firewallInside = -1, firewallOutside = -1;

    // Compares member by member, so a newly added field joins all the comparisons by itself. The
    // vectors compare in order: the same nodes routed in a different sequence count as a
    // difference.
    bool operator==(const Derived&) const = default;
};

// Turns an indexed getter into a list of IDs. A null node is recorded as -1 instead of being
// skipped, so the result has exactly count entries and later ones keep their positions.
std::vector<long> NodeIDs(int count, const std::function<HRESULT(int, CLayer2Node**)>& get)
{
    std::vector<long> ids;
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(get(i, &node), S_OK);
        ids.push_back(node ? ID(node) : -1);
    }
    return ids;
}

// Looks up the service of the given type at index 0. Null means the lookup failed, gave no object,
// or gave an object of another class than T, so callers need just one null test.
template <class T>
T* First(CRouterData* root, SERVICE_TYPE type)
{
    CService* service = nullptr;
    if (FAILED(root->GetService(&service, type, 0)))
        return nullptr;
    return dynamic_cast<T*>(service);
}

// Reduces a model to counts, flags and IDs. IDs are used instead of pointers because the result is
// compared across separate roots, where the same object lives at another address. Getter results
// are mostly not checked: a getter that writes nothing leaves the default, which then shows up in
// the comparison.
Derived Collect(CRouterData* root)
{
    Derived d;
    // Walks the enum by value, both ends included, so a service type placed outside this range
    // would go uncounted.
    for (int t = SERVICE_IP_POOL; t <= SERVICE_TIMERANGEACCLIST; ++t) {
        // Reset on each pass, so a call that writes nothing counts as zero and not as the previous
        // type's number.
        int n = 0;
        root->GetNumberOfServices(&n, static_cast<SERVICE_TYPE>(t));
        if (n != 0)
            d.counts[static_cast<SERVICE_TYPE>(t)] = n;
    }
    if (auto* ip = First<CIPRoutingService>(root, SERVICE_IPROUTING)) {
        ip->GetServiceEnabled(&d.ipEnabled);
        ip->GetRoutingType(&d.ipType);
        // The count is read first because NodeIDs asks for exactly that many nodes and reports a
        // failed expectation for an index the service refuses.
        int n = 0;
        ip->GetNumberOfRoutingLayer2Nodes(&n);
        d.ipRoutingNodes = NodeIDs(n, [&](int i, CLayer2Node** o) { return ip->GetRoutingLayer2Node(i, o); });
        CInterface* gateway = nullptr;
        ip->GetDefaultGateway(&gateway);
        d.gatewayID = gateway ? ID(gateway) : 0;
    }
    if (auto* ipx = First<CIPXRoutingService>(root, SERVICE_IPXROUTING)) {
        ipx->GetServiceEnabled(&d.ipxEnabled);
        ipx->GetRoutingType(&d.ipxType);
        int n = 0;
        ipx->GetNumberOfRoutingLayer2Nodes(&n);
        d.ipxRoutingNodes = NodeIDs(n, [&](int i, CLayer2Node** o) { return ipx->GetRoutingLayer2Node(i, o); });
    }
    int lists = 0;
    root->GetNumberOfServices(&lists, SERVICE_IPACCESSLIST);
    // Takes the lists in the root's own order, so two models with the same lists in another order
    // compare unequal.
    for (int k = 0; k < lists; ++k) {
        CService* s = nullptr;
        root->GetService(&s, SERVICE_IPACCESSLIST, k);
        auto* list = dynamic_cast<CIPAccessListService*>(s);
        int n = 0, in = 0, out = 0;
        list->GetNumberOfProtocols(&n);
        list->GetNumberOfInsideLayer2Nodes(&in);
        list->GetNumberOfOutsideLayer2Nodes(&out);
        d.accessListEntries.push_back(n);
        d.accessListInside.push_back(NodeIDs(in, [&](int i, CLayer2Node** o) { return list->GetInsideLayer2Node(i, o); }));
        d.accessListOutside.push_back(
            NodeIDs(out, [&](int i, CLayer2Node** o) { return list->GetOutsideLayer2Node(i, o); }));
    }
    if (auto* nat = First<CNATService>(root, SERVICE_NAT)) {
        nat->GetNumberOfNATPools(&d.natPools);
        nat->GetNumberOfInsideLayer2Nodes(&d.natInside);
        nat->GetNumberOfStaticTranslations(&d.natStatic);
    }
    // Port translation uses the same class as NAT under a different service type. Its static
    // translations are not collected, so a change there would not show in Derived.
    if (auto* pat = First<CNATService>(root, SERVICE_PAT)) {
        pat->GetNumberOfNATPools(&d.patPools);
        pat->GetNumberOfInsideLayer2Nodes(&d.patInside);
    }
    if (auto* dhcp = First<CDHCPServerService>(root, SERVICE_DHCPSERVER))
        dhcp->GetNumberOfDHCPPools(&d.dhcpPools);
    if (auto* fw = First<CFirewallService>(root, SERVICE_FIREWALL)) {
        fw->GetNumberOfInspectedProtocols(&d.firewallProtocols);
        fw->GetNumberOfInsideLayer2Nodes(&d.firewallInside);
        fw->GetNumberOfOutsideLayer2Nodes(&d.firewallOutside);
    }
    return d;
}

// The routing, DNS, pool, bridging and auto-SPID services of two models compare equal.
void ExpectOwnServicesEqual(CRouterData* a, CRouterData* b)
{
    // Looks at index 0 of each type only; further services of the same type are left to
    // ExpectModelsEqual.
    for (SERVICE_TYPE t : {SERVICE_IP_POOL, SERVICE_BRIDGING, SERVICE_DNS, SERVICE_IPROUTING, SERVICE_AUTO_SPID}) {
        CService *x = nullptr, *y = nullptr;
        // Success with a null pointer counts as absent, so the comparison below can dereference
        // both sides.
        bool inA = SUCCEEDED(a->GetService(&x, t, 0)) && x != nullptr;
        bool inB = SUCCEEDED(b->GetService(&y, t, 0)) && y != nullptr;
        // Presence must match before contents are compared. A fatal assertion in a helper returns
        // from the helper alone, so the calling test carries on after it.
        ASSERT_EQ(inA, inB) << "service type " << t;
        // Both absent is a match, which lets one helper serve tests that add different sets of
        // services.
        if (inA) {
            EXPECT_TRUE(*x == *y) << "service type " << t;
        }
    }
    // IPX routing is fetched by its own class, so the comparison below is made on
    // CIPXRoutingService operands and not on the CService base as in the loop.
    auto* x = First<CIPXRoutingService>(a, SERVICE_IPXROUTING);
    auto* y = First<CIPXRoutingService>(b, SERVICE_IPXROUTING);
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (x != nullptr) {
        EXPECT_TRUE(*x == *y);
    }
}


// A model and its read-back copy: every line, interface and service and the settings objects
// compare equal, naming the first unequal items.
void ExpectModelsEqual(CRouterData* a, CRouterData* b)
{
    int n = 0, m = 0;
    a->GetNumberOfLines(&n);
    b->GetNumberOfLines(&m);
    EXPECT_EQ(n, m);
    // Indexes the first model but looks up the second by unique ID, so position does not matter
    // while a changed ID is reported as a missing line. With the equal counts checked above, an
    // extra line in the copy is noticed as well.
    for (int i = 0; i < n; ++i) {
        CLine *x = nullptr, *y = nullptr;
        long id = 0;
        ASSERT_EQ(a->GetLine(i, &x), S_OK);
        x->GetUniqueID(&id);
        // Non-fatal, with a null test after it, so one missing line does not hide differences in
        // the lines that follow.
        EXPECT_EQ(b->GetLineByID(id, &y), S_OK) << "line " << id;
        if (y != nullptr) {
            EXPECT_TRUE(*x == *y) << "line " << id;
        }
    }
    a->GetNumberOfInterfaces(&n);
    b->GetNumberOfInterfaces(&m);
    EXPECT_EQ(n, m);
    for (int i = 0; i < n; ++i) {
        CInterface *x = nullptr, *y = nullptr;
        long id = 0;
        ASSERT_EQ(a->GetInterface(i, &x), S_OK);
        x->GetUniqueID(&id);
        EXPECT_EQ(b->GetInterfaceByID(id, &y), S_OK) << "interface " << id;
        if (y != nullptr) {
            EXPECT_TRUE(*x == *y) << "interface " << id;
        }
    }
    // SERVICE_UNKNOWN asks for the number of services of all types, and the GetService call
    // without a type below walks that same range.
    a->GetNumberOfServices(&n, SERVICE_UNKNOWN);
    b->GetNumberOfServices(&m, SERVICE_UNKNOWN);
    EXPECT_EQ(n, m);
    for (int i = 0; i < n; ++i) {
        CService *x = nullptr, *y = nullptr;
        long id = 0;
        ASSERT_EQ(a->GetService(i, &x), S_OK);
        x->GetUniqueID(&id);
        EXPECT_EQ(b->GetServiceByID(id, &y), S_OK) << "service " << id;
        if (y != nullptr) {
            // The type is read only for the failure message, since an ID alone says little about
            // which service differs.
            SERVICE_TYPE type = SERVICE_UNKNOWN;
            x->GetType(&type);
            EXPECT_TRUE(*x == *y) << "service " << id << " of type " << type;
        }
    }
    // Messages, GUI settings and supported services are compared by number only; a changed entry
    // with an unchanged count passes here.
    int c1 = 0, c2 = 0;
    a->GetNumberOfRouterMessages(&c1);
    b->GetNumberOfRouterMessages(&c2);
    EXPECT_EQ(c1, c2);
    a->GetNumberOfGUISettings(&c1);
    b->GetNumberOfGUISettings(&c2);
    EXPECT_EQ(c1, c2);
    a->GetNumberOfSupportedServices(&c1);
    b->GetNumberOfSupportedServices(&c2);
    EXPECT_EQ(c1, c2);
    // A null on either side is unequal, even when both are null: these settings objects are
    // expected to exist in both models. Being generic, the lambda compares each pair through its
    // own class.
    auto same = [](auto* x, auto* y) { return x != nullptr && y != nullptr && *x == *y; };
    CCurrentConnection *connA = nullptr, *connB = nullptr;
    a->GetCurrentConnection(&connA);
    b->GetCurrentConnection(&connB);
    EXPECT_TRUE(same(connA, connB));
    CRouterMBoard *boardA = nullptr, *boardB = nullptr;
    a->GetRouterMBoard(&boardA);
    b->GetRouterMBoard(&boardB);
    EXPECT_TRUE(same(boardA, boardB));
    CRouterNeighborhood *nbA = nullptr, *nbB = nullptr;
    a->GetRouterNeighborhood(&nbA);
    b->GetRouterNeighborhood(&nbB);
    EXPECT_TRUE(same(nbA, nbB));
    COstraSystemService *ostraA = nullptr, *ostraB = nullptr;
    a->GetOstraSystemService(&ostraA);
    b->GetOstraSystemService(&ostraB);
    EXPECT_TRUE(same(ostraA, ostraB));
    CServiceSelection *selA = nullptr, *selB = nullptr;
    a->GetServiceSelection(&selA);
    b->GetServiceSelection(&selB);
    EXPECT_TRUE(same(selA, selB));
    // Not compared: the wizard flags (and so the whole root). The NetBIOS filter flags are written
    // only for links the model has, so those set for absent links come back with their defaults.
}

// Fixture with a named router model and NetBIOS filtering switched off. Tests add LANs, links and
// services, run GenerateEverything on m_root, and check the result directly or through Collect.
class GenerateTest : public service_test::ServiceModelTest {
protected:
    // The base set-up has to come first, because the calls after it already use m_root. The fatal
    // assertions keep a test from starting with a null m_settings.
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        ASSERT_EQ(m_root->SetRouterName("branch"), S_OK);
        ASSERT_EQ(m_root->SetRouterModel("R1600"), S_OK);
        ASSERT_EQ(m_root->GetKVTSettings(&m_settings), S_OK);
        // No NetBIOS filtering unless a test asks for it.
        m_settings->SetNetbiosFilterOnE0Enabled(0);
        m_settings->SetNetbiosFilterOnE1Enabled(0);
        m_settings->SetNetbiosFilterOnISPEnabled(0);
        m_settings->SetNetbiosFilterOnRCNEnabled(0);
    }

    // A null address leaves the network unset, as needed for a link whose address the provider
    // assigns; the mask is then ignored. The node is returned so that the caller can switch on
    // negotiation.
    CIPNode* AddIP(CLayer2Node* node, const char* address, const char* mask)
    {
        CLayer3Node* made = nullptr;
        EXPECT_EQ(node->AddLayer3Node(LAYER_3_IP, &made), S_OK);
        auto* ip = dynamic_cast<CIPNode*>(made);
        if (ip != nullptr && address != nullptr) {
            EXPECT_EQ(ip->SetIPNetwork(address, mask), S_OK);
        }
        return ip;
    }
    // Uses one fixed framing type for all IPX nodes, so tests vary only the network number.
    CIPXNode* AddIPX(CLayer2Node* node, const char* number)
    {
        CLayer3Node* made = nullptr;
        EXPECT_EQ(node->AddLayer3Node(LAYER_3_IPX, &made), S_OK);
        auto* ipx = dynamic_cast<CIPXNode*>(made);
        EXPECT_NE(ipx, nullptr);
        if (ipx != nullptr) {
            EXPECT_EQ(ipx->SetNetworkNumber(number), S_OK);
            EXPECT_EQ(ipx->SetFramingType(IPX_FRAMING_NOVELL_ETHER), S_OK);
        }
        return ipx;
    }
    // Climbs from the IP node that AddLAN returns to its layer 2 parent, since the routing and
    // access lists hold layer 2 nodes.
    CLayer2Node* LANNode(CIPNode* ip)
    {
        CLayer2Node* node = nullptr;
        ip->GetParent(&node);
        return node;
    }

    // Saves the model into a ".cfg", reads it into a new root and checks the derived objects.
    std::unique_ptr<CRouterData> SaveAndRead()
    {
        CIniFile file(CfgPath().c_str());
        EXPECT_EQ(m_root->SaveConfigFile(&file), S_OK);
        // The copy starts as an empty root with a message group of its own, so what is found in it
        // afterwards was read from the file or is a default, not shared with m_root.
        auto copy = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
        EXPECT_EQ(copy->ReadConfigFile(&file), S_OK);
        return copy;
    }

    // Fetched from m_root in SetUp and not deleted here.
    CKVTSettings* m_settings = nullptr;
};

// ISP over ISDN (address given by the provider) with port translation, DHCP server and DNS.
TEST_F(GenerateTest, IspOverIsdnWithTranslationAndDhcp)
{
    CIPNode* lan = AddLAN(0, "10.0.0.1", "255.255.255.0", 1);
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    CLayer2Node* dial = AddNode(bri, LAYER_2_PPP, DEST_ISP);
    CIPNode* wan = AddIP(dial, nullptr, nullptr);
    ASSERT_EQ(wan->SetIPNegotiatedEnabled(1), S_OK);
    // Switched off beforehand, so the 1 expected after the run can only come from the derivation.
    ASSERT_EQ(dynamic_cast<CPPPNode*>(dial)->SetMultiLink(0), S_OK);

    auto* ip = AddService<CIPRoutingService>(SERVICE_IPROUTING);
    auto* pat = AddService<CNATService>(SERVICE_PAT);
    auto* dhcp = AddService<CDHCPServerService>(SERVICE_DHCPSERVER);
    auto* dns = AddService<CDNSService>(SERVICE_DNS);
    ASSERT_EQ(dns->SetDNSServer("194.25.2.129", 0), S_OK);
    ASSERT_EQ(dns->SetDNSServer("194.25.2.130", 1), S_OK);
    // Left by a previous run or by hand: the derivation owns the IP access lists.
    AddService<CIPAccessListService>(SERVICE_IPACCESSLIST);

    ASSERT_EQ(m_root->GenerateEverything(), S_OK);

    // Kept as the reference for the second run, the file copy and the archive copy below.
    Derived d = Collect(m_root.get());
    EXPECT_EQ(d.ipEnabled, 1);
    // The BRI PPP node is held back and never follows another PPP node.
    EXPECT_EQ(d.ipRoutingNodes, std::vector<long>{ID(LANNode(lan))});
    // The gateway is the BRI interface although its PPP node is missing from the routed nodes:
    // being held back from routing does not stop a link from carrying the default route.
    EXPECT_EQ(d.gatewayID, ID(bri));
    EXPECT_EQ(d.ipType, IP_ROUTING_STATIC);
    // The list added by hand above must be gone, not merely emptied, as counts has no key for a
    // type with zero services.
    EXPECT_EQ(d.counts.count(SERVICE_IPACCESSLIST), 0u);
    EXPECT_EQ(d.patPools, 1);
    EXPECT_EQ(d.patInside, 1);
    EXPECT_EQ(d.dhcpPools, 1);
    int multi = 0;
    ASSERT_EQ(dynamic_cast<CPPPNode*>(dial)->GetMultiLink(&multi), S_OK);
    EXPECT_EQ(multi, 1);
    (void)ip;
    (void)pat;
    (void)dhcp;

    // A second run derives the same.
    ASSERT_EQ(m_root->GenerateEverything(), S_OK);
    // Catches steps that append to earlier results: a second PAT pool, for example, would turn
    // patPools from 1 into 2.
    Derived again = Collect(m_root.get());
    EXPECT_EQ(again, d);

    auto copy = SaveAndRead();
    // The node and gateway IDs are part of this comparison, so it also requires the file to bring
    // back the same unique IDs.
    EXPECT_EQ(Collect(copy.get()), d);
    ExpectModelsEqual(m_root.get(), copy.get());
    ExpectOwnServicesEqual(m_root.get(), copy.get());

    // The same through a model archive.
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    // The cast makes the streaming go through the CArchiveObject base, matching the read below.
    out << static_cast<CArchiveObject&>(*m_root);
    CRouterData restored(CMessageTarget::NewGroup());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    // Fatal on an exception, so a half-restored model is not compared afterwards.
    ASSERT_NO_THROW(in >> static_cast<CArchiveObject&>(restored));
    // The archive copy is checked for derived results and the selected services only; the full
    // object comparison is done on the file copy.
    EXPECT_EQ(Collect(&restored), d);
    ExpectOwnServicesEqual(m_root.get(), &restored);
}

// Corporate network over Frame Relay, IP and IPX, two protected LANs.
TEST_F(GenerateTest, CorporateOverFrameRelay)
{
    CIPNode* lan0 = AddLAN(0, "192.168.1.1", "255.255.255.0", 0);
    CIPNode* lan1 = AddLAN(1, "192.168.2.1", "255.255.255.0", 0);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    CLayer2Node* fr = AddNode(serial, LAYER_2_FRAME_RELAY, DEST_RCN);
    AddIP(fr, "172.16.0.1", "255.255.255.252");
    AddIPX(LANNode(lan0), "A1");
    AddIPX(LANNode(lan1), "A2");
    AddIPX(fr, "B100");
    // Both LANs are protected, which is what yields one access list for each of them further down.
    for (int i = 0; i < 2; ++i) {
        CInterface* lan = nullptr;
        ASSERT_EQ(m_root->GetLANInterface(i, &lan), S_OK);
        ASSERT_EQ(lan->SetProtected(1), S_OK);
    }

    AddService<CIPRoutingService>(SERVICE_IPROUTING);
    AddService<CIPXRoutingService>(SERVICE_IPXROUTING);

    ASSERT_EQ(m_root->GenerateEverything(), S_OK);

    Derived d = Collect(m_root.get());
    // Order matters: the LANs in the order they were added, then the WAN link. The Frame Relay
    // node is routed, unlike the BRI PPP node in the ISDN test.
    std::vector<long> routed{ID(LANNode(lan0)), ID(LANNode(lan1)), ID(fr)};
    EXPECT_EQ(d.ipEnabled, 1);
    EXPECT_EQ(d.ipRoutingNodes, routed);
    EXPECT_EQ(d.gatewayID, ID(serial));
    EXPECT_EQ(d.ipType, IP_ROUTING_STATIC);
    EXPECT_EQ(d.ipxEnabled, 1);
    // IPX ends up with RIP while IP on the same three nodes is static, so the two routing types
    // have to be derived separately.
    EXPECT_EQ(d.ipxType, IP_ROUTING_RIP);
    EXPECT_EQ(d.ipxRoutingNodes, routed);
    // One list per protected LAN: permit established, deny the other LAN, permit the rest.
    EXPECT_EQ(d.accessListEntries, (std::vector<int>{3, 3}));
    // Each list has its own LAN's node on the outside: the first list holds lan0, the second lan1.
    EXPECT_EQ(d.accessListOutside,
              (std::vector<std::vector<long>>{{ID(LANNode(lan0))}, {ID(LANNode(lan1))}}));

    ASSERT_EQ(m_root->GenerateEverything(), S_OK);
    EXPECT_EQ(Collect(m_root.get()), d);

    auto copy = SaveAndRead();
    EXPECT_EQ(Collect(copy.get()), d);
    ExpectModelsEqual(m_root.get(), copy.get());
    // The IPX numbers come back from the template sections.
    CInterface* itf = nullptr;
    // Index 1 is the second LAN, whose IPX number was set to "A2"; using it rather than the first
    // also shows that the numbers were not mixed up between interfaces.
    ASSERT_EQ(copy->GetInterface(1, &itf), S_OK);
    CLayer2Node* node = nullptr;
    ASSERT_EQ(itf->GetLayer2Node(0, &node), S_OK);
    CLayer3Node* leaf = nullptr;
    // The node carries both an IP and an IPX child, so the IPX one is asked for by type.
    ASSERT_EQ(node->GetLayer3Node(&leaf, LAYER_3_IPX), S_OK);
    char number[16] = {};
    ASSERT_EQ(dynamic_cast<CIPXNode*>(leaf)->GetNetworkNumber(number, sizeof number), S_OK);
    EXPECT_STREQ(number, "A2");
    ExpectOwnServicesEqual(m_root.get(), copy.get());
}

// ISP over a serial line with a firewall, a server in a DMZ, NAT and an ISDN backup.
TEST_F(GenerateTest, IspOverSerialWithFirewallDmzAndBackup)
{
    CIPNode* lan = AddLAN(0, "10.1.1.1", "255.255.255.0", 1);
    CIPNode* dmzIP = AddLAN(1, "10.2.2.1", "255.255.255.0", 0);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    CLayer2Node* isp = AddNode(serial, LAYER_2_HDLC, DEST_ISP);
    AddIP(isp, "200.1.1.2", "255.255.255.252");
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    CLayer2Node* backup = AddNode(bri, LAYER_2_PPP, DEST_BACKUP_ISP);
    AddIP(backup, "200.1.2.2", "255.255.255.252");
    // The backup is attached to the primary link's node and names the BRI interface, not the PPP
    // node on it.
    ASSERT_EQ(isp->SetBackupInterface(bri), S_OK);

    AddService<CIPRoutingService>(SERVICE_IPROUTING);
    AddService<CFirewallService>(SERVICE_FIREWALL);
    auto* nat = AddService<CNATService>(SERVICE_NAT);
    ASSERT_EQ(nat->SetPoolStart("200.1.1.10"), S_OK);
    ASSERT_EQ(nat->SetPoolEnd("200.1.1.20"), S_OK);
    ASSERT_EQ(nat->SetSubnetMask("255.255.255.0"), S_OK);
    auto* servers = AddService<CInetServerService>(SERVICE_INETSERVER);
    CInterface* dmz = nullptr;
    // Index 1 is the interface of the second AddLAN call, the one holding 10.2.2.1.
    ASSERT_EQ(m_root->GetInterface(1, &dmz), S_OK);
    ASSERT_EQ(servers->SetDMZ(&dmz), S_OK);
    CInterface* where = dmz;
    ASSERT_EQ(servers->AddServer(SERVER_PROTOCOL_HTTP, "200.1.1.11", 80, "10.2.2.10", 80, &where), S_OK);
    AddService<CDHCPServerService>(SERVICE_DHCPSERVER);

    ASSERT_EQ(m_root->GenerateEverything(), S_OK);

    Derived d = Collect(m_root.get());
    EXPECT_EQ(d.ipEnabled, 1);
    // The backup's PPP node is the held-back BRI node: not routed, not a primary link.
    EXPECT_EQ(d.ipRoutingNodes, (std::vector<long>{ID(LANNode(lan)), ID(LANNode(dmzIP)), ID(isp)}));
    EXPECT_EQ(d.gatewayID, ID(serial));
    EXPECT_EQ(d.ipType, IP_ROUTING_STATIC);
    // Only a lower bound, so the set of inspected protocols can change without breaking this test.
    EXPECT_GT(d.firewallProtocols, 0);
    EXPECT_EQ(d.natStatic, 1);
    // One pool for two LANs: AddLAN was given 1 as its last argument for the first LAN and 0 for
    // the DMZ.
    EXPECT_EQ(d.dhcpPools, 1);
    // The published servers' lists: one for the LAN, then B to F; the firewall inspects the LAN
    // and the ISP link, not the DMZ.
    EXPECT_EQ(d.counts[SERVICE_IPACCESSLIST], 6);
    EXPECT_EQ(d.firewallInside, 2);
    EXPECT_EQ(d.natPools, 1);
    // Both LAN-side networks are in the model here, against a single LAN and a count of 1 in the
    // port translation test.
    EXPECT_EQ(d.natInside, 2);

    ASSERT_EQ(m_root->GenerateEverything(), S_OK);
    EXPECT_EQ(Collect(m_root.get()), d);

    auto copy = SaveAndRead();
    EXPECT_EQ(Collect(copy.get()), d);
    ExpectModelsEqual(m_root.get(), copy.get());
    ExpectOwnServicesEqual(m_root.get(), copy.get());
}

// With only the name, model and settings from SetUp there is nothing to derive from: the run has
// to succeed and must not create services of its own.
TEST_F(GenerateTest, EmptyModelChangesNothing)
{
    EXPECT_EQ(m_root->GenerateEverything(), S_OK);
    // Starts at -1 so that the expected 0 must have been written by the call.
    int count = -1;
    m_root->GetNumberOfServices(&count, SERVICE_UNKNOWN);
    EXPECT_EQ(count, 0);
}

// NetBIOS filtering asked for the ISP link only, without a firewall.
TEST_F(GenerateTest, NetbiosFilterFollowsFlagsAndSupport)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
    // The flag alone asks for the filter; the model has a LAN but no ISP link.
    ASSERT_EQ(m_settings->SetNetbiosFilterOnISPEnabled(1), S_OK);
    // A filter left from before is replaced, not kept beside the new one.
    auto* old = AddService<CNetBiosAccessListService>(SERVICE_NETBIOSACCESSLIST);
    // Saved as a number before the run, because the old service is replaced and its pointer must
    // not be used afterwards.
    long oldID = ID(old);

    ASSERT_EQ(m_root->GenerateEverything(), S_OK);
    auto* filter = First<CNetBiosAccessListService>(m_root.get(), SERVICE_NETBIOSACCESSLIST);
    ASSERT_NE(filter, nullptr);
    int count = 0, enabled = 0, entries = 0;
    m_root->GetNumberOfServices(&count, SERVICE_NETBIOSACCESSLIST);
    EXPECT_EQ(count, 1);
    // A different ID shows that a new service was built and the old one was not just refilled.
    EXPECT_NE(ID(filter), oldID);
    filter->GetServiceEnabled(&enabled);
    EXPECT_EQ(enabled, 1);
    filter->GetNumberOfProtocols(&entries);
    EXPECT_GE(entries, 7);

    // The ISP flag is still 1 here, so the filter's disappearance is due to the missing support
    // alone. It also shows that a filter from an earlier run is removed, not left behind.
    ASSERT_EQ(m_root->RemoveSupportedService(SERVICE_NETBIOSACCESSLIST), S_OK);
    ASSERT_EQ(m_root->GenerateEverything(), S_OK);
    m_root->GetNumberOfServices(&count, SERVICE_NETBIOSACCESSLIST);
    EXPECT_EQ(count, 0);
}

// A failing step is answered; the steps after it still run.
TEST_F(GenerateTest, FailingStepIsAnsweredAndTheRestRuns)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0", 1);
    // An interface without a node or address, then marked protected: this is what makes a step of
    // the derivation fail.
    CInterface* bare = AddInterface(INTERFACE_ETHERNET, 1);
    ASSERT_EQ(bare->SetProtected(1), S_OK);
    AddService<CIPRoutingService>(SERVICE_IPROUTING);
    auto* dhcp = AddService<CDHCPServerService>(SERVICE_DHCPSERVER);

    // Accepts whatever failure code comes back; the test is about the error being reported at all.
    EXPECT_TRUE(FAILED(m_root->GenerateEverything()));
    int pools = 0;
    dhcp->GetNumberOfDHCPPools(&pools);
    // The pool for the LAN proves that the DHCP step ran in spite of the failure.
    EXPECT_EQ(pools, 1);
}

// The provider assigns the ISP link's address: the firewall's lists stop short and the firewall
// keeps its inside nodes; that partial model is no failure.
TEST_F(GenerateTest, IspLinkWithoutAddressKeepsPartialModel)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    CLayer2Node* isp = AddNode(serial, LAYER_2_PPP, DEST_ISP);
    // The link gets an IP node without a network, so there is no address from which the firewall's
    // lists could be completed.
    ASSERT_EQ(AddIP(isp, nullptr, nullptr)->SetIPNegotiatedEnabled(1), S_OK);
    AddService<CIPRoutingService>(SERVICE_IPROUTING);
    auto* firewall = AddService<CFirewallService>(SERVICE_FIREWALL);

    EXPECT_EQ(m_root->GenerateEverything(), S_OK);
    // The start values differ from the expected ones, so a getter that writes nothing fails the
    // checks below.
    int inside = 0, outside = -1, lists = 0;
    firewall->GetNumberOfInsideLayer2Nodes(&inside);
    firewall->GetNumberOfOutsideLayer2Nodes(&outside);
    m_root->GetNumberOfServices(&lists, SERVICE_IPACCESSLIST);
    EXPECT_GE(inside, 1);
    EXPECT_EQ(outside, 0);
    // Lists made before the point where the derivation stops are kept, not rolled back.
    EXPECT_GE(lists, 2);
}

// Runs the same model twice and changes only the one-channel setting, so the different multilink
// results can be put down to that setting. No LAN or routing service is needed for this step.
TEST_F(GenerateTest, OneBChannelLeavesMultilinkAlone)
{
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    auto* dial = dynamic_cast<CPPPNode*>(AddNode(bri, LAYER_2_PPP, DEST_ISP));
    ASSERT_NE(dial, nullptr);
    ASSERT_EQ(dial->SetMultiLink(0), S_OK);
    ASSERT_EQ(m_settings->SetRestrictDataToOneBChannel(1), S_OK);
    EXPECT_EQ(m_root->GenerateEverything(), S_OK);
    // Starts at -1, so the 0 expected next is a value read from the node.
    int multi = -1;
    dial->GetMultiLink(&multi);
    EXPECT_EQ(multi, 0);
    // With the restriction lifted, the next run turns multilink from 0 to 1, as in the ISDN test
    // above.
    ASSERT_EQ(m_settings->SetRestrictDataToOneBChannel(0), S_OK);
    EXPECT_EQ(m_root->GenerateEverything(), S_OK);
    dial->GetMultiLink(&multi);
    EXPECT_EQ(multi, 1);
}

}  // namespace
