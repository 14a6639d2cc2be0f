// The IP and IPX routing generators: routing streams, default routes, static routes and SAP
// entries into a file; the IP test and the route and server discovery on the router simulator.
#include "Cmdengine/QorvIPRoutingService.h"
#include "Cmdengine/QorvIPXRoutingService.h"
#include "Devstore/DNSService.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/PPPNode.h"
#include "ServiceSimTestSupport.h"

#include <atomic>

using service_gen::Configure;
using service_gen::ConfigureAfter;

namespace {

class Routing : public service_gen::FileFixture {
protected:
    void Fresh()
    {
        m_build.reset();
        m_root = std::make_unique<CRouterData>(m_group);
        m_build = std::make_unique<service_gen::ModelBuilder>(m_root.get());
    }
    CIPRoutingService* IP() { return m_build->Service<CIPRoutingService>(SERVICE_IPROUTING); }
    CIPXRoutingService* IPX() { return m_build->Service<CIPXRoutingService>(SERVICE_IPXROUTING); }
    std::string Layer2(CService* s, CLayer2Node* node)
    {
        return Written(s, [node](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
            return g.ConfigureLayer2Node(r, root, t, node);
        });
    }
};

TEST_F(Routing, IPRoutingSwitchesAndConnectionLines)
{
    CIPRoutingService* ip = IP();
    ip->SetIPClassless(1);
    EXPECT_EQ(Written(ip, Configure), "ip routing\r\nip classless\r\nip subnet-zero\r\n");
    EXPECT_EQ(m_listener->LastParam(MT_QORV_IP_ROUTING_SERVICE_CONFIGURED), reinterpret_cast<LPARAM>(ip));
    ip->SetIPClassless(0);
    EXPECT_EQ(Written(ip, Configure), "ip routing\r\nno ip classless\r\nip subnet-zero\r\n");

    CLayer2Node* lan = m_build->LAN(0, "10.1.1.1");
    CLayer2Node* bare = m_build->Node(m_build->Interface(INTERFACE_SERIAL, 0), LAYER_2_HDLC);
    ip->SetIPRouterCache(1);
    ip->SetIPProxyARP(1);
    EXPECT_EQ(Layer2(ip, lan), " ip route-cache\r\n ip proxy-arp\r\n");
    ip->SetIPRouterCache(0);
    ip->SetIPProxyARP(0);
    EXPECT_EQ(Layer2(ip, lan), " no ip route-cache\r\n no ip proxy-arp\r\n no ip directed-broadcast\r\n");
    EXPECT_EQ(Layer2(ip, bare), "");

    ip->SetServiceEnabled(0);
    EXPECT_EQ(Written(ip, Configure), "no ip routing\r\n");
    EXPECT_EQ(Layer2(ip, lan), "");
    EXPECT_EQ(m_listener->Count(MT_QORV_IP_ROUTING_SERVICE_CONFIGURED), 3);
}

TEST_F(Routing, ProtocolStreamsWithNetworksAndPassiveInterfaces)
{
    CIPRoutingService* ip = IP();
    ip->AddRoutingLayer2Node(m_build->LAN(0, "10.1.1.1"));
    ip->AddRoutingLayer2Node(m_build->Node(m_build->Interface(INTERFACE_BRI, 0), LAYER_2_PPP, DEST_ISP));
    CLayer2Node* serial = m_build->Node(m_build->Interface(INTERFACE_SERIAL, 0), LAYER_2_PPP, DEST_ISP);
    ip->AddRoutingLayer2Node(serial);
    CLayer2Node* negotiated = m_build->Node(m_build->Interface(INTERFACE_SERIAL, 1), LAYER_2_PPP, DEST_RCN);
    m_build->IP(negotiated, nullptr);
    ip->AddRoutingLayer2Node(negotiated);
    ip->SetAutonomousSystem(5);
    ip->SetProcessID(9);
    const std::string nets = " network 10.1.1.0\r\n passive-interface dialer 1\r\n passive-interface serial 0\r\n";
    struct Case {
        IP_ROUTING_TYPE type;
        int area, rip2;
        std::string text;
    } cases[] = {
        {IP_ROUTING_RIP, -1, 0,
         "router rip\r\n" + nets + "no router igrp 5\r\nno router eigrp 5\r\nno router ospf 9\r\n"},
        {IP_ROUTING_RIP, -1, 1,
         "router rip\r\n version 2\r\n" + nets + "no router igrp 5\r\nno router eigrp 5\r\nno router ospf 9\r\n"},
        {IP_ROUTING_IGRP, -1, 0,
         "router igrp 5\r\n" + nets + "no router rip\r\nno router eigrp 5\r\nno router ospf 9\r\n"},
        {IP_ROUTING_EIGRP, -1, 0,
         "router eigrp 5\r\n" + nets + "no router rip\r\nno router igrp 5\r\nno router ospf 9\r\n"},
        {IP_ROUTING_STATIC, -1, 0, "no router rip\r\nno router igrp 5\r\nno router eigrp 5\r\nno router ospf 9\r\n"},
        {IP_ROUTING_NONE, -1, 0, "no router rip\r\nno router igrp 5\r\nno router eigrp 5\r\nno router ospf 9\r\n"},
        // an area, once set, stays (-1 is not taken back)
        {IP_ROUTING_OSPF, 0, 0,
         "router ospf 9\r\n network 10.1.1.0 area 0 \r\n passive-interface dialer 1\r\n passive-interface serial 0\r\n"
         "no router rip\r\nno router igrp 5\r\nno router eigrp 5\r\n"},
    };
    for (const Case& c : cases) {
        ip->SetRoutingType(c.type);
        if (c.area >= 0)
            ip->SetArea(c.area);
        ip->SetRIPVersion2(c.rip2);
        EXPECT_EQ(Written(ip, ConfigureAfter), c.text) << c.type;
    }
    ip->SetRoutingType(IP_ROUTING_UNKNOWN);
    EXPECT_EQ(Written(ip, ConfigureAfter, E_FAIL), "");
}

TEST_F(Routing, DefaultRouteForms)
{
    struct Case {
        const char* name;
        std::function<void(service_gen::ModelBuilder&, CIPRoutingService*)> build;
        const char* text;  // after "router rip"
    } cases[] = {
        {"address", [](auto&, CIPRoutingService* ip) { ip->SetDefaultGateway("192.0.2.1"); },
         "ip route 0.0.0.0 0.0.0.0 192.0.2.1\r\n"},
        {"dialer",
         [](service_gen::ModelBuilder& b, CIPRoutingService* ip) {
             CInterface* bri = b.Interface(INTERFACE_BRI, 0);
             b.Node(bri, LAYER_2_PPP, DEST_ISP);
             ip->SetDefaultGateway(bri);
         },
         "ip route 0.0.0.0 0.0.0.0 dialer 1\r\n"},
        {"frame relay",
         [](service_gen::ModelBuilder& b, CIPRoutingService* ip) {
             CInterface* serial = b.Interface(INTERFACE_SERIAL, 0);
             b.Node(serial, LAYER_2_FRAME_RELAY, DEST_ISP);
             ip->SetDefaultGateway(serial);
         },
         "ip route 0.0.0.0 0.0.0.0 serial 0.1\r\n"},
        {"backup",
         [](service_gen::ModelBuilder& b, CIPRoutingService* ip) {
             CInterface* bri = b.Interface(INTERFACE_BRI, 0);
             CInterface* serial = b.Interface(INTERFACE_SERIAL, 0);
             b.Node(serial, LAYER_2_PPP, DEST_ISP)->SetBackupInterface(bri);
             ip->SetDefaultGateway(serial);
         },
         "ip route 0.0.0.0 0.0.0.0 serial 0\r\nip route 0.0.0.0 0.0.0.0 dialer 1\r\n"},
        {"leased",
         [](service_gen::ModelBuilder& b, CIPRoutingService* ip) {
             CInterface* leased = b.Interface(INTERFACE_BRI_LEASED, 0);
             b.Node(leased, LAYER_2_PPP, DEST_ISP);
             ip->SetDefaultGateway(leased);
         },
         "ip route 0.0.0.0 0.0.0.0 bri 0:1\r\n"},
        {"second dialer",
         [](service_gen::ModelBuilder& b, CIPRoutingService* ip) {
             CInterface* bri = b.Interface(INTERFACE_BRI, 0);
             b.Node(bri, LAYER_2_PPP, DEST_RCN);
             b.Node(bri, LAYER_2_PPP, DEST_ISP);
             ip->SetDefaultGateway(bri);
         },
         "ip route 0.0.0.0 0.0.0.0 dialer 2\r\n"},
        {"no provider",
         [](service_gen::ModelBuilder& b, CIPRoutingService* ip) {
             CInterface* bri = b.Interface(INTERFACE_BRI, 0);
             b.Node(bri, LAYER_2_PPP, DEST_RCN);
             b.Node(bri, LAYER_2_PPP, DEST_RCN);
             ip->SetDefaultGateway(bri);
         },
         ""},
    };
    for (const Case& c : cases) {
        Fresh();
        CIPRoutingService* ip = IP();
        ip->SetRoutingType(IP_ROUTING_RIP);
        c.build(*m_build, ip);
        EXPECT_EQ(Written(ip, ConfigureAfter), std::string("router rip\r\n") + c.text) << c.name;
    }
    // static routing takes no gateway address
    Fresh();
    CIPRoutingService* ip = IP();
    ip->SetRoutingType(IP_ROUTING_STATIC);
    ip->SetDefaultGateway("192.0.2.1");
    EXPECT_EQ(Written(ip, ConfigureAfter), "no router rip\r\n");
    ip->SetRoutingType(IP_ROUTING_RIP);
    ip->SetDefaultGateway("192.0.2.1 dialer 1");
    EXPECT_EQ(Written(ip, ConfigureAfter, E_INVALIDARG), "");
}

TEST_F(Routing, StaticRoutes)
{
    CIPRoutingService* ip = IP();
    ip->SetRoutingType(IP_ROUTING_STATIC);
    CInterface* serial = m_build->Interface(INTERFACE_SERIAL, 0);
    m_build->Node(serial, LAYER_2_FRAME_RELAY);
    CLayer2Node* second = m_build->Node(serial, LAYER_2_FRAME_RELAY);
    CIPStaticRoute* route = nullptr;
    ASSERT_EQ(ip->AddStaticRoute(&route), S_OK);
    route->Destination = "10.2.0.0";
    route->DestinationMask = "255.255.0.0";
    route->NextHop = "192.168.1.254";
    ASSERT_EQ(ip->AddStaticRoute(&route), S_OK);
    route->Destination = "10.3.0.0";
    route->DestinationMask = "255.255.0.0";
    route->Layer2Node = second;
    const std::string routes =
        "ip route 10.2.0.0 255.255.0.0 192.168.1.254\r\nip route 10.3.0.0 255.255.0.0 serial 0.2\r\n";
    EXPECT_EQ(Written(ip, ConfigureAfter), "no router rip\r\n" + routes);
    ip->SetServiceEnabled(0);  // no protocol, no default route, still the static routes
    EXPECT_EQ(Written(ip, ConfigureAfter), routes);
    route->DestinationMask = "255.255.0.0 tag 5";
    EXPECT_EQ(Written(ip, ConfigureAfter, E_INVALIDARG), "");
}

TEST_F(Routing, IPXRoutingBlocksRoutesAndServers)
{
    CIPXRoutingService* ipx = IPX();
    EXPECT_EQ(Written(ipx, Configure), "ipx routing\r\n");
    EXPECT_EQ(m_listener->LastParam(MT_QORV_IPX_ROUTING_SERVICE_CONFIGURED), reinterpret_cast<LPARAM>(ipx));
    CLayer2Node* lan = m_build->Node(m_build->Interface(INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET);
    m_build->IPX(lan, "10");
    CInterface* serial = m_build->Interface(INTERFACE_SERIAL, 0);
    m_build->Node(serial, LAYER_2_FRAME_RELAY);
    CLayer2Node* fr = m_build->Node(serial, LAYER_2_FRAME_RELAY, DEST_RCN);
    m_build->IPX(fr, "20");
    CLayer2Node* plain = m_build->LAN(1, "10.1.0.1");
    for (CLayer2Node* n : {lan, fr, plain})
        ipx->AddRoutingLayer2Node(n);
    ipx->SetSAPInterval(1);
    EXPECT_EQ(Layer2(ipx, lan), " ipx sap-interval 1\r\n");
    EXPECT_EQ(Layer2(ipx, plain), "");
    ipx->SetSAPInterval(70000);
    EXPECT_EQ(Written(ipx, [lan](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
                  return g.ConfigureLayer2Node(r, root, t, lan);
              }, E_INVALIDARG),
              "");
    ipx->SetSAPInterval(1);

    // EIGRP with its autonomous system never set (-1) is refused before anything is written
    ipx->SetRoutingType(IP_ROUTING_EIGRP);
    EXPECT_EQ(Written(ipx, ConfigureAfter, E_INVALIDARG), "");

    struct Case {
        IP_ROUTING_TYPE type;
        int as;
        const char* text;
        HRESULT hr;
    } cases[] = {
        {IP_ROUTING_STATIC, 0, "no ipx router rip\r\n", S_OK},
        {IP_ROUTING_NONE, 5, "no ipx router rip\r\nno ipx router eigrp 5\r\n", S_OK},
        {IP_ROUTING_RIP, 0, "ipx router rip\r\n network 10\r\n network 20\r\n", S_OK},
        {IP_ROUTING_RIP, 5, "ipx router rip\r\n network 10\r\n network 20\r\nno ipx router eigrp 5\r\n", S_OK},
        {IP_ROUTING_EIGRP, 7, "ipx router eigrp 7\r\n network 10\r\n network 20\r\nno ipx router rip\r\n", S_OK},
        {IP_ROUTING_OSPF, 7, "", E_FAIL},
        {IP_ROUTING_IGRP, 7, "", E_FAIL},
        // numbers the router cannot take are refused before anything is written
        {IP_ROUTING_EIGRP, 0, "", E_INVALIDARG},
        {IP_ROUTING_EIGRP, 65536, "", E_INVALIDARG},
        {IP_ROUTING_RIP, 70000, "", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        ipx->SetRoutingType(c.type);
        ipx->SetAutonomousSystem(c.as);
        EXPECT_EQ(Written(ipx, ConfigureAfter, c.hr), c.text) << c.type;
    }

    ipx->SetRoutingType(IP_ROUTING_STATIC);
    ipx->SetAutonomousSystem(0);
    CInterface* bri = m_build->Interface(INTERFACE_BRI, 0);
    m_build->Node(bri, LAYER_2_PPP, DEST_ISP);
    CLayer2Node* dial = m_build->Node(bri, LAYER_2_PPP, DEST_RCN);
    const struct {
        const char* destination;
        CLayer2Node* node;
        const char* nextHop;
    } routes[] = {{"AA", nullptr, "BB.0000.0c00.0001"}, {"CC", fr, ""}, {"DD", dial, ""}};
    for (const auto& r : routes) {
        CIPXStaticRoute* route = nullptr;
        ASSERT_EQ(ipx->AddStaticRoute(&route), S_OK);
        route->Destination = r.destination;
        route->Layer2Node = r.node;
        route->NextHop = r.nextHop;
    }
    CIPXServer* server = nullptr;
    ASSERT_EQ(ipx->AddServer(&server), S_OK);
    server->ServerType = "4";
    server->ServerName = "FS1";
    server->ServerAddress = "AA.0000.0000.0001";
    server->ServerPort = "451";
    server->Hops = 2;
    EXPECT_EQ(Written(ipx, ConfigureAfter), "no ipx router rip\r\n"
                                            "ipx route AA BB.0000.0c00.0001 floating-static\r\n"
                                            "ipx route CC serial 0.2 floating-static\r\n"
                                            "ipx route DD dialer 2 floating-static\r\n"
                                            "ipx sap 4 FS1 AA.0000.0000.0001 451 2\r\n");
    server->ServerName = "FS1 4 AA";
    EXPECT_EQ(Written(ipx, ConfigureAfter, E_INVALIDARG), "");

    ipx->SetServiceEnabled(0);
    EXPECT_EQ(Written(ipx, Configure), "no ipx routing\r\n");
    EXPECT_EQ(Written(ipx, ConfigureAfter), "");
    EXPECT_EQ(Layer2(ipx, lan), "");
}

// ---- on the router simulator ----

class RoutingOnRouter : public service_gen::SimServiceFixture {
protected:
    void SetUp() override
    {
        SimServiceFixture::SetUp();
        m_lan = m_build->LAN(0, "10.0.0.1");
    }
    HRESULT Test(CService* service)
    {
        GoTo(QORV_STATE_PRIVILEGED);
        m_listener->Clear();
        return service_gen::GeneratorOf(m_group, service)->Test(&m_request, m_root.get(), &m_router);
    }
    CIPRoutingService* IPService() { return m_build->Service<CIPRoutingService>(SERVICE_IPROUTING); }

    CLayer2Node* m_lan = nullptr;
};

TEST_F(RoutingOnRouter, IPTestPingsTheDNSTestTarget)
{
    CIPRoutingService* ip = IPService();
    auto* dns = m_build->Service<CDNSService>(SERVICE_DNS);
    ASSERT_EQ(dns->SetDNSServer("10.0.0.53", 0), S_OK);
    ASSERT_EQ(dns->SetDNSTestTarget("www.example.com"), S_OK);
    // no address towards the provider: nothing to ping
    ASSERT_EQ(Test(ip), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_DEFAULT_GATEWAY_PINGED), 1);
    EXPECT_EQ(Count("ping"), 0);

    m_build->IP(m_build->Node(m_build->Interface(INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP), "200.1.1.2",
                "255.255.255.252");
    ASSERT_EQ(Test(ip), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_DEFAULT_GATEWAY_PINGED), 1);
    EXPECT_EQ(Count("ping www.example.com"), 1);

    // only the second echo is answered
    std::atomic<int> pings{0};
    m_sim->AddCommand({routersim::Mode::Privileged}, "ping LINE",
                      [&pings](routersim::Context& c, const std::vector<std::string>&) {
                          c.Print(++pings == 2 ? "!!!!!\nSuccess rate is 100 percent (5/5)\n"
                                               : ".....\nSuccess rate is 0 percent (0/5)\n");
                      });
    ASSERT_EQ(Test(ip), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_DEFAULT_GATEWAY_PINGED), 1);
    EXPECT_EQ(pings, 2);
    pings = -10;  // never answered
    ASSERT_EQ(Test(ip), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_DEFAULT_GATEWAY_NOT_PINGED), 1);
    EXPECT_EQ(pings, -8);

