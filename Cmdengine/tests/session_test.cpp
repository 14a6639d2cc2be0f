// Opening a session on the router simulator: login, queries, probes, neighbours, status.
#include "Cmdengine/CommandTargetFile.h"
#include "Devstore/Interface.h"
#include "Devstore/RouterNeighborhood.h"
#include "SessionTestSupport.h"

using qorv_test::SessionFixture;

namespace {

class Opening : public SessionFixture {};

TEST_F(Opening, EstablishesAndFillsTheModel)
{
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 0);
    for (DWORD m : {MT_QORV_ROUTER_CONNECTED, MT_QORV_CHECKING_ROUTER_TYPE, MT_QORV_LOGIN_SUCCESSFUL,
                    MT_QORV_LOGIN_SUCCESS_ROUTER_READY, MT_QORV_CHECKING_VERSION, MT_QORV_QUERY_SUCCESS,
                    MT_QORV_EXAMINING_FEATURES, MT_QORV_SUPPORTED_SERVICES_SEARCHED,
                    MT_QORV_FIND_NEIGHBORHOOD_COMPLETE, MT_QORV_FEATURES_OK})
        EXPECT_EQ(m_listener->Count(m), 1) << m;

    char text[256] = "";
    m_root->GetQorvVersion(text, sizeof text);
    EXPECT_STREQ(text, "12.0 (3)");
    EXPECT_EQ(std::string(m_qorv->GetVersionText()), "12.0 (3)");
    m_root->GetRouterModel(text, sizeof text);
    EXPECT_STREQ(text, "WN-H 12");

    int count = 0;
    ASSERT_EQ(m_root->GetNumberOfInterfaces(&count), S_OK);
    ASSERT_EQ(count, 3);
    CInterface* eth = nullptr;
    CInterface* serial = nullptr;
    CInterface* bri = nullptr;
    ASSERT_EQ(m_root->GetInterface(&eth, INTERFACE_ETHERNET, 0, -1), S_OK);
    ASSERT_EQ(m_root->GetInterface(&serial, INTERFACE_T1, 0, -1), S_OK);
    ASSERT_EQ(m_root->GetInterface(&bri, INTERFACE_BRI, 0, -1), S_OK);
    INTERFACE_STATUS s1, s2, s3;
    eth->GetInterfaceStatus(&s1);
    serial->GetInterfaceStatus(&s2);
    bri->GetInterfaceStatus(&s3);
    EXPECT_EQ(s1, INTERFACE_STATUS_UP);
    EXPECT_EQ(s2, INTERFACE_STATUS_ADMIN_DOWN);
    EXPECT_EQ(s3, INTERFACE_STATUS_UP);
    CInterface* connected = nullptr;
    ASSERT_EQ(m_cc->GetConnectedInterface(&connected), S_OK);
    EXPECT_EQ(connected, eth);

    EXPECT_EQ(Supported(SERVICE_POTS), 0);
    for (SERVICE_TYPE t : {SERVICE_BRIDGING, SERVICE_DNS, SERVICE_IPROUTING, SERVICE_FIREWALL, SERVICE_NAT, SERVICE_PAT,
                           SERVICE_INETSERVER, SERVICE_AUTO_SPID, SERVICE_IPACCESSLIST})
        EXPECT_EQ(Supported(t), 1) << t;
    EXPECT_EQ(Supported(SERVICE_IP_POOL), 0);

    CRouterNeighborhood* n = nullptr;
    m_root->GetRouterNeighborhood(&n);
    int neighbors = 0;
    n->GetNumberOfRouters(&neighbors);
    EXPECT_EQ(neighbors, 1);

    // the line is prepared; no probe ran a command
    EXPECT_TRUE(Received("terminal length 0"));
    EXPECT_TRUE(Received("no exec-timeout"));
    for (const char* probe : {"bridge", "ip routing", "ip inspect", "access-list 100", "ip nat", "service dhcp"})
        EXPECT_FALSE(Received(probe)) << probe;
    int logged = 0;
    m_cc->GetLoggedIn(&logged);
    EXPECT_EQ(logged, 1);
}

} // namespace
