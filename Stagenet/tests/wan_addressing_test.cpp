// The WAN-side pages (NAT pool, protocols, multi-router network, IPX) in the real host and frame,
// headless. The harness's root stands in for the WAN folder that publishes the connection.
#include "Devstore/GUISetting.h"
#include "Devstore/IPXNode.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Widgetry/IPEditControl.h"
#include "Widgetry/FrameMessages.h"
#include "Stagenet/IPXAddressTopic.h"
#include "Stagenet/Layer3Interfaces.h"
#include "Stagenet/NATPoolTopic.h"
#include "Stagenet/RCNNodeNumberTopic.h"
#include "Stagenet/RCNTypeTopic.h"
#include "Stagenet/WanServicesTopic.h"
#include "Testing/pages/HarnessRoot.h"
#include "Testing/pages/PageHarness.h"
#include "Trellan/PageView.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/ITLTaskList.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Drives the WAN-side wizard pages through the headless harness and checks what they leave in the
// router model. A test first builds interfaces, connections and services in RouterData(), then
// opens a page with one connection published on the harness root, clicks and types as a user
// would, and reads the stored values back from the same model objects. The page and the test share
// nothing but that model and the published pointer, so the model has to be built before the page
// is opened. Tests that run several cases call TearDown and SetUp between them to get a fresh
// router and wizard.
class WanAddressingTest : public page_test::PageTest {
protected:
    // Runs more than once in some tests, which call TearDown and SetUp by hand between cases.
    // Whatever a fresh case needs belongs here and not in a constructor, which gtest runs once per
    // test.
    void SetUp() override
    {
        PageTest::SetUp();
        UsePlugin("Stagenet");
        UsePackage(page_test::Family::Wren);
    }
    CInterface* Add(INTERFACE_TYPE type, int number)
    {
        CInterface* iface = nullptr;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // compile only in functions that return void. The other helpers that return something
        // follow the same rule.
        EXPECT_EQ(RouterData().AddInterface(type, &iface), S_OK);
        iface->SetInterfaceNumber(number);
        return iface;
    }
    // Each call adds one more connection, so calling it twice with the same interface gives two
    // connections on one serial line, as the frame relay tests do.
    CLayer2Node* Connection(CInterface* iface, DEST_TYPE destination, LAYER_2_TYPE type = LAYER_2_PPP)
    {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(iface->AddLayer2Node(type, &node), S_OK);
        node->SetDestinationType(destination);
        return node;
    }
    static bool Has(CLayer2Node* node, LAYER_3_TYPE type)
    {
        CLayer3Node* leaf = nullptr;
        // A protocol counts as present on the connection only when the lookup succeeds and also
        // yields a node.
        return SUCCEEDED(node->GetLayer3Node(&leaf, type)) && leaf;
    }
    // Gets or creates: a service already in the router is returned as it is, so a test may ask for
    // the same type again without adding a second one. Otherwise the type is first registered as
    // supported and then added.
    CService* Service(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        if (SUCCEEDED(RouterData().GetService(&service, type, 0)) && service)
            return service;
        RouterData().AddSupportedService(type);
        EXPECT_EQ(RouterData().AddService(type, &service), S_OK);
        return service;
    }
    // Starts at the page with the connection published above it: a page that cannot open for want
    // of a connection stops the start (E_POINTER) and is opened once it is published; one passed
    // over at first is entered again going back from the harness's end.
    void Open(const char* page, CLayer2Node* connection)
    {
        const HRESULT started = Start(page);
        // A failed ASSERT here returns from Open alone and the calling test carries on, which is
        // why callers check Current() or the page pointer before they touch the page.
        ASSERT_TRUE(started == S_OK || started == E_POINTER) << std::hex << started;
        // The connection travels as an integer of pointer size. The page holds no copy made by the
        // test, so the node must stay alive while the wizard is in use.
        ASSERT_EQ(State(kHarnessRootName)->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(connection)),
                  S_OK);
        // The start stopped for want of a connection, so the wizard stands on no page yet. With
        // the connection now published, the machine is sent forward into the page directly.
        if (FAILED(started)) {
            ASSERT_EQ(App().Machine().GotoStateEx(State(page), TRANSITION_FORWARD), S_OK);
            Settle();
        } else if (Current() != page) {
            // The start succeeded but ran past the page, which was judged without its connection.
            // Going back makes the wizard judge it again, this time with the connection in place.
            User().Click(CWizardNavBar::kBack);
            Settle();
        }
    }
    void Next() { User().Click(CWizardNavBar::kNext); }
    template <class T>
    T* PageAs() { return dynamic_cast<T*>(Page()); }
    // A setting that was never stored reads as an empty string, because the buffer starts zeroed
    // and is filled only when the key is found.
    std::string Setting(const char* key)
    {
        CGUISetting* setting = nullptr;
        char value[64] = {};
        if (SUCCEEDED(RouterData().GetGUISetting(key, &setting)) && setting)
            setting->GetValue(value, sizeof value);
        return value;
    }
    // Takes the getter as a member pointer so that start, end, mask and name share one reader.
    // Twenty bytes hold the longest dotted address, 15 characters and the terminator, but a longer
    // pool name would need a larger buffer. The getter's result is ignored; if it writes nothing
    // the answer is an empty string.
    static std::string Pool(CNATService* nat, HRESULT (CNATService::*get)(char*, unsigned long))
    {
        char text[20] = {};
        (nat->*get)(text, sizeof text);
        return text;
    }
};

