// Checks of the whole model: networks, duplicates, values used elsewhere, names and numbers.
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPNode.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/PPPNode.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/SecurityServerService.h"
#include "NodeTestSupport.h"

namespace {

// Helpers that put one kind of object each into the fixture's model. Lan and Ppp return the node,
// so a test can change it further.
class ValidateTest : public node_test::ModelTest {
protected:
    CIPNode* Lan(int number, const char* address, const char* mask)
    {
        CInterface* eth = AddInterface(INTERFACE_ETHERNET, number);
        auto* ip = AddNode3<CIPNode>(AddNode(eth, LAYER_2_ETHERNET), LAYER_3_IP);
        EXPECT_EQ(ip->SetIPNetwork(address, mask), S_OK);
        ip->SetStaticEnabled(1);
        return ip;
    }
    // An empty central or user name leaves that setter uncalled, so the node keeps its initial
    // value. Neither pointer may be null, since the first character is read.
    CPPPNode* Ppp(INTERFACE_TYPE type, int number, const char* central, const char* user)
    {
        auto* ppp = AddNode<CPPPNode>(AddInterface(type, number), LAYER_2_PPP);
        if (*central) {
            EXPECT_EQ(ppp->SetCentralName(central), S_OK);
        }
        if (*user) {
            EXPECT_EQ(ppp->SetUserName(user), S_OK);
        }
        return ppp;
    }
    // Returns nothing because ASSERT_EQ needs a void function. A failure leaves only this helper,
    // and the calling test runs on.
    void Neighbour(const char* address)
    {
        CRouterNeighborhood* hood = nullptr;
        m_root->GetRouterNeighborhood(&hood);
        ASSERT_EQ(hood->AddRouter("peer", address, "QX"), S_OK);
    }
    CSecurityServerService* Security()
    {
        m_root->AddSupportedService(SERVICE_SECURITY);
        CService* service = nullptr;
        EXPECT_EQ(m_root->AddService(SERVICE_SECURITY, &service), S_OK);
        // Gives null if the service is of another type, so the caller checks the result before
        // using it.
        return dynamic_cast<CSecurityServerService*>(service);
    }
};

TEST_F(ValidateTest, OverlapIsFoundBeforeDuplicates)
{
    Lan(0, "192.168.1.1", "255.255.255.0");
    Lan(1, "192.168.2.1", "255.255.255.0");
    EXPECT_EQ(m_root->ValidateIPNetworks(), S_OK);
    Lan(2, "192.168.2.129", "255.255.255.128");
    EXPECT_EQ(m_root->ValidateIPNetworks(), E_IP_NETWORKS_OVERLAP);
}

TEST_F(ValidateTest, SameAddressTwiceIsAnOverlap)
{
    Lan(0, "10.0.0.1", "255.0.0.0");
    Lan(1, "10.0.0.1", "255.0.0.0");
    // The address is a duplicate as well, but the overlap is the error that comes back, so the
    // networks are compared first.
    EXPECT_EQ(m_root->ValidateIPNetworks(), E_IP_NETWORKS_OVERLAP);
}

TEST_F(ValidateTest, DuplicateAddressesAcrossTheModel)
{
    Lan(0, "192.168.1.1", "255.255.255.0");
    auto* security = Security();
    ASSERT_NE(security, nullptr);
    security->SetPrimaryServerAddress("192.168.7.7");
    // One empty secondary server, and a neighbour written in another form: no duplicates.
    Neighbour("192.168.001.1");
    // Starts at -1 so that the expected 0 must have been written by the call.
    int count = -1;
    EXPECT_EQ(m_root->CheckForDupIPs(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_root->ValidateIPNetworks(), S_OK);
    EXPECT_EQ(m_root->IPExists(&count, "192.168.1.1"), S_OK);
    EXPECT_EQ(count, 1);

    Neighbour("192.168.1.1");
    std::vector<std::string> named;
    EXPECT_EQ(m_root->ValidateIPNetworks(named), E_IP_ADDRESS_DUPLICATE);
    EXPECT_EQ(named, std::vector<std::string>{"192.168.1.1"});
    EXPECT_EQ(m_root->IPExists(&count, "192.168.1.1"), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m_root->IPExists(nullptr, "1.1.1.1"), E_POINTER);
}

TEST_F(ValidateTest, DefaultGatewayIsAnAddressOfTheRouter)
{
    Lan(0, "192.168.1.1", "255.255.255.0");
    m_root->AddSupportedService(SERVICE_IPROUTING);
    CService* service = nullptr;
    ASSERT_EQ(m_root->AddService(SERVICE_IPROUTING, &service), S_OK);
    auto* routing = dynamic_cast<CIPRoutingService*>(service);
    ASSERT_NE(routing, nullptr);
    // Inside the LAN's network but not the router's own address, which is the normal case for a
    // gateway and no error.
    ASSERT_EQ(routing->SetDefaultGateway("192.168.1.254"), S_OK);
    EXPECT_EQ(m_root->ValidateIPNetworks(), S_OK);

    // Now the gateway equals the LAN interface's address, so the same text has two uses and counts
    // as a duplicate.
    ASSERT_EQ(routing->SetDefaultGateway("192.168.1.1"), S_OK);
    EXPECT_EQ(m_root->ValidateIPNetworks(), E_IP_ADDRESS_DUPLICATE);
    int count = 0;
    EXPECT_EQ(m_root->IPExists(&count, "192.168.1.1"), S_OK);
    EXPECT_EQ(count, 2);
}

TEST_F(ValidateTest, InvalidNodeAddressIsPassedOn)
{
    Lan(0, "300.1.1.1", "255.255.255.0");
    HRESULT hr = m_root->ValidateIPNetworks();
    // Either code will do: the test asks that the node's error reaches the caller, not which of
    // the two checks finds it.
    EXPECT_TRUE(hr == E_IP_ADDRESS_INVALID || hr == E_IP_ADDRESS_AND_MASK_INVALID) << std::hex << hr;
}

TEST_F(ValidateTest, CentralNamesComparedWithTheNeighbourOnly)
{
    // In the first row the two "A" nodes have "B" between them and pass; in the second they are
    // adjacent and fail. Empty names are not compared, as the last row shows. The rows use serial
    // lines, where differing user names are allowed.
    struct Case {
        std::vector<std::pair<const char*, const char*>> nodes;  // central, user
        HRESULT expected;
    } cases[] = {
        {{{"A", "u1"}, {"B", "u2"}, {"A", "u3"}}, S_OK},
        {{{"A", "u1"}, {"A", "u2"}}, E_PPP_CENTRAL_NAME_DUPLICATE},
        {{{"A", "A"}}, E_PPP_USER_NAME_IS_CENTRAL_NAME},
        {{{"Router", "u1"}}, E_PPP_CENTRAL_NAME_IS_ROUTER_NAME},
        {{{"", "u1"}, {"", "u1"}}, S_OK},
    };
    for (const Case& c : cases) {
        // The cases share one model, so it is emptied first. Index 0 is released until that fails,
        // which works because the remaining interfaces move down.
        while (SUCCEEDED(m_root->ReleaseInterface(0))) {
        }
        int n = 0;
        for (const auto& [central, user] : c.nodes)
            Ppp(INTERFACE_SERIAL, n++, central, user);
        EXPECT_EQ(m_root->ValidatePPPNames(), c.expected) << c.nodes.size();
    }
}

TEST_F(ValidateTest, TwoIsdnConnectionsNeedOneUserName)
{
    // The central names differ and neither equals a user name, so the differing user names are the
    // one thing left to report.
    Ppp(INTERFACE_BRI, 0, "hq", "site1");
    Ppp(INTERFACE_BRI, 1, "branch", "site2");
    EXPECT_EQ(m_root->ValidatePPPNames(), E_PPP_USER_NAMES_DIFFER);
    int count = 0;
    // A null name asks for no particular one and counts both connections; a given name counts its
    // own matches.
    EXPECT_EQ(m_root->PPPCentralNameExists(&count, nullptr), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m_root->PPPCentralNameExists(&count, "hq"), S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(ValidateTest, ValuesUsedElsewhere)
{
    auto* ppp = Ppp(INTERFACE_SERIAL, 0, "", "");
    // Stored with punctuation but found by its digits: "(555) 010-0" without the signs is 5550100.
    ASSERT_EQ(ppp->SetPhoneNumber1("(555) 010-0"), S_OK);
    int count = -1;
    EXPECT_EQ(m_root->PPPPhoneNumberExists(&count, "5550100"), S_OK);
    EXPECT_EQ(count, 1);
    auto* fr = AddNode<CFrameRelayNode>(AddInterface(INTERFACE_SERIAL, 1), LAYER_2_FRAME_RELAY);
    fr->SetDLCI(321);
    EXPECT_EQ(m_root->DLCIExists(&count, 321), S_OK);
    EXPECT_EQ(count, 1);
    // A value nobody uses is no error: the call succeeds and the count says 0.
    EXPECT_EQ(m_root->DLCIExists(&count, 322), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_root->InterfaceExists(&count, INTERFACE_SERIAL, 1), S_OK);
    EXPECT_EQ(count, 1);
    // A value that is not expected, so the 0 below shows that the count is reset even when the
    // arguments are refused.
    count = 7;
    EXPECT_EQ(m_root->InterfaceExists(&count, static_cast<INTERFACE_TYPE>(13), 0), E_INVALIDARG);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_root->InterfaceExists(&count, INTERFACE_SERIAL, -1), E_INVALIDARG);
}

TEST_F(ValidateTest, TextRules)
{
    // The phone rule is wider than the numeric one, as it lets brackets, spaces and dashes
    // through, but it still wants a digit: "--" fails both.
    struct Case {
        const char* text;
        HRESULT numeric, phone;
    } cases[] = {
        {"0123", S_OK, S_OK},   {"12a", E_FAIL, E_FAIL}, {"", E_FAIL, E_FAIL},
        {"(555) 01-2", E_FAIL, S_OK}, {"--", E_FAIL, E_FAIL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRouterData::IsNumeric(c.text), c.numeric) << c.text;
        EXPECT_EQ(CRouterData::ValidatePhoneNumber(c.text), c.phone) << c.text;
    }
    // An array and not a literal, because the number is stripped in place: "(555) 01-2" becomes
    // "555012".
    char number[] = "(555) 01-2";
    EXPECT_EQ(CRouterData::StripPhoneNumber(number), S_OK);
    EXPECT_STREQ(number, "555012");
    char empty[] = "";
    EXPECT_EQ(CRouterData::StripPhoneNumber(empty), S_OK);

    EXPECT_EQ(CRouterData::ValidateRouterName("R*1"), E_FAIL);
    // 64 characters is the longest user name accepted; the next line tries 65.
    EXPECT_EQ(CRouterData::ValidateUserName(std::string(64, 'a').c_str()), S_OK);
    EXPECT_EQ(CRouterData::ValidateUserName(std::string(65, 'a').c_str()), E_FAIL);
    EXPECT_EQ(CRouterData::ValidatePassword(std::string(26, 'a').c_str()), S_OK);
    EXPECT_EQ(CRouterData::ValidatePassword("ab\tc"), E_FAIL);
    EXPECT_EQ(CRouterData::ValidateRouterName("1router"), S_OK);
    // The temporary stream is closed at the end of this statement, so the setting is on disk
    // before the next call. "1router" passed just above and fails now, so the setting is looked up
    // on use and a leading digit is allowed without it.
    std::ofstream(Path("trellan.ini")) << "[TrellanAdmin]\nAllowLeadingNumeric=0\n";
    EXPECT_EQ(CRouterData::ValidateRouterName("1router"), E_FAIL);
    // The setting applies to passwords too. Leading spaces do not count as a leading digit, and
    // digits later in the text are fine.
    EXPECT_EQ(CRouterData::ValidatePassword("  a12"), S_OK);
    EXPECT_EQ(CRouterData::ValidatePassword("1abc"), E_FAIL);
}

}  // namespace
