// The LAN addressing folder and the IP address page in the real host and frame, headless.
#include "Devstore/CurrentConnection.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/GUISetting.h"
#include "Devstore/IPNode.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/NATService.h"
#include "Devstore/RouterNeighborhood.h"
#include "Localsys/HostPC.h"
#include "Localsys/NetworkLookup.h"
#include "Platform/Registry.h"
#include "Stagenet/IPD.h"
#include "Stagenet/IPXAddressTopic.h"
#include "Widgetry/FrameMessages.h"
#include "Stagenet/Layer3Interfaces.h"
#include "Testing/pages/HarnessRoot.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXNode.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Stagenet/ConfigLANIfsS.h"
#include "Stagenet/IPAddressTopic.h"
#include "Testing/pages/PageHarness.h"
#include "Trellan/PageView.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    // Types into a field of the shown page (the hidden pages of the frame hold the same ids).
    void TypeInto(int id, const std::string& text)
    {
        CWnd* field = Page()->GetDlgItem(id);
        ASSERT_NE(field, nullptr);
        field->SetFocus();
        field->SendMessage(EM_SETSEL, 0, -1);
        User().TypeText(text);
        Settle();
    }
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
    // The PC's network settings where the host object reads them: one adapter with a fixed
    // address (a gateway when given). The host object made next reads them.
    void FixedAddressPC(const std::string& ip, const std::string& mask, const std::string& gateway)
    {
        Set(std::string(localsys::kNetworkCardsKey) + "\\1", "ServiceName", REG_SZ, Sz("Lan1"));
        Set("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "Hostname", REG_SZ, Sz("office-pc"));
        DWORD two = 2;
        Set("SYSTEM\\Select", "Default", REG_DWORD, std::string(reinterpret_cast<const char*>(&two), 4));
        for (const char* key : {"SYSTEM\\CurrentControlSet\\Services\\Lan1\\Parameters\\Tcpip",
                                "SYSTEM\\ControlSet002\\Services\\Lan1\\Parameters\\Tcpip"}) {
            DWORD zero = 0;
            Set(key, "EnableDHCP", REG_DWORD, std::string(reinterpret_cast<const char*>(&zero), 4));
            Set(key, "IPAddress", REG_MULTI_SZ, Sz(ip) + '\0');
            Set(key, "SubnetMask", REG_MULTI_SZ, Sz(mask) + '\0');
            Set(key, "DefaultGateway", REG_MULTI_SZ, Sz(gateway) + '\0');
        }
    }
    static std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }
    static void Set(const std::string& key, const char* name, DWORD type, const std::string& bytes)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    CKVTSettings& Kvt()
    {
        CKVTSettings* kvt = nullptr;
        EXPECT_EQ(RouterData().GetKVTSettings(&kvt), S_OK);
        return *kvt;
    }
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
    EXPECT_EQ(IpPage()->BackPanel(), 2410u);  // the package's picture of the LAN ports

    // Leaving the address field with the mask empty fills in the address's class mask.
    TypeIP(CIPAddressTopic::kMask, "");
    TypeIP(CIPAddressTopic::kAddress, "172.20.1.1");
    Page()->GetDlgItem(CIPAddressTopic::kAddress)->GetDlgItem(CIPEditControl::kFirstOctetId)->SetFocus();
    Page()->GetDlgItem(CIPAddressTopic::kDhcp)->SetFocus();
    Settle();
    EXPECT_EQ(IpPage()->GetMask().Str(), "255.255.0.0");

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
    // The overlap names the other network.
    EXPECT_NE(HelpText().find("The other network: 192.168.5.0 255.255.255.0 on Ethernet 1."), std::string::npos)
        << HelpText();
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