    ASSERT_EQ(dns->SetDNSTestTarget("www.example.com source 1.2.3.4"), S_OK);
    EXPECT_EQ(Test(ip), E_INVALIDARG);
    EXPECT_EQ(m_listener->Count(MT_QORV_DEFAULT_GATEWAY_NOT_PINGED), 1);
    EXPECT_EQ(pings, -8);

    // with a firewall the test passes without a ping
    m_build->Service<CFirewallService>(SERVICE_FIREWALL);
    ASSERT_EQ(Test(ip), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_DEFAULT_GATEWAY_PINGED), 1);
    EXPECT_EQ(pings, -8);
}

TEST_F(RoutingOnRouter, CableModemLearnsAndPingsItsGateway)
{
    std::strcpy(m_package.szSupportedTypes, "CBX-A");
    CIPRoutingService* ip = IPService();
    ip->SetRoutingType(IP_ROUTING_RIP);
    struct Case {
        const char* redirects;
        DWORD message;
        int pings;
    } cases[] = {
        {"", MT_QORV_DEFAULT_GATEWAY_NOT_PINGED, 0},
        {"Default gateway is 10.5.0.1 (via Ethernet0)\n", MT_QORV_DEFAULT_GATEWAY_NOT_PINGED, 0},
        {"Default gateway is 10.5.0.1\n", MT_QORV_DEFAULT_GATEWAY_PINGED, 1},
    };
    auto redirects = std::make_shared<std::string>();
    m_sim->AddCommand({routersim::Mode::Privileged}, "show ip redirects",
                      [redirects](routersim::Context& c, const std::vector<std::string>&) { c.Print(*redirects); });
    for (const Case& c : cases) {
        *redirects = c.redirects;
        ASSERT_EQ(Test(ip), S_OK) << c.redirects;
        EXPECT_EQ(m_listener->Count(c.message), 1) << c.redirects;
        EXPECT_EQ(Count("ping 10.5.0.1"), c.pings) << c.redirects;
    }
    char gateway[32] = "";
    ip->GetDefaultGateway(gateway, sizeof gateway);
    EXPECT_STREQ(gateway, "10.5.0.1");
}

