// IPX node and IPX routing service.
#include "ServiceTestSupport.h"

#include "Devstore/IPXNode.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/ModelErrors.h"

namespace {

using service_test::ID;

// Fixture with one named router and one IPX routing service; the tests add interfaces and nodes to
// it as they need them, and the helpers below keep that to one line each.
class IPXTest : public service_test::ServiceModelTest {
protected:
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        ASSERT_EQ(m_root->SetRouterName("branch"), S_OK);
        m_ipx = AddService<CIPXRoutingService>(SERVICE_IPXROUTING);
        ASSERT_NE(m_ipx, nullptr);
    }
    // Puts an IPX node under the given layer-2 node and sets its network number, which may be
    // empty. If the factory made another class the result is null and no number is set.
    CIPXNode* AddIPX(CLayer2Node* node, const char* number)
    {
        CLayer3Node* made = nullptr;
        EXPECT_EQ(node->AddLayer3Node(LAYER_3_IPX, &made), S_OK);
        auto* ipx = dynamic_cast<CIPXNode*>(made);
        EXPECT_NE(ipx, nullptr) << "the layer-3 factory makes the IPX class";
        if (ipx != nullptr) {
            EXPECT_EQ(ipx->SetNetworkNumber(number), S_OK);
        }
        return ipx;
    }
    // The number comes back in configuration names: the node on Ethernet(1) is written to a key
    // ending in E1.
    CLayer2Node* Ethernet(int number)
    {
        return AddNode(AddInterface(INTERFACE_ETHERNET, number), LAYER_2_ETHERNET);
    }
    // Keeps the service's own order, so comparing the result with a vector checks the order of the
    // nodes as well as their presence.
    std::vector<CLayer2Node*> RoutingNodes()
    {
        int n = 0;
        m_ipx->GetNumberOfRoutingLayer2Nodes(&n);
        std::vector<CLayer2Node*> nodes;
        for (int i = 0; i < n; ++i) {
            CLayer2Node* node = nullptr;
            m_ipx->GetRoutingLayer2Node(i, &node);
            nodes.push_back(node);
        }
        return nodes;
    }
    CIPXRoutingService* m_ipx = nullptr;
};

TEST_F(IPXTest, DuplicateNetworkNumbersCompareAsHex)
{
    struct Case {
        const char* a;
        const char* b;
        HRESULT expected;
    };
    // "A1" and "00a1" are both hex A1 and "0000BEEF" equals "beef", so neither leading zeros nor
    // letter case make two networks different.
    const Case cases[] = {
        {"A1", "00a1", E_IPX_NETWORK_DUPLICATE},
        {"A1", "A2", S_OK},
        {"0000BEEF", "beef", E_IPX_NETWORK_DUPLICATE},
    };
    // The two nodes are made once with empty numbers and reused, each case overwriting the numbers
    // of the case before.
    CIPXNode* a = AddIPX(Ethernet(0), "");
    CIPXNode* b = AddIPX(Ethernet(1), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        ASSERT_EQ(a->SetNetworkNumber(c.a), S_OK);
        ASSERT_EQ(b->SetNetworkNumber(c.b), S_OK);
        // Asked from either side, the clash is reported, so it does not matter which node was
        // numbered first.
        EXPECT_EQ(a->ValidateIPXNetwork(), c.expected);
        EXPECT_EQ(b->ValidateIPXNetwork(), c.expected);
    }
}

TEST_F(IPXTest, RootCountsAndChecksEveryIPXNetwork)
{
    AddIPX(Ethernet(0), "A1");
    CIPXNode* wan = AddIPX(AddNode(AddInterface(INTERFACE_SERIAL, 0), LAYER_2_HDLC), "B2");
    int count = -1;
    // The search text is matched by value too: "00a1" finds the network entered as "A1".
    EXPECT_EQ(m_root->NetNumExists(&count, "00a1"), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m_root->NetNumExists(&count, "C3"), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_root->NetNumExists(nullptr, "A1"), E_POINTER);
    EXPECT_EQ(m_root->NetNumExists(&count, nullptr), E_POINTER);
    EXPECT_EQ(m_root->ValidateIPXNetworks(), S_OK);

    // The setter accepts a number already in use; the clash shows only in the count, now 2, and in
    // the validation. Code that sets numbers must therefore validate afterwards.
    ASSERT_EQ(wan->SetNetworkNumber("a1"), S_OK);
    EXPECT_EQ(m_root->NetNumExists(&count, "A1"), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m_root->ValidateIPXNetworks(), E_IPX_NETWORK_DUPLICATE);
}