// The LAN address typed through real clicks and keys over a short first octet: twelve digits
// without dots end as that address wherever the caret started, and a run refused on the way leaves
// the address as it was; Next stores what the field shows.
TEST_F(LanAddressingTest, AnAddressTypedAfterAClickIsStoredAsTypedOrLeftAsItWas)
{
    const char* fills[] = {"1.1.1.1", "10.1.1.1"};
    const char* ways[] = {"left", "right", "Home"};
    const struct {
        const char* typed;
        const char* stored;  // null: refused, the fill stored
    } runs[] = {{"192168005001", "192.168.5.1"}, {"1.2.3.456", nullptr}};
    for (const char* fill : fills) {
        for (const char* w : ways) {
            for (const auto& run : runs) {
                const std::string way = w;
                SCOPED_TRACE(std::string(fill) + ", " + way + ", " + run.typed);
                CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
                ASSERT_EQ(Start(kFolder), S_OK);
                ASSERT_EQ(Current(), "SetupLayer3\\IPD");
                TypeIP(CIPAddressTopic::kAddress, fill);
                TypeIP(CIPAddressTopic::kMask, "255.255.255.0");
                auto* field = static_cast<CIPEditControl*>(Page()->GetDlgItem(CIPAddressTopic::kAddress));
                CIPOctetEdit& first = field->Octet(0);
                if (way == "Home") {
                    User().Click(&field->Octet(2));
                    User().PressKey(VK_HOME);
                } else {
                    User().Click(&first, first.PosFromChar(way == "left" ? 0u : static_cast<UINT>(first.GetWindowTextLength())));
                }
                User().TypeText(run.typed);
                Settle();
                if (!run.stored) {
                    EXPECT_EQ(field->GetIP().Str(), fill);
                    EXPECT_EQ(IpPage()->ShownRtfID(), static_cast<int>(CWizardTopic::kOctetRangeHelpId)) << HelpText();
                }
                Next();
                Settle();
                EXPECT_EQ(Current(), kHarnessEndName) << HelpText();
                EXPECT_EQ(Stored(IpOf(e0)), run.stored ? run.stored : fill);
                TearDown();
                SetUp();
            }
        }
    }
}

// A key with no room in the last box (after a click at its end, or Backspace from its start on to
// the end of the third): one or two digits are no address from the first box, refused in words
// with the address as it was, which Next stores; a whole address typed there ends as typed.
TEST_F(LanAddressingTest, ADigitWithNoRoomInALaterBoxIsRefusedAndNextStoresTheAddressKept)
{
    const struct {
        const char* fill;
        bool atStart;
        const char* typed;  // '\b': Backspace
        const char* stored;
        UINT words;  // 0: taken
    } runs[] = {
        {"192.168.1.25", false, "7", "192.168.1.25", CWizardTopic::kOctetRangeHelpId},
        {"192.168.100.25", true, "\b9", "192.168.100.25", kNotAnAddressHelpId},
        {"192.168.1.25", false, "10.1.1.7", "10.1.1.7", 0},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.fill) + ", " + run.typed);
        CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        TypeIP(CIPAddressTopic::kAddress, run.fill);
        TypeIP(CIPAddressTopic::kMask, "255.255.255.0");
        auto* field = static_cast<CIPEditControl*>(Page()->GetDlgItem(CIPAddressTopic::kAddress));
        CIPOctetEdit& last = field->Octet(3);
        User().Click(&last, last.PosFromChar(run.atStart ? 0u : static_cast<UINT>(last.GetWindowTextLength())));
        for (const char* k = run.typed; *k; ++k) {
            if (*k == '\b')
                User().PressKey(VK_BACK);
            else
                User().TypeText(std::string(1, *k));
        }
        Settle();
        EXPECT_EQ(field->GetIP().Str(), run.stored);
        if (run.words) {
            EXPECT_EQ(IpPage()->ShownRtfID(), static_cast<int>(run.words)) << HelpText();
        }
        Next();
        Settle();
        EXPECT_EQ(Current(), kHarnessEndName) << HelpText();
        EXPECT_EQ(Stored(IpOf(e0)), run.stored);
        TearDown();
        SetUp();
    }
}

// The address set at the console (its octets emptied, then typed there as a person would), then a
// key typed at the keyboard where the console left the caret: a refusal leaves the address the
// console set, never the emptied field.
TEST_F(LanAddressingTest, AKeyRefusedAfterAConsoleSetLeavesTheAddressTheConsoleSet)
{
    Add(INTERFACE_ETHERNET, 0);
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    auto* field = static_cast<CIPEditControl*>(Page()->GetDlgItem(CIPAddressTopic::kAddress));
    const struct {
        const char* typed;
        UINT words;
    } runs[] = {{"x", kNotAnAddressHelpId}, {"1.2.3.456", CWizardTopic::kOctetRangeHelpId}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.typed);
        ASSERT_EQ(page_view::SetText(CIPAddressTopic::kAddress, "10.1.1.1"), "");
        Settle();
        User().TypeText(run.typed);
        Settle();
        EXPECT_EQ(field->GetIP().Str(), "10.1.1.1");
        EXPECT_EQ(IpPage()->ShownRtfID(), static_cast<int>(run.words)) << HelpText();
    }
}