TEST_F(WanAddressingTest, TheNatPoolPageStoresTheFormAndThePoolAndRefusesBadRanges)
{
    CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), DEST_ISP);
    auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
    // The page is shown only for the connection that translation uses as its outside one. Without
    // this line the wizard would pass over the page, as the test for backup providers shows.
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    Open("SetupLayer3\\NATPoolD", isp);
    ASSERT_EQ(Current(), "SetupLayer3\\NATPoolD");
    auto* page = PageAs<CNATPoolTopic>();
    ASSERT_NE(page, nullptr);

    User().Click(CNATPoolTopic::kRange);
    // Choosing a form enables its own fields and disables those of the other, so in the range form
    // the mask cannot be typed.
    EXPECT_TRUE(page->GetDlgItem(CNATPoolTopic::kFirst)->IsWindowEnabled());
    EXPECT_FALSE(page->GetDlgItem(CNATPoolTopic::kMask)->IsWindowEnabled());
    // The range runs backwards, from .5 down to .1. Next must leave the wizard on the page, with
    // the help topic and the mark beside the first address showing.
    page->SetField(CNATPoolTopic::kFirst, "10.0.0.5");
    page->SetField(CNATPoolTopic::kLast, "10.0.0.1");
    Next();
    EXPECT_EQ(Current(), "SetupLayer3\\NATPoolD");
    EXPECT_EQ(page->ShownRtfID(), 9527);
    EXPECT_TRUE(page->GetDlgItem(CNATPoolTopic::kFirstIndicator)->IsWindowVisible());
    EXPECT_EQ(Setting("ISP Range Type Key"), "Using Range");  // the form is kept even when refused

    page->SetField(CNATPoolTopic::kFirst, "200.1.1.1");
    page->SetField(CNATPoolTopic::kLast, "200.1.1.14");
    Next();
    EXPECT_EQ(Current(), kHarnessEndName);
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolStart), "200.1.1.1");
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolEnd), "200.1.1.14");
    // No mask was typed, so it follows from the range. Addresses .1 to .14 with the network
    // address .0 and the broadcast address .15 fill a block of 16, and 256 - 16 = 240.
    EXPECT_EQ(Pool(nat, &CNATService::GetSubnetMask), "255.255.255.240");
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolName), "ISPNATPool");
    // Starts at -1 so that a getter that writes nothing cannot pass for the expected 0.
    int overloaded = -1;
    nat->GetOverloaded(&overloaded);
    EXPECT_EQ(overloaded, 0);

    // Back on the page: the network form shows the stored pool's network; "no addresses" clears it.
    User().Click(CWizardNavBar::kBack);
    ASSERT_EQ(Current(), "SetupLayer3\\NATPoolD");
    EXPECT_EQ(page->GetMode(), 1);
    EXPECT_EQ(page->Field(CNATPoolTopic::kNetworkAddress).Str(), "200.1.1.0");
    User().Click(CNATPoolTopic::kNone);
    Next();
    EXPECT_EQ(Setting("ISP Range Type Key"), "No Address Range Given");
    for (auto get : {&CNATService::GetPoolStart, &CNATService::GetPoolEnd, &CNATService::GetSubnetMask})
        EXPECT_EQ(Pool(nat, get), "0.0.0.0");
    // The flag goes with the pool: 0 while a pool was stored, 1 once there are no addresses to
    // hand out.
    nat->GetOverloaded(&overloaded);
    EXPECT_EQ(overloaded, 1);
}

