// IP routing service: its derivations, default gateway, values, copies and persistence.
#include "ServiceTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/ModelErrors.h"

namespace {

using service_test::ID;

// Shared setup for the routing tests, with small readers that turn getters with output parameters
// into return values. Expectations can then compare whole results, such as the ordered list of
// routed nodes.
class IPRoutingTest : public service_test::ServiceModelTest {
protected:
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        m_ip = AddService<CIPRoutingService>(SERVICE_IPROUTING);
        ASSERT_NE(m_ip, nullptr);
    }
    CLayer2Node* WithIP(CLayer2Node* node, const char* address = "192.0.2.1", const char* mask = "255.255.255.252")
    {
        CLayer3Node* made = nullptr;
        EXPECT_EQ(node->AddLayer3Node(LAYER_3_IP, &made), S_OK);
        if (auto* ip = dynamic_cast<CIPNode*>(made)) {
            EXPECT_EQ(ip->SetIPNetwork(address, mask), S_OK);
        }
        return node;
    }
    // AddLAN returns the IP node, but the service lists layer 2 nodes, so comparisons need its
    // parent.
    CLayer2Node* EthernetOf(CIPNode* ip)
    {
        CLayer2Node* node = nullptr;
        ip->GetParent(&node);
        return node;
    }
    // Keeps the service's order, so comparing vectors also checks the order. A node that could not
    // be read appears as a null entry and does not shorten the result.
    std::vector<CLayer2Node*> RoutingNodes()
    {
        int n = 0;
        m_ip->GetNumberOfRoutingLayer2Nodes(&n);
        std::vector<CLayer2Node*> nodes;
        for (int i = 0; i < n; ++i) {
            CLayer2Node* node = nullptr;
            m_ip->GetRoutingLayer2Node(i, &node);
            nodes.push_back(node);
        }
        return nodes;
    }
    // Having no gateway is not an error: the getter must answer S_OK and give a null interface.
    CInterface* Gateway()
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(m_ip->GetDefaultGateway(&itf), S_OK);
        return itf;
    }
    IP_ROUTING_TYPE Type()
    {
        IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
        m_ip->GetRoutingType(&type);
        return type;
    }
    int Enabled()
    {
        // The start value -1 is neither on nor off, so a getter that wrote nothing cannot pass for
        // either.
        int enabled = -1;
        m_ip->GetServiceEnabled(&enabled);
        return enabled;
    }

    CIPRoutingService* m_ip = nullptr;
};

// ---- GenerateRouting ----

TEST_F(IPRoutingTest, SinglePPPLinkOnSerialIsTheStaticGateway)
{
    CIPNode* lan = AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    CLayer2Node* ppp = WithIP(AddNode(serial, LAYER_2_PPP, DEST_ISP));
    ASSERT_EQ(m_ip->GenerateRouting(), S_OK);
    // The LAN's node comes before the link. The extra parentheses are needed because the macro
    // would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ(RoutingNodes(), (std::vector<CLayer2Node*>{EthernetOf(lan), ppp}));
    EXPECT_EQ(Gateway(), serial);
    EXPECT_EQ(Type(), IP_ROUTING_STATIC);
    EXPECT_EQ(Enabled(), 1);
}

TEST_F(IPRoutingTest, FirstBasicRatePPPNodeIsHeldBack)
{
    CIPNode* lan = AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    WithIP(AddNode(bri, LAYER_2_PPP, DEST_ISP));
    ASSERT_EQ(m_ip->GenerateRouting(), S_OK);
    // The same single PPP link that was routed on a serial interface is missing from the list on a
    // basic rate interface. The interface still becomes the gateway and the type is still static.
    EXPECT_EQ(RoutingNodes(), std::vector<CLayer2Node*>{EthernetOf(lan)});
    EXPECT_EQ(Gateway(), bri);
    EXPECT_EQ(Type(), IP_ROUTING_STATIC);
}

