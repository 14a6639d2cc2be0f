// The LAN addressing folder and the IP address page in the real host and frame, headless.
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXNode.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Stagenet/ConfigLANIfsS.h"
#include "Stagenet/IPAddressTopic.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kFolder = "SetupLayer3\\ConfigLANIfsS";

class LanAddressingTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        UsePlugin("Stagenet");
        UsePackage(page_test::Family::Wren);
    }
    CInterface* Add(INTERFACE_TYPE type, int number)
    {
        CInterface* iface = nullptr;
        EXPECT_EQ(RouterData().AddInterface(type, &iface), S_OK);
        iface->SetInterfaceNumber(number);
        return iface;
    }
    CLayer2Node* AddNode(CInterface* iface, LAYER_2_TYPE type)
    {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(iface->AddLayer2Node(type, &node), S_OK);
        return node;
    }
    static CLayer2Node* NodeOf(CInterface* iface)
    {
        CLayer2Node* node = nullptr;
        iface->GetLayer2Node(0, &node);
        return node;
    }
    static bool Has(CInterface* iface, LAYER_3_TYPE type)
    {
        CLayer3Node* leaf = nullptr;
        CLayer2Node* node = NodeOf(iface);
        return node && SUCCEEDED(node->GetLayer3Node(&leaf, type)) && leaf;
    }
    static CIPNode* IpOf(CInterface* iface)
    {
        CLayer3Node* leaf = nullptr;
        NodeOf(iface)->GetLayer3Node(&leaf, LAYER_3_IP);
        return dynamic_cast<CIPNode*>(leaf);
    }
    // The registered names of the folder's children, in order.
    std::vector<std::string> Children()
    {
        std::vector<std::string> names;
        ITLState* folder = State(kFolder);
        int count = 0;
        folder->get_ChildCount(&count);
        for (int i = 0; i < count; ++i) {
            ITLState* child = nullptr;
            folder->GetChildState(i, &child);
            BSTR name = nullptr;
            child->get_StateName(&name);
            names.push_back(platform::BstrToUtf8(name));
            SysFreeString(name);
        }
        return names;
    }
    CIPAddressTopic* IpPage() { return dynamic_cast<CIPAddressTopic*>(Page()); }
    // Types into the four octets of an address field, as a user pasting each octet.
    void TypeIP(int id, const std::string& address)
    {
        CWnd* field = Page()->GetDlgItem(id);
        ASSERT_NE(field, nullptr);
        std::string rest = address;
        for (int k = 0; k < 4; ++k) {
            const size_t dot = rest.find('.');
            const std::string octet = rest.substr(0, dot);
            rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
            field->GetDlgItem(CIPEditControl::kFirstOctetId + k)->SetWindowText(octet.c_str());
        }
        Settle();
    }
    std::string Stored(CIPNode* node, bool mask = false)
    {
        char text[32] = {};
        mask ? node->GetSubnetMask(text, sizeof text) : node->GetIPAddress(text, sizeof text);
        return text;
    }
    void Next() { User().Click(CWizardNavBar::kNext); }
    // The router's service of that type, added (as supported) when missing.
    CService* Service(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        if (SUCCEEDED(RouterData().GetService(&service, type, 0)) && service)
            return service;
        RouterData().AddSupportedService(type);
        EXPECT_EQ(RouterData().AddService(type, &service), S_OK);
        return service;
    }
    void Send(DWORD msg, LPARAM param) { State(kFolder)->ProcessMessage(0, msg, param, 0); }
};