constexpr const char* kRouteTable = "Codes: C - connected, S - static, R - RIP\n\n"
                                    "Gateway of last resort is 0.0.0.0 to network 0.0.0.0\n\n"
                                    "     10.0.0.0/8 is variably subnetted, 4 subnets, 2 masks\n"
                                    "R       10.30.0.0/16 [120/1] via 10.20.0.2, 00:00:05, Dialer2\n"
                                    "R       10.31.1.0/24 [120/2] via 10.20.0.2, 00:00:05, Dialer2\n"
                                    "R       172.16.0.0/12 [120/1] via 200.1.1.1, 00:00:05, Dialer1\n"
                                    "R       10.40.0.0/16 [120/1] via 10.0.0.254, 00:00:09, Ethernet0\n"
                                    "R       10.50.0.0/40 [120/1] via 10.20.0.2, 00:00:05, Dialer2\n"
                                    "R       10.60.0.0 [120/1] via 10.20.0.2, 00:00:05, Dialer2\n"
                                    "C       10.20.0.0/16 is directly connected, Dialer2\n";

class RouteSearch : public RoutingOnRouter {
protected:
    void SetUp() override
    {
        RoutingOnRouter::SetUp();
        m_ip = IPService();
        CInterface* bri = m_build->Interface(INTERFACE_BRI, 0);
        m_isp = m_build->Node(bri, LAYER_2_PPP, DEST_ISP);
        m_build->IP(m_isp, nullptr);
        m_rcn = m_build->Node(bri, LAYER_2_PPP, DEST_RCN);
        m_build->IP(m_rcn, "10.20.0.1", "255.255.0.0");
        Answer("show ip route LINE", kRouteTable);
    }
    HRESULT Search()
    {
        GoTo(QORV_STATE_PRIVILEGED);
        auto g = service_gen::GeneratorOf(m_group, m_ip);
        return dynamic_cast<CQorvIPRoutingService&>(*g).SearchForStaticRoutes(&m_request, m_root.get(), &m_router);
    }
    std::vector<std::string> Routes()
    {
        std::vector<std::string> out;
        int n = 0;
        m_ip->GetNumberOfStaticRoutes(&n);
        for (int i = 0; i < n; ++i) {
            CIPStaticRoute* r = nullptr;
            m_ip->GetStaticRoute(i, &r);
            out.push_back(std::string(r->Destination) + " " + std::string(r->DestinationMask) +
                          (r->Layer2Node == m_rcn   ? " rcn"
                           : r->Layer2Node == m_isp ? " isp"
                                                    : " ?"));
        }
        return out;
    }
    CIPRoutingService* m_ip = nullptr;
    CLayer2Node *m_isp = nullptr, *m_rcn = nullptr;
};