TEST_F(IPRoutingTest, HeldBackNodeFollowsTheNextPPPNodeAndIspIsGatewayOfMany)
{
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    // This node is created first but appears last in the result. It is held back until the next
    // PPP node has been listed, which gives toRCN and then toISP.
    CLayer2Node* toISP = WithIP(AddNode(bri, LAYER_2_PPP, DEST_ISP));
    CLayer2Node* toRCN = WithIP(AddNode(bri, LAYER_2_PPP, DEST_RCN), "192.0.2.5");
    // This interface has no nodes and must not become the gateway, although it was added last.
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    ASSERT_EQ(m_ip->SetDefaultGateway("198.51.100.1"), S_OK);
    ASSERT_EQ(m_ip->GenerateRouting(), S_OK);
    EXPECT_EQ(RoutingNodes(), (std::vector<CLayer2Node*>{toRCN, toISP}));
    EXPECT_EQ(Gateway(), bri);
    EXPECT_NE(Gateway(), serial);
    // Two links give RIP, where one link gives a static type. With several links the gateway is
    // the interface that leads to the ISP.
    EXPECT_EQ(Type(), IP_ROUTING_RIP);
    // The address stays when an interface becomes the gateway.
    char address[32] = {};
    m_ip->GetDefaultGateway(address, sizeof address);
    EXPECT_STREQ(address, "198.51.100.1");
}

TEST_F(IPRoutingTest, BackupIsRoutedButNoPrimaryLink)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    CLayer2Node* hdlc = WithIP(AddNode(serial, LAYER_2_HDLC, DEST_ISP));
    CInterface* serial1 = AddInterface(INTERFACE_SERIAL, 1);
    // The backup node is routed and comes last, giving three nodes with the LAN. It does not count
    // as a primary link, so the serial link is still the only one and the type stays static
    // instead of becoming RIP.
    CLayer2Node* backup = WithIP(AddNode(serial1, LAYER_2_HDLC, DEST_BACKUP_ISP), "192.0.2.9");
    ASSERT_EQ(m_ip->GenerateRouting(), S_OK);
    auto nodes = RoutingNodes();
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes.back(), backup);
    EXPECT_EQ(nodes[1], hdlc);
    // One primary link: it is the gateway, the type is static.
    EXPECT_EQ(Gateway(), serial);
    EXPECT_EQ(Type(), IP_ROUTING_STATIC);
}

TEST_F(IPRoutingTest, WithoutIPTheServiceEndsDisabledAndAChosenTypeStays)
{
    CInterface* itf = AddInterface(INTERFACE_ETHERNET, 0);
    // These nodes get no IP layer, because AddNode is called without WithIP. They are still listed
    // as routing nodes, two in all, but the service ends up disabled.
    AddNode(itf, LAYER_2_ETHERNET);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    AddNode(serial, LAYER_2_HDLC, DEST_RCN);
    // The type is chosen before the derivation runs, to show that GenerateRouting does not replace
    // it in this case.
    ASSERT_EQ(m_ip->SetRoutingType(IP_ROUTING_OSPF), S_OK);
    ASSERT_EQ(m_ip->GenerateRouting(), S_OK);
    EXPECT_EQ(Enabled(), 0);
    // One primary link without IP: the gateway is cleared; the user's type stays.
    EXPECT_EQ(Gateway(), nullptr);
    EXPECT_EQ(Type(), IP_ROUTING_OSPF);
    EXPECT_EQ(RoutingNodes().size(), 2u);
}

// ---- GenerateProtectedLAN ----

