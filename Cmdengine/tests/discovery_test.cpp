// Discovery of a factory-fresh router on the simulator: the DNS answer on a test port and the
// set-up over its HTTP configuration server.
#include "SessionTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using qorv_test::SessionFixture;

namespace {

routersim::Profile FreshProfile()
{
    routersim::Profile p = qorv_test::BranchProfile();
    p.factoryFresh = true;
    p.hostname = "Router";
    p.discoveryHost = "setup.wren.test";
    p.routerAddress = "127.0.0.1";
    return p;
}

class Discovery : public SessionFixture {
protected:
    Discovery() { m_profile = FreshProfile(); }
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_dnsPort = m_sim->StartDns();
        m_httpPort = m_sim->StartHttp();
        m_cc->BlankDesiredIPAddress();
        m_cc->SetDesiredConnectionType(CONNECTION_C_UNKNOWN);
        m_cc->SetUserName("");
        m_cc->SetPassword("");
        m_cc->SetEnablePassword("");
    }
    void Settings(const std::string& more = "")
    {
        WriteAdmin("DiscoveryHostName=setup.wren.test\r\nDiscoveryServer=127.0.0.1\r\nDiscoveryPort=" +
                   std::to_string(m_dnsPort) + "\r\nHTTPSetupPort=" + std::to_string(m_httpPort) + "\r\n" + more);
    }
    enum Field { Desired, Current, Enable };
    std::string Text(Field f)
    {
        char b[256] = "";
        if (f == Desired)
            m_cc->GetDesiredIPAddress(b, sizeof b);
        else if (f == Current)
            m_cc->GetCurrentIPAddress(b, sizeof b);
        else
            m_cc->GetEnablePassword(b, sizeof b);
        return b;
    }
    uint16_t m_dnsPort = 0, m_httpPort = 0;
};

TEST_F(Discovery, FindsTheRouterAndSetsItUp)
{
    Settings();
    m_cc->SetEraseConfig(1);
    ASSERT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), S_OK);
    int flag = 0;
    m_cc->GetDiscovered(&flag);
    EXPECT_EQ(flag, 1);
    m_cc->GetEraseConfig(&flag);
    EXPECT_EQ(flag, 0);
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    m_cc->GetDesiredConnectionType(&desired);
    EXPECT_EQ(desired, CONNECTION_C_TELNET);
    EXPECT_EQ(Text(Desired), "127.0.0.1");
    EXPECT_EQ(Text(Current), "127.0.0.1");
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_HTTP_CONFIGURED), 1);

    // lines 2 and 3 (vty 0 and 1) freed, then the made-up secret given
    const auto requests = m_sim->HttpRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "/configure/-/line/vty/0/CR");
    EXPECT_EQ(requests[1], "/line/2/-/no/login/CR");
    EXPECT_EQ(requests[2], "/line/3/-/no/login/CR");
    char secret[64] = "";
    ASSERT_EQ(m_qorv->GetGeneratedEnableSecret(m_root.get(), secret, sizeof secret), S_OK);
    EXPECT_EQ(std::strlen(secret), 16u);
    EXPECT_EQ(requests[3], "/configure/-/enable/secret/" + std::string(secret) + "/CR");
    EXPECT_TRUE(m_sim->CheckEnablePassword(secret));
    EXPECT_EQ(Text(Enable), secret);
    EXPECT_FALSE(m_sim->VtyLoginRequired(0));
}

TEST_F(Discovery, EnableSecretFromTheSetting)
{
    Settings("NewRouterEnableSecret=Set up/1 secret\r\n");
    ASSERT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->HttpRequests().back(), "/configure/-/enable/secret/Set%20up%2F1%20secret/CR");
    EXPECT_TRUE(m_sim->CheckEnablePassword("Set up/1 secret"));
    char secret[64] = "x";
    EXPECT_EQ(m_qorv->GetGeneratedEnableSecret(m_root.get(), secret, sizeof secret), S_FALSE);
    EXPECT_STREQ(secret, "");
    char enable[64] = "";
    m_root->GetEnablePassword(enable, sizeof enable);
    EXPECT_STREQ(enable, "Set up/1 secret");
}

TEST_F(Discovery, NoAnswerTimesOut)
{
    // a port where nobody answers
    const int quiet = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(quiet, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(quiet, reinterpret_cast<sockaddr*>(&a), &len);
    m_dnsPort = ntohs(a.sin_port);
    Settings();
    platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(100.0));
    EXPECT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), E_FAIL);
    ::close(quiet);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERY_TIMEOUT), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_NOT_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERED), 0);
    CONNECTION_C_TYPE current = CONNECTION_C_UNKNOWN;
    m_cc->GetCurrentConnectionType(&current);
    EXPECT_EQ(current, CONNECTION_C_NOT_CONNECTED);
    EXPECT_TRUE(m_sim->HttpRequests().empty());
}

TEST_F(Discovery, AskingForAnotherNameFindsNothing)
{
    Settings();
    WriteAdmin("DiscoveryHostName=other.test\r\nDiscoveryServer=127.0.0.1\r\nDiscoveryPort=" + std::to_string(m_dnsPort) + "\r\n");
    platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(100.0));
    EXPECT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_GE(m_sim->DnsQueries(), 2);  // asked again after each pass
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERY_TIMEOUT), 1);
}

TEST_F(Discovery, InvalidAddressIsNotSetUp)
{
    Settings();
    m_cc->SetCurrentIPAddress("300.1.1.1");
    EXPECT_EQ(m_qorv->ConnectToHTTPServer(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_HTTP_NOT_CONFIGURED), 1);
    EXPECT_TRUE(m_sim->HttpRequests().empty());
}

} // namespace