// An emptied address is not valid, whatever other connections are still without an address.
TEST_F(LanAddressingTest, AnEmptiedAddressIsNotValidRatherThanInUse)
{
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    Add(INTERFACE_ETHERNET, 1);  // its address not given yet
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    TypeIP(CIPAddressTopic::kAddress, "192.168.1.1");
    TypeIP(CIPAddressTopic::kMask, "255.255.255.0");
    Next();
    ASSERT_EQ(Stored(IpOf(e0)), "192.168.1.1");
    User().Click(CWizardNavBar::kBack);
    ASSERT_EQ(IpPage()->GetAddress().Str(), "192.168.1.1");
    TypeIP(CIPAddressTopic::kAddress, "");
    Next();
    EXPECT_EQ(Current(), "SetupLayer3\\IPD");
    EXPECT_EQ(IpPage()->ShownRtfID(), 9553);
    EXPECT_TRUE(IpPage()->GetDlgItem(CIPAddressTopic::kAddressIndicator)->IsWindowVisible());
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

// The page checks the whole router's networks. A conflict of other parts of the setup (the
// translation pool or a server against the DMZ's network, two other parts with one address) is
// named and keeps the address typed; this address used elsewhere too marks its field.
TEST_F(LanAddressingTest, ARefusalOfTheWholeRouterNamesTheRealConflict)
{
    const struct {
        const char* name;
        const char *poolStart, *poolEnd, *server, *gateway, *neighbour;
        bool typed;  // the LAN address typed, else the page's own
        int help;
        const char* detail;
        bool kept;  // the node keeps the address
    } cases[] = {
        {"the pool in the DMZ's network", "192.168.88.10", "192.168.88.20", "192.168.88.2", "", "", true, 9559,
         "The range: 192.168.88.10 - 192.168.88.20; the servers' network: 192.168.88.0 255.255.255.0.", true},
        {"a server outside the DMZ's network", "200.1.1.12", "200.1.1.20", "192.168.7.20", "", "", true, 9549,
         "The server's address: 192.168.7.20; the servers' network: 192.168.88.0 255.255.255.0.", true},
        {"the gateway at a neighbour's address", "200.1.1.12", "200.1.1.20", "192.168.88.2", "172.16.0.254",
         "172.16.0.254", true, 9548, "The address used twice: 172.16.0.254.", true},
        {"the gateway at this address", "200.1.1.12", "200.1.1.20", "192.168.88.2", "192.168.1.1", "", false, 9554,
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
        CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
        auto* servers = dynamic_cast<CInetServerService*>(Service(SERVICE_INETSERVER));
        ASSERT_EQ(servers->SetDMZ(&e1), S_OK);
        ASSERT_EQ(servers->AddServer(SERVER_PROTOCOL_HTTP, "200.1.1.11", 80, c.server, 80, &e1), S_OK);
        auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
        ASSERT_NE(nat, nullptr);
        ASSERT_EQ(nat->SetPoolStart(c.poolStart), S_OK);
        ASSERT_EQ(nat->SetPoolEnd(c.poolEnd), S_OK);
        if (*c.gateway) {
            ASSERT_EQ(dynamic_cast<CIPRoutingService*>(Service(SERVICE_IPROUTING))->SetDefaultGateway(c.gateway),
                      S_OK);
        }
        if (*c.neighbour) {
            CRouterNeighborhood* hood = nullptr;
            ASSERT_EQ(RouterData().GetRouterNeighborhood(&hood), S_OK);
            ASSERT_EQ(hood->AddRouter("peer", c.neighbour, "QX"), S_OK);
        }
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        // the DMZ's network as its page leaves it, the LAN page shown again
        ASSERT_EQ(IpOf(e1)->SetIPNetwork("192.168.88.1", "255.255.255.0"), S_OK);
        if (c.typed) {
            ASSERT_EQ(page_view::SetText(CIPAddressTopic::kAddress, "192.168.1.1"), "");
            ASSERT_EQ(page_view::SetText(CIPAddressTopic::kMask, "255.255.255.0"), "");
        } else {
            ASSERT_EQ(IpOf(e0)->SetIPNetwork("192.168.1.1", "255.255.255.0"), S_OK);
            User().Click(CWizardNavBar::kNext);
            User().Click(CWizardNavBar::kBack);
            ASSERT_EQ(IpPage()->GetAddress().Str(), "192.168.1.1");
        }
        Next();
        EXPECT_EQ(Current(), "SetupLayer3\\IPD");
        EXPECT_EQ(IpPage()->ShownRtfID(), c.help);
        EXPECT_NE(HelpText().find(c.detail), std::string::npos) << HelpText();
        EXPECT_EQ(IpPage()->GetDlgItem(CIPAddressTopic::kAddressIndicator)->IsWindowVisible() != FALSE, !c.kept);
        EXPECT_EQ(Stored(IpOf(e0)), c.kept ? "192.168.1.1" : "");
        TearDown();
        SetUp();
    }
}

// Once the pool leaves the DMZ's network, the page lets the wizard go with the address typed.
TEST_F(LanAddressingTest, TheLanPageGoesOnOnceThePoolLeavesTheDmzNetwork)
{
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    auto* servers = dynamic_cast<CInetServerService*>(Service(SERVICE_INETSERVER));
    ASSERT_EQ(servers->SetDMZ(&e1), S_OK);
    ASSERT_EQ(servers->AddServer(SERVER_PROTOCOL_HTTP, "200.1.1.11", 80, "192.168.88.2", 80, &e1), S_OK);
    auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
    ASSERT_EQ(nat->SetPoolStart("192.168.88.10"), S_OK);
    ASSERT_EQ(nat->SetPoolEnd("192.168.88.20"), S_OK);
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(IpOf(e1)->SetIPNetwork("192.168.88.1", "255.255.255.0"), S_OK);
    ASSERT_EQ(page_view::SetText(CIPAddressTopic::kAddress, "192.168.1.1"), "");
    ASSERT_EQ(page_view::SetText(CIPAddressTopic::kMask, "255.255.255.0"), "");
    Next();
    ASSERT_EQ(IpPage()->ShownRtfID(), 9559);
    ASSERT_EQ(nat->SetPoolStart("200.1.1.12"), S_OK);
    ASSERT_EQ(nat->SetPoolEnd("200.1.1.20"), S_OK);
    Next();
    EXPECT_NE(Current(), "SetupLayer3\\IPD");
    EXPECT_EQ(Stored(IpOf(e0)), "192.168.1.1");
}

// After the setup was derived (an apply, or a router set up before), the published servers' static
// translations are in the model beside the servers: the page still takes its own unchanged address.
TEST_F(LanAddressingTest, AnUnchangedAddressPassesOnceTheServersTranslationsWereDerived)
{
    const struct {
        const char* name;
        SERVER_PROTOCOL_TYPE kind;
        bool dmz;  // the servers on a second Ethernet
        const char* inside;
    } cases[] = {
        {"a web server on the LAN", SERVER_PROTOCOL_HTTP, false, "10.30.0.20"},
        {"web and mail on the servers' Ethernet", SERVER_PROTOCOL_WEB_AND_MAIL, true, "192.168.88.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
        CInterface* e1 = c.dmz ? Add(INTERFACE_ETHERNET, 1) : nullptr;
        CLayer2Node* isp = AddNode(Add(INTERFACE_SERIAL, 0), LAYER_2_PPP);
        isp->SetDestinationType(DEST_ISP);
        CLayer3Node* leaf = nullptr;
        ASSERT_EQ(isp->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
        ASSERT_EQ(dynamic_cast<CIPNode*>(leaf)->SetIPNetwork("200.1.1.2", "255.255.255.0"), S_OK);
        auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
        ASSERT_NE(nat, nullptr);
        ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
        ASSERT_EQ(nat->SetPoolStart("200.2.2.16"), S_OK);
        ASSERT_EQ(nat->SetPoolEnd("200.2.2.30"), S_OK);
        ASSERT_EQ(nat->SetSubnetMask("255.255.255.240"), S_OK);
        auto* servers = dynamic_cast<CInetServerService*>(Service(SERVICE_INETSERVER));
        ASSERT_NE(servers, nullptr);
        CInterface* home = c.dmz ? e1 : e0;
        if (c.dmz) {
            ASSERT_EQ(servers->SetDMZ(&e1), S_OK);
        }
        ASSERT_EQ(servers->AddServer(c.kind, "200.2.2.20", 80, c.inside, 80, &home), S_OK);
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        ASSERT_EQ(page_view::SetText(CIPAddressTopic::kAddress, "10.30.0.1"), "");
        ASSERT_EQ(page_view::SetText(CIPAddressTopic::kMask, "255.255.255.0"), "");
        Next();
        ASSERT_EQ(Stored(IpOf(e0)), "10.30.0.1");
        if (c.dmz) {
            ASSERT_EQ(Stored(IpOf(e1)), "192.168.88.1");
        }
        // the apply's derivation: the servers' translations join the model
        EXPECT_EQ(RouterData().GenerateEverything(), S_OK);
        int translations = 0;
        nat->GetNumberOfStaticTranslations(&translations);
        ASSERT_GE(translations, 1);

        // back on the page, its address untouched
        User().Click(CWizardNavBar::kBack);
        if (c.dmz)
            User().Click(CWizardNavBar::kBack);
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        ASSERT_EQ(IpPage()->GetAddress().Str(), "10.30.0.1");
        Next();
        EXPECT_NE(IpPage()->ShownRtfID(), 9553) << HelpText();
        EXPECT_EQ(Stored(IpOf(e0)), "10.30.0.1");
        EXPECT_NE(Current(), "SetupLayer3\\IPD") << HelpText();
        TearDown();
        SetUp();
    }
}

TEST_F(LanAddressingTest, TheLanAddressIsSuggestedFromThePcsNetworkAndThePcsOwnAddressIsRefused)
{
    const struct {
        const char* gateway;
        const char *address, *mask;
        int lanIpAsGateway;
    } cases[] = {
        {"192.168.3.254", "192.168.3.254", "255.255.255.0", 0},  // the PC's gateway, with its class mask
        {"", "172.16.3.1", "255.255.252.0", 1},                  // no gateway: the PC's network's .1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh test whose package is chosen after the PC's settings are in place.
        TearDown();
        PageTest::SetUp();
        UsePlugin("Stagenet");
        FixedAddressPC(*c.gateway ? "192.168.3.10" : "172.16.3.10", *c.gateway ? "255.255.255.0" : "255.255.252.0",
                       c.gateway);
        UsePackage(page_test::Family::Wren);
        CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
        Kvt().SetPCGatewayAsRouterLANIP(1);
        Kvt().SetAutomaticStackChangeByTrellan(0);
        CCurrentConnection* session = nullptr;
        ASSERT_EQ(RouterData().GetCurrentConnection(&session), S_OK);
        ASSERT_EQ(session->SetCurrentConnectionType(CONNECTION_C_TELNET), S_OK);  // set up over telnet
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        EXPECT_EQ(Stored(IpOf(e0)), c.address);
        EXPECT_EQ(Stored(IpOf(e0), true), c.mask);
        EXPECT_EQ(IpPage()->GetAddress().Str(), c.address);
        int flag = -1;
        Kvt().GetRouterLANIPAsPCGateway(&flag);
        EXPECT_EQ(flag, c.lanIpAsGateway);

        // Over telnet the PC's own address is refused.
        TypeIP(CIPAddressTopic::kAddress, *c.gateway ? "192.168.3.10" : "172.16.3.10");
        Next();
        EXPECT_EQ(IpPage()->ShownRtfID(), 9558);
        EXPECT_EQ(Current(), "SetupLayer3\\IPD");
    }
}

TEST_F(LanAddressingTest, TheLanIpxPageMapsFrameTypesAndRefusesANumberInUse)
{
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CLayer2Node* wan = AddNode(Add(INTERFACE_SERIAL, 0), LAYER_2_PPP);
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(wan->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    ASSERT_EQ(wan->AddLayer3Node(LAYER_3_IPX, &leaf), S_OK);
    ASSERT_EQ(dynamic_cast<CIPXNode*>(leaf)->SetNetworkNumber("BEEF"), S_OK);
    ASSERT_EQ(Start(kFolder), S_OK);
    CLayer3Node* lanLeaf = nullptr;
    ASSERT_EQ(NodeOf(e0)->GetLayer3Node(&lanLeaf, LAYER_3_IPX), S_OK);
    auto* ipx = dynamic_cast<CIPXNode*>(lanLeaf);
    ASSERT_EQ(ipx->SetFramingType(IPX_FRAMING_NOVELL_ETHER), S_OK);
    TypeIP(CIPAddressTopic::kAddress, "192.168.1.1");
    TypeIP(CIPAddressTopic::kMask, "255.255.255.0");
    Next();
    ASSERT_EQ(Current(), "SetupLayer3\\IPXD");
    auto* page = dynamic_cast<CIPXAddressTopic*>(Page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->GetDlgItem(CIPXAddressTopic::kFrameType)->IsWindowEnabled());
    EXPECT_EQ(page->GetFrameType(), IPX_FRAMING_NOVELL_ETHER);  // "802.3"

    TypeInto(CIPXAddressTopic::kNumber, "beef");  // the WAN's number
    page->GetDlgItem(CIPXAddressTopic::kFrameType)->SendMessage(CB_SETCURSEL, 3, 0);  // "SNAP"
    Next();
    EXPECT_EQ(page->ShownRtfID(), 9564);
    IPX_FRAMING_TYPE type = IPX_FRAMING_UNKNOWN;
    ipx->GetFramingType(&type);
    EXPECT_EQ(type, IPX_FRAMING_SNAP);  // the frame type is taken even when the number is refused

    // A key that is no hexadecimal digit is told in the pane, and the next key taken clears it.
    TypeInto(CIPXAddressTopic::kNumber, "1A2B.");
    EXPECT_EQ(page->ShownRtfID(), static_cast<int>(kNotAnIpxNumberHelpId));
    User().TypeText("\b");
    EXPECT_NE(page->ShownRtfID(), static_cast<int>(kNotAnIpxNumberHelpId));
    TypeInto(CIPXAddressTopic::kNumber, "1A2B");
    Next();
    char number[16] = {};
    ipx->GetNetworkNumber(number, sizeof number);
    EXPECT_STREQ(number, "1A2B");

    // A "skip" mark counts only while the stored number is valid IPX.
    ITLState* state = State("SetupLayer3\\IPXD");
    ASSERT_EQ(RouterData().SetStateSkipped("IPXLANIPAddressAndFrameTypeForEthernet0", 1), S_OK);
    int skippable = -1;
    ASSERT_EQ(state->get_Skippable(&skippable), S_OK);
    EXPECT_EQ(skippable, 1);
    ASSERT_EQ(ipx->SetNetworkNumber("FFFFFFFF"), S_OK);
    ASSERT_EQ(state->get_Skippable(&skippable), S_OK);
    EXPECT_EQ(skippable, 0);
}

// The connection's tests skipped, or run (the apply's test found no address): either way the page
// that claimed shows.
class UndiscoveredAddressTest : public LanAddressingTest, public ::testing::WithParamInterface<int> {};

TEST_P(UndiscoveredAddressTest, IsClaimedByItsConnectionsPageWhichThenOffersDiscovery)
{
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CLayer2Node* isp = AddNode(bri, LAYER_2_PPP);
    isp->SetDestinationType(DEST_ISP);
    isp->SetSkipTest(GetParam());
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(isp->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    auto* ip = dynamic_cast<CIPNode*>(leaf);
    ASSERT_EQ(ip->SetIPNetwork("200.1.1.2", "255.255.255.252"), S_OK);
    CLayer2Node* other = AddNode(bri, LAYER_2_PPP);

    ASSERT_EQ(Start("SetupLayer3\\Layer3S"), S_OK);
    ITLStateContext* context = nullptr;
    ASSERT_EQ(State("SetupLayer3\\Layer3S")->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context)),
              S_OK);
    ASSERT_EQ(context->SetContext(kLayer3Wan, 0, 0), S_OK);
    context->Release();
    ITLState* page = State("SetupLayer3\\IPD");
    ASSERT_NE(page, nullptr);

    // Sent back by a test state of another connection: not claimed.
    ITLState* root = State(kHarnessRootName);
    ASSERT_EQ(root->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(other)), S_OK);
    ITLState* sender = root;
    EXPECT_EQ(page->ProcessMessage(0, MT_TEST_IPCP_ADDRESS_NOT_DISCOVERED, reinterpret_cast<LPARAM>(&sender), 0), 1);
    EXPECT_EQ(sender, root);
    ASSERT_EQ(root->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(isp)), S_OK);
    EXPECT_EQ(page->ProcessMessage(0, MT_TEST_IPCP_ADDRESS_NOT_DISCOVERED, reinterpret_cast<LPARAM>(&sender), 0), 0);
    EXPECT_EQ(sender, page);
    int negotiated = 0;
    ip->GetIPNegotiatedEnabled(&negotiated);
    EXPECT_EQ(negotiated, 1);

    // Its page now offers discovery, marked, with the discovery's help.
    User().Click(CWizardNavBar::kBack);  // from the addressing state into its page
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    EXPECT_TRUE(IpPage()->GetDlgItem(CIPAddressTopic::kAutoDiscover)->IsWindowVisible());
    EXPECT_TRUE(IpPage()->GetAutoDiscover());
    EXPECT_TRUE(IpPage()->GetDlgItem(CIPAddressTopic::kAutoIndicator)->IsWindowVisible());
    EXPECT_EQ(IpPage()->ShownRtfID(), 9508);
    EXPECT_FALSE(IpPage()->GetDlgItem(CIPAddressTopic::kAddress)->IsWindowEnabled());

    // Leaving with discovery set: negotiated, no fixed address, no checks.
    Next();
    EXPECT_EQ(Stored(ip), "0.0.0.0");
    int statics = 1;
    ip->GetStaticEnabled(&statics);
    EXPECT_EQ(statics, 0);
}

INSTANTIATE_TEST_SUITE_P(Tests, UndiscoveredAddressTest, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Skipped" : "Run"; });

TEST_F(LanAddressingTest, WithAProvidersServiceSelectionTheKeptChoiceDecidesWhetherDiscoveryIsOffered)
{
    // A fresh test whose host object finds the service provider's files of the PC's country.
    TearDown();
    PageTest::SetUp();
    UsePlugin("Stagenet");
    hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
    std::filesystem::create_directories(Cwd("ServiceProvider/Germany"));
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/isp.cfg"), "[Router]\r\n");
    UsePackage(page_test::Family::Wren);
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    int selection = 0;
    host->IsServiceSelectionEnabled(&selection);
    ASSERT_EQ(selection, 1);

    CLayer2Node* isp = AddNode(Add(INTERFACE_BRI, 0), LAYER_2_PPP);
    isp->SetDestinationType(DEST_ISP);
    isp->SetSkipTest(1);
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(isp->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    ASSERT_EQ(dynamic_cast<CIPNode*>(leaf)->SetIPNetwork("200.1.1.2", "255.255.255.252"), S_OK);
    for (const int negotiated : {0, 1}) {
        SCOPED_TRACE(negotiated);
        Kvt().SetWANIPAddressNegotiatedISP(negotiated);
        if (negotiated == 0) {
            ASSERT_EQ(Start("SetupLayer3\\Layer3S"), S_OK);
            ITLStateContext* context = nullptr;
            ASSERT_EQ(State("SetupLayer3\\Layer3S")
                          ->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context)),
                      S_OK);
            ASSERT_EQ(context->SetContext(kLayer3Wan, 0, 0), S_OK);
            context->Release();
        }
        User().Click(CWizardNavBar::kBack);
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        EXPECT_EQ(IpPage()->GetDlgItem(CIPAddressTopic::kAutoDiscover)->IsWindowVisible() != FALSE, negotiated == 1);
        User().Click(CWizardNavBar::kBack);
    }
}

TEST_F(LanAddressingTest, ARouterServingAddressesMovesItsOnlyLanIntoTheDhcpPoolsNetwork)
{
    const struct {
        const char *pool, *mask, *address, *storedMask;
    } cases[] = {
        {"10.10.0.0", "255.255.0.0", "10.10.0.1", "255.255.0.0"},
        {"255.255.255.255", "255.255.255.255", "192.168.1.1", "255.255.255.0"},  // no address after it: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
        CLayer2Node* lan = AddNode(e0, LAYER_2_ETHERNET);
        CLayer3Node* leaf = nullptr;
        ASSERT_EQ(lan->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
        ASSERT_EQ(dynamic_cast<CIPNode*>(leaf)->SetIPNetwork("192.168.1.1", "255.255.255.0"), S_OK);
        ASSERT_EQ(dynamic_cast<CIPNode*>(leaf)->SetDHCPServerEnabled(1), S_OK);
        auto* server = dynamic_cast<CDHCPServerService*>(Service(SERVICE_DHCPSERVER));
        ASSERT_NE(server, nullptr);
        CDHCPPool* pool = nullptr;
        ASSERT_EQ(server->AddDHCPPool(&pool), S_OK);
        pool->SetPoolNetworkAddress(c.pool);
        pool->SetPoolSubnetMask(c.mask);
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        EXPECT_EQ(Stored(IpOf(e0)), c.address);
        EXPECT_EQ(Stored(IpOf(e0), true), c.storedMask);
        // The DHCP check shows the node's server.
        EXPECT_TRUE(IpPage()->GetDlgItem(CIPAddressTopic::kDhcp)->IsWindowVisible());
        EXPECT_TRUE(IpPage()->GetDhcp());
        TearDown();
        SetUp();
    }
}

// The DHCP pool the setup derived follows the LAN's address: an address typed after the pool was
// derived stays when the page is entered again, from either side.
TEST_F(LanAddressingTest, AnAddressTypedAfterTheDerivationIsNotMovedBackIntoTheDerivedPool)
{
    // an ISDN line: the cost control page comes before the address page
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(AddNode(Add(INTERFACE_BRI, 0), LAYER_2_PPP)->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    Service(SERVICE_DHCPSERVER);
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(Current(), "SetupLayer3\\CostControl");
    Next();
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    ASSERT_EQ(page_view::SetText(CIPAddressTopic::kAddress, "10.30.0.1"), "");
    ASSERT_EQ(page_view::SetText(CIPAddressTopic::kMask, "255.255.255.0"), "");
    User().Click(CIPAddressTopic::kDhcp);
    ASSERT_TRUE(IpPage()->GetDhcp());
    Next();
    ASSERT_EQ(Stored(IpOf(e0)), "10.30.0.1");
    // the apply's derivation: the router serves the LAN's network
    EXPECT_EQ(RouterData().GenerateEverything(), S_OK);

    User().Click(CWizardNavBar::kBack);
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    ASSERT_EQ(page_view::SetText(CIPAddressTopic::kAddress, "10.40.0.1"), "");
    Next();
    ASSERT_EQ(Stored(IpOf(e0)), "10.40.0.1");
    // back past the page and forward into it again
    User().Click(CWizardNavBar::kBack);
    User().Click(CWizardNavBar::kBack);
    ASSERT_EQ(Current(), "SetupLayer3\\CostControl");
    Next();
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    EXPECT_EQ(IpPage()->GetAddress().Str(), "10.40.0.1");
    EXPECT_EQ(Stored(IpOf(e0)), "10.40.0.1");
}

TEST_F(LanAddressingTest, TheInterfaceTheRouterWasFoundThroughKeepsTheDiscoveredAddressWithANote)
{
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    CCurrentConnection* session = nullptr;
    ASSERT_EQ(RouterData().GetCurrentConnection(&session), S_OK);
    ASSERT_EQ(session->SetConnectedInterface(e0), S_OK);
    ASSERT_EQ(session->SetDiscovered(1), S_OK);
    ASSERT_EQ(session->SetCurrentIPAddress("10.1.2.3"), S_OK);
    CGUISetting* setting = nullptr;
    ASSERT_EQ(RouterData().AddGUISetting("RouterConnectionType", &setting), S_OK);
    ASSERT_EQ(setting->SetValue("0"), S_OK);
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    // The PC's mask is unknown here: the address's class mask.
    EXPECT_EQ(Stored(IpOf(e0)), "10.1.2.3");
    EXPECT_EQ(Stored(IpOf(e0), true), "255.0.0.0");
    int server = 0;
    IpOf(e0)->GetDHCPServerEnabled(&server);
    EXPECT_EQ(server, 1);
    CString note;
    IpPage()->GetDlgItem(CIPAddressTopic::kNote)->GetWindowText(note);
    EXPECT_EQ(note.Str(), "Auto-detected.  Change only if necessary.");
    EXPECT_EQ(Stored(IpOf(e1)), "");  // the other interface keeps its own
}

}  // namespace