// Ordinary provider blocks in the network form, whose network address is no host address of its
// class, give their pool; the console types the last address of the range form as a user does,
// the first octets filled in from the first address or not.
TEST_F(WanAddressingTest, TheNatPoolTakesOrdinaryBlocksAndTheConsoleTypesTheLastAddress)
{
    CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), DEST_ISP);
    auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    Open("SetupLayer3\\NATPoolD", isp);
    ASSERT_EQ(Current(), "SetupLayer3\\NATPoolD");
    auto* page = PageAs<CNATPoolTopic>();
    ASSERT_NE(page, nullptr);
    const struct {
        const char *network, *mask, *first, *last;
    } blocks[] = {
        {"200.1.1.0", "255.255.255.0", "200.1.1.1", "200.1.1.254"},
        {"200.1.1.0", "255.255.255.128", "200.1.1.1", "200.1.1.126"},
        {"200.1.0.0", "255.255.254.0", "200.1.0.1", "200.1.1.254"},
        {"10.0.0.0", "255.255.255.0", "10.0.0.1", "10.0.0.254"},
        {"172.16.0.0", "255.255.255.0", "172.16.0.1", "172.16.0.254"},
    };
    // Each round ends with Back, so the next one finds the page open with the previous block still
    // stored and has to replace it.
    for (const auto& b : blocks) {
        SCOPED_TRACE(std::string(b.network) + " / " + b.mask);
        ASSERT_EQ(Current(), "SetupLayer3\\NATPoolD");
        User().Click(CNATPoolTopic::kNetwork);
        EXPECT_EQ(page_view::SetText(CNATPoolTopic::kNetworkAddress, b.network), "");
        EXPECT_EQ(page_view::SetText(CNATPoolTopic::kMask, b.mask), "");
        Next();
        // The help topic is printed on failure because it tells which check refused the block.
        ASSERT_EQ(Current(), kHarnessEndName) << page->ShownRtfID();
        EXPECT_EQ(Pool(nat, &CNATService::GetPoolStart), b.first);
        EXPECT_EQ(Pool(nat, &CNATService::GetPoolEnd), b.last);
        User().Click(CWizardNavBar::kBack);
    }

    // No addresses: the page comes back with its fields empty.
    User().Click(CNATPoolTopic::kNone);
    Next();
    ASSERT_EQ(Current(), kHarnessEndName);
    User().Click(CWizardNavBar::kBack);
    User().Click(CNATPoolTopic::kRange);
    ASSERT_EQ(page->Field(CNATPoolTopic::kLast).Str(), "");
    for (const char* last : {"200.1.1.20", "200.1.1.30"}) {
        EXPECT_EQ(page_view::SetText(CNATPoolTopic::kFirst, "200.1.1.10"), "");
        EXPECT_EQ(page_view::SetText(CNATPoolTopic::kLast, last), "");
        EXPECT_EQ(page->Field(CNATPoolTopic::kLast).Str(), last);
    }
    Next();
    EXPECT_EQ(Current(), kHarnessEndName);
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolEnd), "200.1.1.30");
}

// A person types the range with the keys: the last address, filled in with the first address's
// network part as it is entered, takes the whole address typed over it.
TEST_F(WanAddressingTest, TheLastAddressFilledInOnEntryTakesAWholeAddressTypedOverIt)
{
    CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), DEST_ISP);
    auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    Open("SetupLayer3\\NATPoolD", isp);
    auto* page = PageAs<CNATPoolTopic>();
    ASSERT_NE(page, nullptr);
    User().Click(CNATPoolTopic::kRange);
    ASSERT_TRUE(User().Type(CNATPoolTopic::kFirst, "200.2.2.1"));
    // Tab moves the focus from the first address to the last, and that entry is what fills in the
    // network part. Setting the field's text directly would not take this path.
    User().PressKey(VK_TAB);
    Settle();
    EXPECT_EQ(page->Field(CNATPoolTopic::kLast).Str(), "200.2.2.");
    // Goes to whatever has the focus, with no click first. The whole address must replace the part
    // already filled in rather than be appended to it.
    User().TypeText("200.2.2.20");
    Settle();
    EXPECT_EQ(page->Field(CNATPoolTopic::kLast).Str(), "200.2.2.20");
    Next();
    Settle();
    EXPECT_EQ(Current(), kHarnessEndName);
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolStart), "200.2.2.1");
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolEnd), "200.2.2.20");
}