TEST_F(IPRoutingTest, ProtectedLANsGetAListAgainstTheOtherLANs)
{
    // Both rounds build the same two LANs. The firewall makes one difference: the permit for
    // established TCP is left out, so each list starts with two entries instead of three.
    for (bool firewall : {false, true}) {
        SCOPED_TRACE(firewall ? "with firewall" : "without firewall");
        CIPNode* a = AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
        CIPNode* b = AddLAN(1, "10.0.1.1", "255.255.255.0", 0);
        for (int i = 0; i < 2; ++i) {
            CInterface* lan = nullptr;
            ASSERT_EQ(m_root->GetLANInterface(i, &lan), S_OK);
            // Both LANs are protected, so each must get a list of its own.
            lan->SetProtected(1);
        }
        if (firewall)
            AddService<CFirewallService>(SERVICE_FIREWALL);
        ASSERT_EQ(m_ip->GenerateProtectedLAN(), S_OK);

        int lists = 0;
        m_root->GetNumberOfServices(&lists, SERVICE_IPACCESSLIST);
        ASSERT_EQ(lists, 2);
        CService* service = nullptr;
        ASSERT_EQ(m_root->GetService(&service, SERVICE_IPACCESSLIST, 0), S_OK);
        auto* list = dynamic_cast<CIPAccessListService*>(service);
        CLayer2Node* outside = nullptr;
        ASSERT_EQ(list->GetOutsideLayer2Node(0, &outside), S_OK);
        EXPECT_EQ(outside, EthernetOf(a));
        int entries = 0;
        list->GetNumberOfProtocols(&entries);
        ASSERT_EQ(entries, firewall ? 2 : 3);
        CIPAccessListProtocol* e = nullptr;
        // Walks the entries in order in both rounds. Without a firewall the deny is at index 1 and
        // the final permit at 2; with one they are at 0 and 1.
        int k = 0;
        if (!firewall) {
            list->GetProtocol(k++, &e);
            EXPECT_EQ(e->PermitOrDeny, PERMIT_OR_DENY_PERMIT);
            EXPECT_EQ(e->Protocol, SERVER_PROTOCOL_TCP);
            EXPECT_EQ(e->Established, 1);
            EXPECT_STREQ(e->Source, "10.0.1.0");
        }
        list->GetProtocol(k++, &e);
        EXPECT_EQ(e->PermitOrDeny, PERMIT_OR_DENY_DENY);
        EXPECT_EQ(e->Protocol, SERVER_PROTOCOL_IP);
        EXPECT_STREQ(e->Source, "10.0.1.0");
        EXPECT_STREQ(e->SourceMask, "0.0.0.255");
        EXPECT_STREQ(e->Destination, "0.0.0.0");
        EXPECT_STREQ(e->DestinationMask, "255.255.255.255");
        // A router applies the first entry that matches, so this general permit has to come after
        // the deny or the deny would have no effect.
        list->GetProtocol(k++, &e);
        EXPECT_EQ(e->PermitOrDeny, PERMIT_OR_DENY_PERMIT);
        EXPECT_STREQ(e->Source, "0.0.0.0");

        // A second run uses the existing lists and adds no final permit.
        ASSERT_EQ(m_ip->GenerateProtectedLAN(), S_OK);
        m_root->GetNumberOfServices(&lists, SERVICE_IPACCESSLIST);
        EXPECT_EQ(lists, 2);
        list->GetNumberOfProtocols(&entries);
        // Only the entries against the other LAN are added again: 3 + 2 makes 5 without a
        // firewall, and 2 + 1 makes 3 with one.
        EXPECT_EQ(entries, firewall ? 3 : 5);
        (void)b;

        // Fresh model for the next round.
        while (SUCCEEDED(m_root->ReleaseService(0))) {
        }
        while (SUCCEEDED(m_root->ReleaseInterface(0))) {
        }
        m_ip = AddService<CIPRoutingService>(SERVICE_IPROUTING);
    }
}

TEST_F(IPRoutingTest, ProtectedLANWithoutEthernetNodeFails)
{
    CInterface* lan = AddInterface(INTERFACE_ETHERNET, 0);
    // The interface is protected but has no node to attach a list to. The test asks only for a
    // failure and does not fix the code.
    lan->SetProtected(1);
    EXPECT_TRUE(FAILED(m_ip->GenerateProtectedLAN()));
}

// ---- values ----

TEST_F(IPRoutingTest, DefaultGatewaySetters)
{
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    // An empty address has an error code of its own, distinct from the ones for a null pointer and
    // for a forbidden character.
    EXPECT_EQ(m_ip->SetDefaultGateway(""), E_DEFAULT_GATEWAY_EMPTY);
    EXPECT_EQ(m_ip->SetDefaultGateway(static_cast<const char*>(nullptr)), E_POINTER);
    EXPECT_EQ(m_ip->SetDefaultGateway("10.0.0.254\nreload"), E_INVALIDARG);
    // The two kinds of gateway do not act alike. Setting an address drops the interface, as
    // checked below, while setting an interface leaves the address in place.
    ASSERT_EQ(m_ip->SetDefaultGateway(serial), S_OK);
    ASSERT_EQ(m_ip->SetDefaultGateway("10.0.0.254"), S_OK);
    EXPECT_EQ(Gateway(), nullptr);
    // Setting the value that is already there succeeds but must not announce a change.
    m_listener->Clear();
    ASSERT_EQ(m_ip->SetDefaultGateway("10.0.0.254"), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_IP_ROUTING_SERVICE_DEFAULT_GATEWAY_CHANGED), 0);
    // An interface whose identity is gone reads as none.
    ASSERT_EQ(m_ip->SetDefaultGateway(serial), S_OK);
    // The service does not keep the interface alive. Once it is released, the getter answers S_OK
    // with null instead of an old pointer.
    ASSERT_EQ(m_root->ReleaseInterface(0), S_OK);
    EXPECT_EQ(Gateway(), nullptr);
}