TEST_F(RouteSearch, LearnsTheDialersRoutesOnce)
{
    ASSERT_EQ(Test(m_ip), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_DEFAULT_GATEWAY_PINGED), 1);
    const std::vector<std::string> learnt = {"10.30.0.0 255.255.0.0 rcn", "10.31.1.0 255.255.255.0 rcn",
                                             "172.16.0.0 255.240.0.0 isp"};
    EXPECT_EQ(Routes(), learnt);
    for (const char* line : {"network 10.20.0.0", "ping 192.0.2.1", "ip route 10.30.0.0 255.255.0.0 dialer 2",
                             "ip route 172.16.0.0 255.240.0.0 dialer 1", "no network 10.20.0.0"})
        EXPECT_EQ(Count(line), 1) << line;
    EXPECT_EQ(Count("clear interface bri 0"), 2);
    EXPECT_EQ(Count("interface dialer"), 0);  // the corporate address is not negotiated
    EXPECT_EQ(m_sim->SaveCount(), 1);
    const std::string config = m_sim->RunningConfig();
    EXPECT_NE(config.find("ip route 0.0.0.0 0.0.0.0 dialer 1"), std::string::npos);
    EXPECT_EQ(config.find("ip route 0.0.0.0 0.0.0.0 dialer 2"), std::string::npos);

    ASSERT_EQ(Search(), S_OK);
    EXPECT_EQ(Routes(), learnt);
}