// With published servers on their own Ethernet, the wizard gives that Ethernet 192.168.88.0/24: a
// provider range that shares an address with it is refused here, the servers' network named.
TEST_F(WanAddressingTest, ARangeInTheServersNetworkIsRefusedWhereItIsTyped)
{
    CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), DEST_ISP);
    // The first Ethernet is there so that the servers can have the second one to themselves.
    Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    auto* servers = dynamic_cast<CInetServerService*>(Service(SERVICE_INETSERVER));
    ASSERT_EQ(servers->SetDMZ(&e1), S_OK);
    Open("SetupLayer3\\NATPoolD", isp);
    ASSERT_EQ(Current(), "SetupLayer3\\NATPoolD");
    auto* page = PageAs<CNATPoolTopic>();
    ASSERT_NE(page, nullptr);
    const struct {
        int mode;  // the radio: the range or the network form
        const char *first, *second;
        int indicator;  // 0: taken
    } cases[] = {
        {CNATPoolTopic::kRange, "192.168.88.10", "192.168.88.20", CNATPoolTopic::kFirstIndicator},
        {CNATPoolTopic::kRange, "192.168.87.250", "192.168.88.5", CNATPoolTopic::kFirstIndicator},
        {CNATPoolTopic::kNetwork, "192.168.88.0", "255.255.255.0", CNATPoolTopic::kNetworkIndicator},
        {CNATPoolTopic::kNetwork, "192.168.0.0", "255.255.0.0", CNATPoolTopic::kNetworkIndicator},
        {CNATPoolTopic::kRange, "192.168.89.1", "192.168.89.14", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        ASSERT_EQ(Current(), "SetupLayer3\\NATPoolD");
        User().Click(c.mode);
        const bool range = c.mode == CNATPoolTopic::kRange;
        EXPECT_EQ(page_view::SetText(range ? CNATPoolTopic::kFirst : CNATPoolTopic::kNetworkAddress, c.first), "");
        EXPECT_EQ(page_view::SetText(range ? CNATPoolTopic::kLast : CNATPoolTopic::kMask, c.second), "");
        Next();
        // The accepted case has to stay last in the table: it leaves the wizard at the harness's
        // end, while each round begins by asserting that the page is open.
        if (c.indicator == 0) {
            EXPECT_EQ(Current(), kHarnessEndName) << HelpText();
            continue;
        }
        EXPECT_EQ(Current(), "SetupLayer3\\NATPoolD");
        EXPECT_EQ(page->ShownRtfID(), 9537);
        // The refusal must name the servers' network, not the range typed, so that the user learns
        // what to avoid.
        EXPECT_NE(HelpText().find("192.168.88.0 255.255.255.0"), std::string::npos) << HelpText();
        EXPECT_TRUE(page->GetDlgItem(c.indicator)->IsWindowVisible());
    }
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolStart), "192.168.89.1");

    // Without published servers the servers' network is no one's.
    CService* service = servers;
    ASSERT_EQ(RouterData().ReleaseService(&service), S_OK);
    User().Click(CWizardNavBar::kBack);
    ASSERT_EQ(Current(), "SetupLayer3\\NATPoolD");
    // The very range refused in the first case. Now that the service is gone it is accepted, which
    // shows that the check looks at the router each time and not at a fixed reserved block.
    EXPECT_EQ(page_view::SetText(CNATPoolTopic::kFirst, "192.168.88.10"), "");
    EXPECT_EQ(page_view::SetText(CNATPoolTopic::kLast, "192.168.88.20"), "");
    Next();
    EXPECT_EQ(Current(), kHarnessEndName) << HelpText();
    EXPECT_EQ(Pool(nat, &CNATService::GetPoolStart), "192.168.88.10");
}