TEST_F(LanAddressingTest, TheFolderPutsTheCostControlPageFirstThenOneAddressingStatePerEthernetInterface)
{
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(AddNode(bri, LAYER_2_PPP)->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    ASSERT_EQ(Start(kFolder), S_OK);
    EXPECT_EQ(Children(), (std::vector<std::string>{"SetupLayer3\\CostControl", "SetupLayer3\\Layer3S",
                                                    "SetupLayer3\\Layer3S"}));
    // The BRI connection's IP reaches every LAN interface; the cost control page of the Wren
    // router's BRI line is shown, then the first one's page.
    EXPECT_TRUE(Has(e0, LAYER_3_IP));
    EXPECT_TRUE(Has(e1, LAYER_3_IP));
    EXPECT_EQ(Current(), "SetupLayer3\\CostControl");
    Next();
    EXPECT_EQ(Current(), "SetupLayer3\\IPD");
}

TEST_F(LanAddressingTest, RebuildMessagesFollowTheRouterDataAndIpxNeverReachesTheDmz)
{
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    ASSERT_EQ(Start(kFolder), S_OK);
    EXPECT_EQ(Children().size(), 2u);
    EXPECT_FALSE(Has(e0, LAYER_3_IPX));

    // A WAN connection that carries IP and IPX; the second Ethernet interface is the DMZ.
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CLayer2Node* wan = AddNode(serial, LAYER_2_PPP);
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(wan->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    ASSERT_EQ(wan->AddLayer3Node(LAYER_3_IPX, &leaf), S_OK);
    CService* service = Service(SERVICE_INETSERVER);
    ASSERT_EQ(dynamic_cast<CInetServerService*>(service)->SetDMZ(&e1), S_OK);

    Send(MT_STATE_REBUILD, 1);  // a non-zero parameter rebuilds nothing
    EXPECT_FALSE(Has(e0, LAYER_3_IPX));
    Send(MT_STATE_REBUILD, 0);
    EXPECT_TRUE(Has(e0, LAYER_3_IPX));
    EXPECT_FALSE(Has(e1, LAYER_3_IPX));
    EXPECT_EQ(Children().size(), 2u);

    // The WAN connection drops IPX: the next connection message takes it off the LAN as well.
    CLayer3Node* ipx = nullptr;
    ASSERT_EQ(wan->GetLayer3Node(&ipx, LAYER_3_IPX), S_OK);
    ASSERT_EQ(wan->ReleaseLayer3Node(&ipx), S_OK);
    Send(MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
    EXPECT_FALSE(Has(e0, LAYER_3_IPX));
    EXPECT_EQ(Children().size(), 2u);
}

TEST_F(LanAddressingTest, TheIpPageRefusesBadAndTakenAddressesAndStoresAGoodOne)
{
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    CService* service = Service(SERVICE_IPROUTING);
    ASSERT_EQ(dynamic_cast<CIPRoutingService*>(service)->SetDefaultGateway("172.16.0.254"), S_OK);
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    ASSERT_NE(IpPage(), nullptr);
    ASSERT_EQ(IpOf(e1)->SetIPNetwork("192.168.5.1", "255.255.255.0"), S_OK);

    const struct {
        const char *address, *mask;
        int indicator;
        int help;
    } cases[] = {
        {"0.0.0.0", "255.255.255.0", CIPAddressTopic::kAddressIndicator, 9553},
        {"192.168.5.1", "255.255.255.0", CIPAddressTopic::kAddressIndicator, 9554},   // another interface's
        {"172.16.0.254", "255.255.0.0", CIPAddressTopic::kAddressIndicator, 9554},    // the default gateway
        {"10.0.0.1", "10.0.0.1", CIPAddressTopic::kMaskIndicator, 9555},
        {"192.168.1.0", "255.255.255.0", CIPAddressTopic::kAddressIndicator, 9553},   // the network itself
        {"192.168.1.255", "255.255.255.0", CIPAddressTopic::kAddressIndicator, 9553}, // its broadcast
        {"192.168.5.9", "255.255.255.0", CIPAddressTopic::kAddressIndicator, 9506},   // another interface's network
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        TypeIP(CIPAddressTopic::kAddress, c.address);
        TypeIP(CIPAddressTopic::kMask, c.mask);
        Next();
        EXPECT_EQ(Current(), "SetupLayer3\\IPD");
        EXPECT_EQ(IpPage()->ShownRtfID(), c.help);
        EXPECT_TRUE(IpPage()->GetDlgItem(c.indicator)->IsWindowVisible());
    }
    TypeIP(CIPAddressTopic::kAddress, "192.168.1.1");
    TypeIP(CIPAddressTopic::kMask, "255.255.255.0");
    Next();
    // The second interface's page follows, with that interface's address.
    EXPECT_EQ(IpPage()->GetAddress().Str(), "192.168.5.1");
    EXPECT_EQ(Stored(IpOf(e0)), "192.168.1.1");
    EXPECT_EQ(Stored(IpOf(e0), true), "255.255.255.0");
    int statics = 0;
    IpOf(e0)->GetStaticEnabled(&statics);
    EXPECT_EQ(statics, 1);
}

TEST_F(LanAddressingTest, TheDmzInterfacesPageIsPassedOverWithItsFixedNetwork)
{
    Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    CService* service = Service(SERVICE_INETSERVER);
    ASSERT_EQ(dynamic_cast<CInetServerService*>(service)->SetDMZ(&e1), S_OK);
    ASSERT_EQ(Start(kFolder), S_OK);
    TypeIP(CIPAddressTopic::kAddress, "192.168.1.1");
    TypeIP(CIPAddressTopic::kMask, "255.255.255.0");
    Next();
    EXPECT_EQ(Stored(IpOf(e1)), "192.168.88.1");
    EXPECT_EQ(Stored(IpOf(e1), true), "255.255.255.0");
}

}  // namespace