TEST_F(RouteSearch, CancelledSearchPutsTheDefaultRouteBack)
{
    m_sim->AddCommand({routersim::Mode::Privileged}, "ping LINE",
                      [this](routersim::Context&, const std::vector<std::string>&) { m_request.Shutdown(); });
    EXPECT_EQ(Search(), E_ABORT);
    const std::string config = m_sim->RunningConfig();
    EXPECT_NE(config.find("ip route 0.0.0.0 0.0.0.0 dialer 1"), std::string::npos) << config;
    EXPECT_EQ(config.find("ip route 0.0.0.0 0.0.0.0 dialer 2"), std::string::npos) << config;
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_TRUE(Routes().empty());
}

TEST_F(RouteSearch, NoCorporateDialerSendsNothing)
{
    CInterface* bri = nullptr;
    ASSERT_EQ(m_root->GetInterface(&bri, INTERFACE_BRI, 0, -1), S_OK);
    ASSERT_EQ(bri->ReleaseLayer2Node(1), S_OK);
    const size_t before = m_sim->ReceivedLines().size();
    auto g = service_gen::GeneratorOf(m_group, m_ip);
    EXPECT_EQ(dynamic_cast<CQorvIPRoutingService&>(*g).SearchForStaticRoutes(&m_request, m_root.get(), &m_router),
              S_OK);
    EXPECT_EQ(m_sim->ReceivedLines().size(), before);
}