// The NAT pool's last address, filled in on entry with the first address's network, typed however
// the caret got into the field, through real clicks and keys: what the page stores is the address
// typed, without leading zeros, or the page shows the refusal in its help pane.
TEST_F(WanAddressingTest, TheLastAddressTypedAfterAClickOrAKeyIsTheOneStoredOrTheRefusalIsShown)
{
    // A digit at the end of a name is the octet to click, counted from 1.
    const char* ways[] = {"click 4", "click 2", "double click 4", "End", "Backspace"};
    // The second shape has no dots: twelve digits split into 200, 002, 002 and 020, stored without
    // the leading zeros as 200.2.2.20. The third has five parts and so cannot be an address.
    const struct {
        const char* typed;
        const char* stored;  // null: refused
    } shapes[] = {
        {"200.2.2.20", "200.2.2.20"},
        {"200002002020", "200.2.2.20"},
        {"200.2.2.20.5", nullptr},
    };
    // Five ways and three shapes make 15 cases, each on a newly built router, so no address typed
    // earlier is left in the field.
    for (const char* way : ways) {
        for (const auto& shape : shapes) {
            const std::string w = way;
            SCOPED_TRACE(w + ", " + shape.typed);
            CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), DEST_ISP);
            auto* nat = dynamic_cast<CNATService*>(Service(SERVICE_NAT));
            ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
            Open("SetupLayer3\\NATPoolD", isp);
            User().Click(CNATPoolTopic::kRange);
            ASSERT_TRUE(User().Type(CNATPoolTopic::kFirst, "200.2.2.1"));
            User().PressKey(VK_TAB);  // the last address is filled in on entry
            // Shift+Tab takes the focus out again after the fill, so that the way under test is
            // what brings the caret back into the field.
            User().PressKey(VK_TAB, MK_SHIFT);
            Settle();
            auto* last = static_cast<CIPEditControl*>(Page()->GetDlgItem(CNATPoolTopic::kLast));
            ASSERT_EQ(last->GetIP().Str(), "200.2.2.");
            // rfind with position 0 tests for a prefix. "double click 4" contains "click" but does
            // not begin with it, so it falls to the next branch. The character arithmetic turns
            // '4' into index 3.
            if (w.rfind("click", 0) == 0) {
                User().Click(&last->Octet(w.back() - '1'));
            } else if (w.rfind("double", 0) == 0) {
                User().DoubleClick(&last->Octet(w.back() - '1'));
            } else {
                User().Click(&last->Octet(0));
                User().PressKey(VK_END);
                if (w == "Backspace")
                    User().PressKey(VK_BACK);
            }
            User().TypeText(shape.typed);
            Settle();
            if (!shape.stored) {
                // The refusal is expected as soon as the text is typed; Next is not pressed in
                // this branch.
                EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(kNotAnAddressHelpId)) << last->GetIP();
                EXPECT_NE(HelpText().find("not an address"), std::string::npos) << HelpText();
                EXPECT_TRUE(Page()->GetDlgItem(CNATPoolTopic::kLastIndicator)->IsWindowVisible());
            } else {
                Next();
                Settle();
                EXPECT_EQ(Current(), kHarnessEndName) << HelpText();
                EXPECT_EQ(Pool(nat, &CNATService::GetPoolEnd), shape.stored);
            }
            // Calling these by hand keeps the pairs balanced: gtest's own SetUp opened the first
            // case, and its TearDown closes the one set up after the last.
            TearDown();
            SetUp();
        }
    }
}

TEST_F(WanAddressingTest, TheNatPoolPageIsPassedOverForABackupProviderAndWithoutTranslation)
{
    // Each round breaks one of the two conditions for showing the page. With true, the published
    // connection is the translated one but leads to a backup provider. With false, it leads to an
    // ordinary provider but translation uses the other connection.
    for (const bool backupWithNat : {true, false}) {
        SCOPED_TRACE(backupWithNat);
        CLayer2Node* backup = Connection(Add(INTERFACE_SERIAL, 0), DEST_BACKUP_ISP);
        CLayer2Node* plain = Connection(Add(INTERFACE_SERIAL, 1), DEST_ISP);
        ASSERT_EQ(dynamic_cast<CNATService*>(Service(SERVICE_NAT))->SetOutsideLayer2Node(backup), S_OK);
        Open("SetupLayer3\\NATPoolD", backupWithNat ? backup : plain);
        EXPECT_EQ(Current(), kHarnessEndName);
        TearDown();
        SetUp();
    }
}