TEST_F(IPRoutingTest, NumberSettersRefuseNegativeAndRipVersion2IsSilent)
{
    CIPRoutingService* ip = m_ip;
    // The three setters share one signature and one rule, so a table of member pointers runs the
    // same boundary check on each: -1 is refused and 0 is accepted.
    HRESULT (CIPRoutingService::*setters[])(int) = {&CIPRoutingService::SetAutonomousSystem,
                                                   &CIPRoutingService::SetArea, &CIPRoutingService::SetProcessID};
    for (auto set : setters) {
        EXPECT_EQ((ip->*set)(-1), E_INVALIDARG);
        EXPECT_EQ((ip->*set)(0), S_OK);
    }
    m_listener->Clear();
    ASSERT_EQ(m_ip->SetRIPVersion2(1), S_OK);
    // Unlike a changed default gateway address, a change of this flag must send no message,
    // although the new value is stored.
    EXPECT_EQ(m_listener->Total(), 0);
    int v = 0;
    m_ip->GetRIPVersion2(&v);
    EXPECT_EQ(v, 1);
}

TEST_F(IPRoutingTest, NeedSearchForStaticRoutes)
{
    // The answer is 1 only while several conditions hold together. One link gives 0 and a second
    // one gives 1; disabling the service or adding a static route brings it back to 0.
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    WithIP(AddNode(bri, LAYER_2_PPP, DEST_ISP));
    int need = -1;
    ASSERT_EQ(m_ip->GetNeedSearchForStaticRoutes(&need), S_OK);
    EXPECT_EQ(need, 0);
    WithIP(AddNode(bri, LAYER_2_PPP, DEST_RCN), "192.0.2.5");
    ASSERT_EQ(m_ip->GetNeedSearchForStaticRoutes(&need), S_OK);
    EXPECT_EQ(need, 1);
    m_ip->SetServiceEnabled(0);
    ASSERT_EQ(m_ip->GetNeedSearchForStaticRoutes(&need), S_OK);
    EXPECT_EQ(need, 0);
    m_ip->SetServiceEnabled(1);
    CIPStaticRoute* route = nullptr;
    // The route is left unfilled: its presence alone is enough to end the need for a search.
    ASSERT_EQ(m_ip->AddStaticRoute(&route), S_OK);
    ASSERT_EQ(m_ip->GetNeedSearchForStaticRoutes(&need), S_OK);
    EXPECT_EQ(need, 0);
}

// ---- copies and persistence ----

class IPRoutingPersistTest : public IPRoutingTest {
protected:
    // Builds the state that ExpectSameContent looks for. GenerateRouting runs first because it
    // sets a gateway itself, and the values are then set on top of its result.
    void Fill()
    {
        AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
        m_serial = AddInterface(INTERFACE_SERIAL, 0);
        m_link = WithIP(AddNode(m_serial, LAYER_2_HDLC, DEST_ISP));
        ASSERT_EQ(m_ip->GenerateRouting(), S_OK);
        // The address must be set before the interface, since setting an address clears the
        // interface. In this order both are present and both can be checked after loading.
        ASSERT_EQ(m_ip->SetDefaultGateway("198.51.100.1"), S_OK);
        ASSERT_EQ(m_ip->SetDefaultGateway(m_serial), S_OK);
        ASSERT_EQ(m_ip->SetAutonomousSystem(65001), S_OK);
        ASSERT_EQ(m_ip->SetIPProxyARP(1), S_OK);
        ASSERT_EQ(m_ip->SetRIPVersion2(1), S_OK);
        CIPStaticRoute* route = nullptr;
        ASSERT_EQ(m_ip->AddStaticRoute(&route), S_OK);
        route->Destination = "172.16.0.0";
        route->DestinationMask = "255.255.0.0";
        route->NextHop = "192.0.2.2";
        // The route points at a node of this model, so a loaded route has to be connected to the
        // matching node of the new model.
        route->Layer2Node = m_link;
    }
    // Expects the values set by Fill and needs m_ip to be unchanged since then. Interfaces and
    // nodes are compared by identity, because a loaded model has objects of its own.
    void ExpectSameContent(CIPRoutingService* copy)
    {
        CInterface* gateway = nullptr;
        copy->GetDefaultGateway(&gateway);
        ASSERT_NE(gateway, nullptr);
        EXPECT_EQ(ID(gateway), ID(m_serial));
        char address[32] = {};
        copy->GetDefaultGateway(address, sizeof address);
        EXPECT_STREQ(address, "198.51.100.1");
        int as = 0, arp = 0, rip2 = 0, nodes = 0, routes = 0;
        copy->GetAutonomousSystem(&as);
        copy->GetIPProxyARP(&arp);
        copy->GetRIPVersion2(&rip2);
        copy->GetNumberOfRoutingLayer2Nodes(&nodes);
        copy->GetNumberOfStaticRoutes(&routes);
        EXPECT_EQ(as, 65001);
        EXPECT_EQ(arp, 1);
        EXPECT_EQ(rip2, 1);
        // The two routing nodes are the LAN's Ethernet node and the serial link, both found by
        // GenerateRouting.
        EXPECT_EQ(nodes, 2);
        ASSERT_EQ(routes, 1);
        CIPStaticRoute *mine = nullptr, *theirs = nullptr;
        m_ip->GetStaticRoute(0, &mine);
        copy->GetStaticRoute(0, &theirs);
        // Routes are compared as objects by the service, by value here.
        EXPECT_TRUE(*theirs == static_cast<CUniqueListMember&>(*mine));
        // Stops here on null, because the next line reads the identity through this pointer.
        ASSERT_NE(theirs->Layer2Node, nullptr);
        EXPECT_EQ(ID(theirs->Layer2Node), ID(m_link));
        EXPECT_STREQ(theirs->NextHop, "192.0.2.2");
    }
    CInterface* m_serial = nullptr;
    CLayer2Node* m_link = nullptr;
};