constexpr const char* kIpxRoutes = "Codes: C - Connected primary network, R - RIP, E - EIGRP, S - Static\n"
                                   "5 Total IPX routes. Up to 1 parallel paths and 16 hops allowed.\n\n"
                                   "No default route known.\n\n"
                                   "C         C0 (PPP),            Di1\n"
                                   "R         D1 [07/01] via       C0.0000.0c12.3456,   22s, Di1\n"
                                   "E         D2 [2195456/0] via   C0.0000.0c12.3456, age 00:01:02, 1u, Di1\n"
                                   "R         D3 [07/01] via       C0.0000.0c12.3456,   22s, Di2\n"
                                   "R         D4 [07/01] via       10.0000.0c00.0001,   22s, Et0\n"
                                   "R         D1 [07/02] via       C0.0000.0c12.3457,   25s, Di1\n";

constexpr const char* kIpxServers = "Codes: S - Static, P - Periodic, E - EIGRP, H - Holddown, + = detail\n"
                                    "3 Total IPX Servers\n\n"
                                    "Table ordering is based on routing and server info\n\n"
                                    "   Type Name                       Net     Address    Port     Route Hops Itf\n"
                                    "P     4 CORP-FS1                   D1.0000.0000.0001:0451   7/01  1   Di1\n"
                                    "P     4 OTHER                      D9.0000.0000.0001:0451   7/01  1   Di2\n"
                                    "P   107 CORP-PRN                   D1.0000.0000.0002:8060   7/01  3   Di1\n"
                                    "P     4 BAD|NAME                   D1.0000.0000.0003:0451   7/01  1   Di1\n";