TEST_F(WanAddressingTest, TheProtocolsOfAConnectionReachItsBackupAndAProviderGetsTcpIpAlone)
{
    Service(SERVICE_IPROUTING);
    Service(SERVICE_IPXROUTING);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CLayer2Node* backupNode = Connection(bri, DEST_BACKUP_RCN);
    CLayer2Node* rcn = Connection(Add(INTERFACE_SERIAL, 0), DEST_RCN);
    // This link is the page's way to the backup connection, as the test publishes the main one
    // alone.
    ASSERT_EQ(rcn->SetBackupInterface(bri), S_OK);
    Open("SetupLayer3\\SelectWANServicesDState", rcn);
    ASSERT_EQ(Current(), "SetupLayer3\\SelectWANServicesDState");
    auto* page = PageAs<CSelectWANServicesTopic>();
    ASSERT_NE(page, nullptr);
    // A fresh connection shows TCP/IP set.
    EXPECT_TRUE(page->GetCheck(CSelectWANServicesTopic::kIp));
    EXPECT_FALSE(page->GetCheck(CSelectWANServicesTopic::kIpx));

    // A click toggles the box. TCP/IP was set on opening, so this clears it and leaves neither
    // protocol chosen; the same click further down sets it again.
    User().Click(CSelectWANServicesTopic::kIp);  // neither: refused
    Next();
    EXPECT_EQ(page->ShownRtfID(), 9543);
    EXPECT_EQ(Current(), "SetupLayer3\\SelectWANServicesDState");

    User().Click(CSelectWANServicesTopic::kIp);
    User().Click(CSelectWANServicesTopic::kIpx);
    Next();
    EXPECT_EQ(Current(), kHarnessEndName);
    for (CLayer2Node* node : {rcn, backupNode}) {
        EXPECT_TRUE(Has(node, LAYER_3_IP));
        EXPECT_TRUE(Has(node, LAYER_3_IPX));
    }
    // Clearing a protocol on a second visit must remove the node added on the first, on the backup
    // as well as on the main connection.
    User().Click(CWizardNavBar::kBack);
    User().Click(CSelectWANServicesTopic::kIpx);
    Next();
    EXPECT_FALSE(Has(rcn, LAYER_3_IPX));
    EXPECT_FALSE(Has(backupNode, LAYER_3_IPX));

    // A provider connection: TCP/IP only, without the page or a task-list entry.
    TearDown();
    SetUp();
    // IPX routing is switched on again here, so the missing IPX node below comes from the
    // connection's destination and not from a router without IPX.
    Service(SERVICE_IPROUTING);
    Service(SERVICE_IPXROUTING);
    CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), DEST_ISP);
    Open("SetupLayer3\\SelectWANServicesDState", isp);
    EXPECT_EQ(Current(), kHarnessEndName);
    // Passing over the page still does its work: the wizard is at the end and the connection has
    // its IP node although nobody chose it.
    EXPECT_TRUE(Has(isp, LAYER_3_IP));
    EXPECT_FALSE(Has(isp, LAYER_3_IPX));
    ITLTaskList* list = nullptr;
    ASSERT_EQ(State("SetupLayer3\\SelectWANServicesDState")->QueryInterface(IID_ITLTaskList,
                                                                            reinterpret_cast<void**>(&list)),
              S_OK);
    BSTR text = nullptr;
    int current = 0, completed = 0;
    // E_FAIL is how the state says it has no entry in the task list.
    EXPECT_EQ(list->get_TaskListDlg(&text, &current, &completed), E_FAIL);
    list->Release();
}

// The protocol check boxes carry their own words (a click on the words, the mnemonic, the console).
TEST_F(WanAddressingTest, TheProtocolCheckBoxesCarryTheirOwnWords)
{
    Service(SERVICE_IPROUTING);
    Service(SERVICE_IPXROUTING);
    CLayer2Node* rcn = Connection(Add(INTERFACE_SERIAL, 0), DEST_RCN);
    Open("SetupLayer3\\SelectWANServicesDState", rcn);
    ASSERT_EQ(Current(), "SetupLayer3\\SelectWANServicesDState");
    const struct {
        int id;
        const char* words;
    } boxes[] = {
        {CSelectWANServicesTopic::kIp,
         "&TCP/IP for Internet/Intranet applications, such as Web browser, e-mail, and FTP."},
        {CSelectWANServicesTopic::kIpx, "&IPX for Novell Server, Windows NT, and Windows 95/98/2000."},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.words);
        CString text;
        Page()->GetDlgItem(b.id)->GetWindowText(text);
        std::string words = text.Str();
        // A caption may be broken over several lines to fit the box. Turning the breaks into
        // spaces compares the words and not the layout.
        std::replace(words.begin(), words.end(), '\n', ' ');
        EXPECT_EQ(words, b.words);
        // No other control of the page holds the words.
        for (CWnd* child = Page()->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            if (child->GetDlgCtrlID() == b.id)
                continue;
            CString other;
            child->GetWindowText(other);
            // Skips the mnemonic's ampersand and takes the next ten characters, "TCP/IP for" and
            // "IPX for No", so a separate label holding the same words is found even without an
            // ampersand.
            EXPECT_EQ(other.Str().find(std::string(b.words).substr(1, 10)), std::string::npos) << child->GetDlgCtrlID();
        }
    }
}