TEST_F(IPRoutingPersistTest, CfgRoundTripKeepsEverythingIncludingRipVersion2)
{
    Fill();
    CIniFile file(CfgPath().c_str());
    ASSERT_EQ(m_root->SetRouterName("branch"), S_OK);
    // The whole router is saved and not just the service, because the gateway, the routing nodes
    // and the route refer to interfaces and nodes that must exist in the loaded model.
    ASSERT_EQ(m_root->SaveConfigFile(&file), S_OK);
    m_fresh = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
    ASSERT_EQ(m_fresh->ReadConfigFile(&file), S_OK);
    CService* copy = nullptr;
    ASSERT_EQ(m_fresh->GetService(&copy, SERVICE_IPROUTING, 0), S_OK);
    ExpectSameContent(dynamic_cast<CIPRoutingService*>(copy));

}

TEST_F(IPRoutingPersistTest, ArchiveRoundTrip)
{
    Fill();
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    // As with the configuration file, the archive starts at the root so that the references of the
    // service can be resolved on loading.
    out << static_cast<CArchiveObject&>(*m_root);
    m_fresh = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    ASSERT_NO_THROW(in >> static_cast<CArchiveObject&>(*m_fresh));
    CService* copy = nullptr;
    ASSERT_EQ(m_fresh->GetService(&copy, SERVICE_IPROUTING, 0), S_OK);
    ExpectSameContent(dynamic_cast<CIPRoutingService*>(copy));
}

TEST_F(IPRoutingPersistTest, CopyWithRoutesIsUnequalBecauseRoutesAreObjects)
{
    Fill();
    CIPRoutingService copy(*m_ip);
    // Routes are compared as objects, so the copy's own route objects make it unequal even though
    // their values match.
    EXPECT_FALSE(copy == static_cast<CService&>(*m_ip));
    // Without routes the remaining content decides. The second copy is made after the removal, so
    // neither side has a route and the two are equal.
    ASSERT_EQ(m_ip->RemoveAllStaticRoutes(), S_OK);
    CIPRoutingService plain(*m_ip);
    EXPECT_TRUE(plain == static_cast<CService&>(*m_ip));
}

TEST_F(IPRoutingPersistTest, TruncatedArchiveFailsCleanly)
{
    Fill();
    // Only the service is archived here, cut short by 6. Opening must still succeed, and the loss
    // has to show as an exception during extraction.
    std::vector<BYTE> bytes = TruncatedArchive(*m_ip, 6);
    CIPRoutingService* copy = AddService<CIPRoutingService>(SERVICE_IPROUTING);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    EXPECT_THROW(in >> static_cast<CArchiveObject&>(*copy), CArchiveException);
}

}  // namespace