TEST_F(IPXTest, RangesOfSetters)
{
    CIPXNode* node = AddIPX(Ethernet(0), "A1");
    // 0 and 8 are refused as framing types, while SNAP is accepted.
    EXPECT_EQ(node->SetFramingType(static_cast<IPX_FRAMING_TYPE>(0)), E_INVALIDARG);
    EXPECT_EQ(node->SetFramingType(static_cast<IPX_FRAMING_TYPE>(8)), E_INVALIDARG);
    EXPECT_EQ(node->SetFramingType(IPX_FRAMING_SNAP), S_OK);
    // A line break makes the whole value invalid; the setter does not cut it down to "A1".
    EXPECT_EQ(node->SetNetworkNumber("A1\nreload"), E_INVALIDARG);
    EXPECT_EQ(m_ipx->SetRoutingType(static_cast<IP_ROUTING_TYPE>(8)), E_INVALIDARG);
    // Zero is a legal SAP interval, while a negative autonomous system is not.
    EXPECT_EQ(m_ipx->SetSAPInterval(0), S_OK);
    EXPECT_EQ(m_ipx->SetAutonomousSystem(-1), E_INVALIDARG);
}

TEST_F(IPXTest, RoutingTypeIsForcedByTheNumberOfConnections)
{
    CLayer2Node* lan = Ethernet(0);
    AddIPX(lan, "A1");
    // This choice does not survive GenerateRouting: with a single connection the type becomes
    // none, and with a second one it becomes RIP.
    ASSERT_EQ(m_ipx->SetRoutingType(IP_ROUTING_EIGRP), S_OK);
    ASSERT_EQ(m_ipx->GenerateRouting(), S_OK);
    IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
    int enabled = -1;
    m_ipx->GetRoutingType(&type);
    m_ipx->GetServiceEnabled(&enabled);
    EXPECT_EQ(type, IP_ROUTING_NONE);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(RoutingNodes(), std::vector<CLayer2Node*>{lan});

    // The PPP connection counts towards the routing type although it is left out of the routing
    // nodes, so the type changes while the list stays the same.
    AddNode(AddInterface(INTERFACE_SERIAL, 0), LAYER_2_PPP, DEST_ISP);
    ASSERT_EQ(m_ipx->GenerateRouting(), S_OK);
    m_ipx->GetRoutingType(&type);
    EXPECT_EQ(type, IP_ROUTING_RIP);
    // PPP connections never route IPX.
    EXPECT_EQ(RoutingNodes(), std::vector<CLayer2Node*>{lan});
}