TEST_F(WanAddressingTest, NoOnTheNetworkTypeMarksEveryConnectionAndTheNodeNumberIsAskedOnTheFirstOnly)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CLayer2Node* first = Connection(serial, DEST_RCN, LAYER_2_FRAME_RELAY);
    CLayer2Node* second = Connection(serial, DEST_RCN, LAYER_2_FRAME_RELAY);
    Open("SetupLayer3\\RCNTypeState", first);
    ASSERT_EQ(Current(), "SetupLayer3\\RCNTypeState");
    auto* type = PageAs<CRCNTypeTopic>();
    ASSERT_NE(type, nullptr);
    User().Click(CRCNTypeTopic::kNo);
    EXPECT_EQ(type->PictureShown(), 3916u);
    Next();
    // The first connection was the one published, yet the answer must reach the second on the same
    // interface too. Starting from RCN_UNKNOWN makes an unwritten value fail.
    for (CLayer2Node* node : {first, second}) {
        RCN_TYPE kind = RCN_UNKNOWN;
        node->GetRCNType(&kind);
        EXPECT_EQ(kind, RCN_EXISTING_NETWORK);
    }

    TearDown();
    SetUp();
    serial = Add(INTERFACE_SERIAL, 0);
    first = Connection(serial, DEST_RCN, LAYER_2_FRAME_RELAY);
    second = Connection(serial, DEST_RCN, LAYER_2_FRAME_RELAY);
    first->SetRCNType(RCN_NEW_NETWORK);
    second->SetRCNType(RCN_NEW_NETWORK);
    // Set to 2 beforehand so that the 0 expected below can only come from the state being passed
    // over, not from a value that was there already.
    second->SetNodeNumber(2);
    Open("SetupLayer3\\RCNNodeNumberState", second);  // not the first connection: number 0 unasked
    EXPECT_EQ(Current(), kHarnessEndName);
    int number = -1;
    second->GetNodeNumber(&number);
    EXPECT_EQ(number, 0);

    TearDown();
    SetUp();
    first = Connection(Add(INTERFACE_SERIAL, 0), DEST_RCN, LAYER_2_FRAME_RELAY);
    first->SetRCNType(RCN_NEW_NETWORK);
    Open("SetupLayer3\\RCNNodeNumberState", first);
    ASSERT_EQ(Current(), "SetupLayer3\\RCNNodeNumberState");
    auto* page = PageAs<CRCNNodeNumberTopic>();
    ASSERT_NE(page, nullptr);
    User().Click(CRCNNodeNumberTopic::kThird);
    EXPECT_EQ(page->PictureShown(), 3914u);
    Next();
    first->GetNodeNumber(&number);
    // Node numbers count from 0, so the third choice is stored as 2.
    EXPECT_EQ(number, 2);
}

TEST_F(WanAddressingTest, AWanIpxPageOfANewNetworkIsPassedOverAsC0ffeeAndTakenNumbersAreRefused)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CLayer2Node* rcn = Connection(serial, DEST_RCN);
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(rcn->AddLayer3Node(LAYER_3_IPX, &leaf), S_OK);
    // Kept in its own variable because leaf is used again just below for the LAN's node.
    auto* ipx = dynamic_cast<CIPXNode*>(leaf);
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CLayer2Node* lan = nullptr;
    ASSERT_EQ(e0->AddLayer2Node(LAYER_2_ETHERNET, &lan), S_OK);
    ASSERT_EQ(lan->AddLayer3Node(LAYER_3_IPX, &leaf), S_OK);
    ASSERT_EQ(dynamic_cast<CIPXNode*>(leaf)->SetNetworkNumber("ABC"), S_OK);

    // The WAN connection's addressing state, told its connection as the WAN folder does.
    ASSERT_EQ(Start("SetupLayer3\\Layer3S"), S_OK);
    ITLStateContext* context = nullptr;
    ASSERT_EQ(State("SetupLayer3\\Layer3S")->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context)),
              S_OK);
    ASSERT_EQ(context->SetContext(kLayer3Wan, 0, 0), S_OK);
    context->Release();
    // Start ran before the state had its context. Back and then Next take the wizard through it
    // again, and this time it leads to the IPX page.
    User().Click(CWizardNavBar::kBack);
    Next();
    ASSERT_EQ(Current(), "SetupLayer3\\IPXD");
    auto* page = PageAs<CIPXAddressTopic>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->GetDlgItem(CIPXAddressTopic::kFrameType)->IsWindowEnabled());
    EXPECT_EQ(page->GetFrameType(), IPX_FRAMING_UNKNOWN);
    // Eight digits against the LAN's three: the numbers must be compared by value, as comparing
    // the text would let 00000ABC through beside ABC.
    Replace(CIPXAddressTopic::kNumber, "00000ABC");  // the LAN's number written another way
    Next();
    EXPECT_EQ(page->ShownRtfID(), 9514);
    // All ones is refused on its own account, under a different help topic from that of a number
    // already in use.
    Replace(CIPXAddressTopic::kNumber, "FFFFFFFF");
    Next();
    EXPECT_EQ(page->ShownRtfID(), 9516);
    Replace(CIPXAddressTopic::kNumber, "BEEF");
    Next();
    char number[16] = {};
    ipx->GetNetworkNumber(number, sizeof number);
    EXPECT_STREQ(number, "BEEF");

    // A new small-company network: no page, the number C0FFEE.
    rcn->SetRCNType(RCN_NEW_NETWORK);
    User().Click(CWizardNavBar::kBack);
    ipx->GetNetworkNumber(number, sizeof number);
    EXPECT_STREQ(number, "C0FFEE");
}