class IPXDiscovery : public RoutingOnRouter {
protected:
    void SetUp() override
    {
        RoutingOnRouter::SetUp();
        m_ipx = m_build->Service<CIPXRoutingService>(SERVICE_IPXROUTING);
        CInterface* bri = m_build->Interface(INTERFACE_BRI, 0);
        m_build->IPX(m_build->Node(bri, LAYER_2_PPP, DEST_RCN), "C0");
        m_build->Node(bri, LAYER_2_PPP, DEST_ISP);
    }
    CQorvIPXRoutingService& Generator()
    {
        m_generator = service_gen::GeneratorOf(m_group, m_ipx);
        return dynamic_cast<CQorvIPXRoutingService&>(*m_generator);
    }
    CIPXRoutingService* m_ipx = nullptr;
    std::unique_ptr<CQorvService> m_generator;
};

TEST_F(IPXDiscovery, RoutesAndServersOverTheCorporateDialer)
{
    Answer("show ipx route", kIpxRoutes);
    Answer("show ipx servers", kIpxServers);
    ASSERT_EQ(Test(m_ipx), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED), 1);
    int routes = 0, servers = 0;
    m_ipx->GetNumberOfStaticRoutes(&routes);
    m_ipx->GetNumberOfServers(&servers);
    ASSERT_EQ(routes, 2);
    ASSERT_EQ(servers, 2);
    const struct {
        const char *destination, *nextHop;
    } expectedRoutes[] = {{"D1", "C0.0000.0c12.3456"}, {"D2", "C0.0000.0c12.3456"}};
    for (int i = 0; i < 2; ++i) {
        CIPXStaticRoute* r = nullptr;
        m_ipx->GetStaticRoute(i, &r);
        EXPECT_EQ(r->Destination, expectedRoutes[i].destination);
        EXPECT_EQ(r->NextHop, expectedRoutes[i].nextHop);
        EXPECT_EQ(r->Layer2Node, nullptr);
    }
    CIPXServer* s = nullptr;
    m_ipx->GetServer(1, &s);
    EXPECT_EQ(s->ServerType, "107");
    EXPECT_EQ(s->ServerName, "CORP-PRN");
    EXPECT_EQ(s->ServerAddress, "D1.0000.0000.0002");
    EXPECT_EQ(s->ServerPort, "8060");
    EXPECT_EQ(s->Hops, 2);
    for (const char* line : {"ping ipx C0.ffff.ffff.ffff", "ipx route D1 C0.0000.0c12.3456 floating-static",
                             "ipx sap 4 CORP-FS1 D1.0000.0000.0001 0451 2", "clear interface bri 0"})
        EXPECT_GE(Count(line), 1) << line;
    EXPECT_EQ(Count("ping ipx"), 2);  // the route listing came with the first call
    EXPECT_EQ(m_sim->SaveCount(), 1);

    // a second search records nothing twice
    GoTo(QORV_STATE_PRIVILEGED);
    ASSERT_EQ(Generator().SearchForStaticRoutes(&m_request, m_root.get(), &m_router), S_OK);
    ASSERT_EQ(Generator().SearchForServers(&m_request, m_root.get(), &m_router), S_OK);
    m_ipx->GetNumberOfStaticRoutes(&routes);
    m_ipx->GetNumberOfServers(&servers);
    EXPECT_EQ(routes, 2);
    EXPECT_EQ(servers, 2);
}

TEST_F(IPXDiscovery, EmptyListingsAndMissingDialer)
{
    ASSERT_EQ(Test(m_ipx), S_OK);  // nothing listed: three calls for routes, one for servers
    EXPECT_EQ(m_listener->Count(MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED), 1);
    EXPECT_EQ(Count("ping ipx"), 4);

    // the search flag off: only the message
    m_ipx->SetServiceEnabled(0);
    ASSERT_EQ(Test(m_ipx), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED), 1);
    EXPECT_EQ(Count("ping ipx"), 4);

    CInterface* bri = nullptr;
    ASSERT_EQ(m_root->GetInterface(&bri, INTERFACE_BRI, 0, -1), S_OK);
    CInterface* gone = bri;
    ASSERT_EQ(m_root->ReleaseInterface(&gone), S_OK);
    EXPECT_EQ(Generator().SearchForStaticRoutes(&m_request, m_root.get(), &m_router), E_FAIL);
}

} // namespace
