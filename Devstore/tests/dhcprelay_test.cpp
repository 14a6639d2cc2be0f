/*
 * Tests a service that stores one DHCP server address as text. Each test gets a fresh service from
 * the fixture, drives it through its setter, assignment or a save and reload, then reads the text
 * back and counts the change messages the shared listener heard.
 */
#include "ServiceTestSupport.h"

#include "Devstore/DHCPService.h"
#include "Devstore/DataMessages.h"

#include <cstring>

using namespace service_test;

namespace {

class DHCPRelayTest : public ServiceModelTest {
protected:
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        m_relay = AddService<CDHCPService>(SERVICE_DHCP);
        ASSERT_NE(m_relay, nullptr);
    }
    static std::string Server(CDHCPService* relay)
    {
        char buffer[512] = {};
        EXPECT_EQ(relay->GetDHCPServer(buffer, sizeof buffer), S_OK);
        return buffer;
    }
    CDHCPService* m_relay = nullptr;
};

TEST_F(DHCPRelayTest, SetterRefusesEmptyAndAnnouncesOnlyChanges)
{
    EXPECT_EQ(Server(m_relay), "");
    m_listener->Clear();
    EXPECT_EQ(m_relay->SetDHCPServer("10.0.0.53"), S_OK);
    // Setting the stored address again succeeds but is silent, so the count below stays at one.
    EXPECT_EQ(m_relay->SetDHCPServer("10.0.0.53"), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_SERVICE_DHCP_SERVER_CHANGED), 1);
    EXPECT_EQ(m_relay->SetDHCPServer(""), E_INVALIDARG);
    EXPECT_EQ(m_relay->SetDHCPServer(nullptr), E_POINTER);
    // The address goes into a router command: nothing may end or chain that command.
    EXPECT_EQ(m_relay->SetDHCPServer("10.0.0.54\r\nreload"), E_INVALIDARG);
    EXPECT_EQ(m_relay->SetDHCPServer("10.0.0.54|reload"), E_INVALIDARG);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_SERVICE_DHCP_SERVER_CHANGED), 1);
    EXPECT_EQ(Server(m_relay), "10.0.0.53");

    char small[4];
    // The fill leaves no zero byte in the buffer, so the terminator must come from the getter:
    // four bytes hold "10." and the zero.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(m_relay->GetDHCPServer(small, sizeof small), S_OK);
    EXPECT_STREQ(small, "10.");
    EXPECT_EQ(m_relay->GetDHCPServer(small, 0), S_OK);
    EXPECT_EQ(m_relay->GetDHCPServer(nullptr, 4), E_POINTER);
}

TEST_F(DHCPRelayTest, ServiceAssignmentKeepsAnAddressOverAnEmptySource)
{
    ASSERT_EQ(m_relay->SetDHCPServer("10.0.0.53"), S_OK);
    auto* empty = AddService<CDHCPService>(SERVICE_DHCP);
    ASSERT_EQ(empty->SetSkipTest(1), S_OK);
    // The casts pick the assignment that takes the base class. It copies the skip flag and the ID,
    // but an empty source address does not erase the one held here.
    static_cast<CService&>(*m_relay) = static_cast<CService&>(*empty);
    EXPECT_EQ(Server(m_relay), "10.0.0.53");
    int skip = 0;
    m_relay->GetSkipTest(&skip);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(ID(m_relay), ID(empty));
    // ID and skip flag now match, so the kept address alone makes the two unequal.
    EXPECT_FALSE(m_relay->operator==(static_cast<CService&>(*empty)));

    // The plain assignment copies the text as it is, the empty text included.
    CDHCPService plain(*empty);
    EXPECT_EQ(Server(&plain), "");
    plain = *m_relay;
    EXPECT_EQ(Server(&plain), "10.0.0.53");
    EXPECT_TRUE(plain.operator==(static_cast<CService&>(*m_relay)));
}

TEST_F(DHCPRelayTest, CopiesAndComparisonsUseTheWholeAddress)
{
    std::string longName(100, 'a');
    longName += ".example";
    ASSERT_EQ(m_relay->SetDHCPServer(longName.c_str()), S_OK);
    auto* copy = AddService<CDHCPService>(SERVICE_DHCP);
    static_cast<CService&>(*copy) = static_cast<CService&>(*m_relay);
    EXPECT_EQ(Server(copy), longName);
    // Both names share their first 102 characters, the 100 letters and ".e". A copy or comparison
    // cut at 100 would take them for the same address.
    std::string other = std::string(100, 'a') + ".elsewhere";
    ASSERT_EQ(copy->SetDHCPServer(other.c_str()), S_OK);
    EXPECT_FALSE(copy->operator==(static_cast<CService&>(*m_relay)));
}

TEST_F(DHCPRelayTest, RoundTripsKeepAddressAndServicePart)
{
    ASSERT_EQ(m_relay->SetDHCPServer("172.16.0.2"), S_OK);
    ASSERT_EQ(m_relay->SetServiceEnabled(0), S_OK);
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "cfg" : "archive");
        CDHCPService* copy = way == 0 ? CfgRoundTrip(m_relay, SERVICE_DHCP) : ArchiveRoundTrip(m_relay, SERVICE_DHCP);
        EXPECT_EQ(Server(copy), "172.16.0.2");
        EXPECT_TRUE(copy->operator==(static_cast<CService&>(*m_relay)));
    }
    // The address is also expected as plain text under the service's own section, so the key name
    // is part of the file format.
    CIniFile file(CfgPath().c_str());
    char value[32] = {};
    file.ReadString(value, SectionOf(m_relay).c_str(), "DHCPServer", "", sizeof value);
    EXPECT_STREQ(value, "172.16.0.2");
}

}  // namespace