TEST_F(WanAddressingTest, AConnectionsAddressingHasNoTaskListTitleWhenItIsTheTranslatedOutsideOne)
{
    CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), DEST_ISP);
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(isp->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    ASSERT_EQ(Start("SetupLayer3\\Layer3S"), S_OK);
    ASSERT_EQ(State(kHarnessRootName)->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(isp)), S_OK);
    ITLState* state = State("SetupLayer3\\Layer3S");
    ITLStateContext* context = nullptr;
    ASSERT_EQ(state->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context)), S_OK);
    ITLTaskList* list = nullptr;
    ASSERT_EQ(state->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&list)), S_OK);
    // Asks the state afresh on each call, so the same lambda shows how the answer changes with the
    // context and the services. The name may be null when there is no title; SysFreeString accepts
    // that.
    auto entry = [&](std::string& text) {
        BSTR name = nullptr;
        int current = 0, completed = 0;
        const HRESULT hr = list->get_TaskListDlg(&name, &current, &completed);
        text = name ? platform::BstrToUtf8(name) : "";
        SysFreeString(name);
        return hr;
    };
    std::string text;
    ASSERT_EQ(context->SetContext(kLayer3Lan, 0, 0), S_OK);
    EXPECT_EQ(entry(text), E_FAIL);  // a LAN's addressing has no title of its own
    ASSERT_EQ(context->SetContext(kLayer3Wan, 0, 0), S_OK);
    EXPECT_EQ(entry(text), S_OK);
    EXPECT_EQ(text, "Remote Addressing");
    // The context stays the WAN one and nothing is entered again. Making this connection the
    // translated outside one is enough to withdraw the title, so the title has to be worked out
    // when asked for.
    ASSERT_EQ(dynamic_cast<CNATService*>(Service(SERVICE_NAT))->SetOutsideLayer2Node(isp), S_OK);
    EXPECT_EQ(entry(text), E_FAIL);
    list->Release();
    context->Release();
}

TEST_F(WanAddressingTest, OnANetworkOfThisProductALaterCorporateConnectionJoinsItUnasked)
{
    for (const int hubNumber : {0, 1}) {
        SCOPED_TRACE(hubNumber);
        CInterface* serial = Add(INTERFACE_SERIAL, 0);
        CLayer2Node* first = Connection(serial, DEST_RCN, LAYER_2_FRAME_RELAY);
        first->SetRCNType(RCN_NEW_NETWORK);
        first->SetNodeNumber(hubNumber);  // 0: this router is the hub
        CLayer2Node* later = Connection(serial, DEST_RCN, LAYER_2_FRAME_RELAY);
        // 2 differs from both hub numbers tried, so the result tells apart a number kept, one
        // reset to 0 and one copied from the first connection.
        later->SetNodeNumber(2);
        Open("SetupLayer3\\RCNTypeState", later);
        EXPECT_EQ(Current(), kHarnessEndName);
        RCN_TYPE kind = RCN_UNKNOWN;
        later->GetRCNType(&kind);
        EXPECT_EQ(kind, RCN_NEW_NETWORK);
        int number = -1;
        later->GetNodeNumber(&number);
        // With 0 on the first connection the later one is reset from 2 to 0; with 1 on the first
        // it keeps its 2.
        EXPECT_EQ(number, hubNumber == 0 ? 0 : 2);
        TearDown();
        SetUp();
    }
}

}  // namespace