TEST_F(IPXTest, WithoutIPXTheServiceIsDisabledButStillListsConnections)
{
    CLayer2Node* lan = Ethernet(0);
    // Neither connection carries IPX, yet both are listed, the LAN first. Only the enabled flag
    // tells that there is nothing to route, so the list alone must not be read as a sign of IPX.
    CLayer2Node* fr = AddNode(AddInterface(INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_RCN);
    ASSERT_EQ(m_ipx->GenerateRouting(), S_OK);
    int enabled = -1;
    m_ipx->GetServiceEnabled(&enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(RoutingNodes(), (std::vector<CLayer2Node*>{lan, fr}));
}

TEST_F(IPXTest, NodesWriteIntoTheTemplateSectionsAndReadBack)
{
    // An Ethernet 0 without IPX comes first, so the E1 names below must come from the interface
    // number and not from a count of IPX nodes.
    Ethernet(0);
    CIPXNode* lan1 = AddIPX(Ethernet(1), "00A2");
    ASSERT_EQ(lan1->SetFramingType(IPX_FRAMING_SAP), S_OK);
    CLayer2Node* dial = AddNode(AddInterface(INTERFACE_BRI, 0), LAYER_2_PPP, DEST_RCN);
    CIPXNode* wan = AddIPX(dial, "C3");
    ASSERT_EQ(wan->SetFramingType(IPX_FRAMING_HDLC), S_OK);

    CIniFile file(CfgPath().c_str());
    ASSERT_EQ(m_root->SaveConfigFile(&file), S_OK);
    char text[64] = {};
    int framing = 0;
    // The LAN keys end in the interface, E1, and the WAN key in the destination, RCN, as given to
    // AddNode by DEST_RCN.
    file.ReadString(text, "Local LAN Ethernet1 Settings", "IPXLANNetworkNumberE1", "", sizeof text);
    EXPECT_STREQ(text, "00A2");
    file.ReadInt(&framing, "Local LAN Ethernet1 Settings", "IPXLANFramingTypeE1", 0);
    EXPECT_EQ(framing, IPX_FRAMING_SAP);
    file.ReadString(text, "Remote Network Interface Settings", "IPXWANNetworkNumberRCN", "", sizeof text);
    EXPECT_STREQ(text, "C3");

    // Reads into a second model with its own message group; nodes are then looked up by ID,
    // because the objects themselves are new.
    m_fresh = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
    ASSERT_EQ(m_fresh->ReadConfigFile(&file), S_OK);
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(m_fresh->GetLayer3NodeByID(ID(lan1), &leaf), S_OK);
    auto* back = dynamic_cast<CIPXNode*>(leaf);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == static_cast<CLayer3Node&>(*lan1));
    ASSERT_EQ(m_fresh->GetLayer3NodeByID(ID(wan), &leaf), S_OK);
    ASSERT_NE(dynamic_cast<CIPXNode*>(leaf), nullptr);
    EXPECT_TRUE(*leaf == static_cast<CLayer3Node&>(*wan));
}

TEST_F(IPXTest, ModelLayerFileReadsTheNodesOwnSection)
{
    CIPXNode* node = AddIPX(Ethernet(0), "A1");
    CIniFile file(CfgPath().c_str());
    // The name is a chain from the node up to its interface, with an index at each level.
    const char* section = "LAYER_3_IPX(0)Ethernet Node(0)Ethernet interface(0)";
    int done = 0;
    // The node's own section says FF01 and the LAN template section says EE02, so the number that
    // is read reveals its source: the own section for CFG_ROUTER_DATA, the template for CFG_BOTH.
    file.WriteString(&done, section, "NetworkNumber", "FF01");
    file.WriteInt(&done, section, "FramingType", IPX_FRAMING_ARPA);
    file.WriteString(&done, CIPXNode::kLANSection0, "IPXLANNetworkNumberE0", "EE02");
    long id = ID(node);
    file.WriteInt(&done, section, "UniqueID", static_cast<int>(id));
    file.WriteInt(&done, section, "Type", LAYER_3_IPX);

    for (CFG_TYPE kind : {CFG_ROUTER_DATA, CFG_BOTH}) {
        // A separate variable is handed over, so the check below still sees the kind that was
        // asked for, whatever the call does with its argument.
        CFG_TYPE k = kind;
        ASSERT_EQ(node->ReadConfigFile(file, section, k), S_OK);
        char number[16] = {};
        node->GetNetworkNumber(number, sizeof number);
        EXPECT_STREQ(number, kind == CFG_ROUTER_DATA ? "FF01" : "EE02");
    }
}

TEST_F(IPXTest, NeedSearchForStaticRoutes)
{
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    CLayer2Node* dial = AddNode(bri, LAYER_2_PPP, DEST_RCN);
    int need = -1;
    ASSERT_EQ(m_ipx->GetNeedSearchForStaticRoutes(&need), S_OK);
    EXPECT_EQ(need, 0);
    // IPX on the dial-up connection turns the need on; a single static route, even one with no
    // fields filled in, turns it off again.
    AddIPX(dial, "B1");
    ASSERT_EQ(m_ipx->GetNeedSearchForStaticRoutes(&need), S_OK);
    EXPECT_EQ(need, 1);
    CIPXStaticRoute* route = nullptr;
    ASSERT_EQ(m_ipx->AddStaticRoute(&route), S_OK);
    ASSERT_EQ(m_ipx->GetNeedSearchForStaticRoutes(&need), S_OK);
    EXPECT_EQ(need, 0);
}

TEST_F(IPXTest, ServiceCopyAndPersistence)
{
    CLayer2Node* lan = Ethernet(0);
    AddIPX(lan, "A1");
    ASSERT_EQ(m_ipx->GenerateRouting(), S_OK);
    ASSERT_EQ(m_ipx->SetSAPInterval(5), S_OK);
    CIPXStaticRoute* route = nullptr;
    ASSERT_EQ(m_ipx->AddStaticRoute(&route), S_OK);
    route->Destination = "B1";
    route->NextHop = "B1.0000.0c12.3456";
    route->Layer2Node = lan;
    CIPXServer* server = nullptr;
    ASSERT_EQ(m_ipx->AddServer(&server), S_OK);
    server->ServerName = "FILES";
    server->Hops = 2;

    // The copy takes the interval and as many routes and servers as the source holds, but the
    // comparison below still fails.
    CIPXRoutingService copy(*m_ipx);
    int sap = 0, routes = 0, servers = 0;
    copy.GetSAPInterval(&sap);
    copy.GetNumberOfStaticRoutes(&routes);
    copy.GetNumberOfServers(&servers);
    EXPECT_EQ(sap, 5);
    EXPECT_EQ(routes, 1);
    EXPECT_EQ(servers, 1);
    // Records are matched as the very same objects.
    EXPECT_FALSE(copy == *m_ipx);

    CIniFile file(CfgPath().c_str());
    ASSERT_EQ(m_root->SaveConfigFile(&file), S_OK);
    m_fresh = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
    ASSERT_EQ(m_fresh->ReadConfigFile(&file), S_OK);
    CService* read = nullptr;
    ASSERT_EQ(m_fresh->GetService(&read, SERVICE_IPXROUTING, 0), S_OK);
    auto* back = dynamic_cast<CIPXRoutingService*>(read);
    ASSERT_NE(back, nullptr);
    CIPXStaticRoute* r = nullptr;
    CIPXServer* s = nullptr;
    ASSERT_EQ(back->GetStaticRoute(0, &r), S_OK);
    ASSERT_EQ(back->GetServer(0, &s), S_OK);
    // Here records of two separate models are equal, so a single record is compared by content,
    // unlike the lists of the two services above.
    EXPECT_TRUE(*r == static_cast<CUniqueListMember&>(*route));
    EXPECT_TRUE(*s == static_cast<CUniqueListMember&>(*server));
    back->GetSAPInterval(&sap);
    EXPECT_EQ(sap, 5);
    // The node list made by GenerateRouting is stored as well: the fresh model has it without
    // generating again.
    int nodes = 0;
    back->GetNumberOfRoutingLayer2Nodes(&nodes);
    EXPECT_EQ(nodes, 1);
}

}  // namespace
