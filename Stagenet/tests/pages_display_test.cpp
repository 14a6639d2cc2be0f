// The IPX, NAT pool, protocol, multi-router and AppleTalk pages on Qt's display (offscreen): their
// layout under the real font and their pictures with typical values and with a refusal marked.
#include "Devstore/IPXNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Stagenet/IPXAddressTopic.h"
#include "Stagenet/NATPoolTopic.h"
#include "Stagenet/WanServicesTopic.h"
#include "Testing/pages/HarnessRoot.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// Opens six wizard pages with each of two packages, checks their layout and saves a picture; three
// of them are then brought to a refusal with Next and pictured again. Each table row has an open
// step, which builds the router data its state needs before starting it, and may have a refuse
// step, which works on the page left showing. The rows share one test body, so each ends by
// tearing the fixture down and setting it up again, and the next builds its interfaces and
// services anew.
TRELLAN_PAGE_DISPLAY("pages_display_test");

class PagesDisplayTest : public page_test::PageTest {
protected:
    PagesDisplayTest() : PageTest(page_test::Display::Offscreen) {}

    CInterface* Add(INTERFACE_TYPE type, int number)
    {
        CInterface* iface = nullptr;
        EXPECT_EQ(RouterData().AddInterface(type, &iface), S_OK);
        iface->SetInterfaceNumber(number);
        return iface;
    }
    CLayer2Node* Connection(CInterface* iface, LAYER_2_TYPE type, DEST_TYPE destination)
    {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(iface->AddLayer2Node(type, &node), S_OK);
        node->SetDestinationType(destination);
        return node;
    }
    // Gives the service already in the router data if there is one; otherwise the type is marked
    // as supported first and the service added after that.
    CService* Service(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        if (SUCCEEDED(RouterData().GetService(&service, type, 0)) && service)
            return service;
        RouterData().AddSupportedService(type);
        EXPECT_EQ(RouterData().AddService(type, &service), S_OK);
        return service;
    }
    // Starts at the state with the connection published above it (0: none); the page of shown
    // (the state itself when empty) is shown.
    void Open(const std::string& page, CLayer2Node* connection, const std::string& shown = "")
    {
        // a page that cannot open without its connection stops the start: it is published first
        if (connection)
            SetStateData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(connection));
        ASSERT_EQ(Start(page), S_OK);
        // A started state may pass control on to a page below it, as ConfigLANIfsS does to IPXD,
        // so the page reached can differ from the one asked for.
        ASSERT_EQ(Current(), shown.empty() ? page : shown);
        ASSERT_NE(Page(), nullptr);
    }
    // The layout check and a picture of the shown page, then (when given) after the refusal.
    void Picture(const std::string& name, UINT templateId, const std::function<void()>& refuse = {})
    {
        const auto problems = CheckLayout(name + "#" + std::to_string(templateId));
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        // The path must not be empty before file_size sees it, since file_size throws for a file
        // that is not there.
        std::string shot = Screenshot("Stagenet", name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        // An empty function tests false, so rows with {} as their refuse step get one picture.
        if (refuse) {
            refuse();
            // The refusal's help is read whole in the help pane.
            const auto refused = CheckLayout(name + "-refused#" + std::to_string(templateId));
            EXPECT_TRUE(refused.empty()) << window::qt::Describe(refused);
            shot = Screenshot("Stagenet", name + "-refused");
            ASSERT_FALSE(shot.empty());
        }
    }
    void Next() { User().Click(CWizardNavBar::kNext); }
};

TEST_F(PagesDisplayTest, EachPageFitsItsFrameWithEachPackageAndIsPictured)
{
    for (const page_test::Family family : {page_test::Family::Wren, page_test::Family::Heron}) {
        const std::string suffix = family == page_test::Family::Wren ? "-wren" : "-heron";
        SCOPED_TRACE(suffix);
        const struct {
            const char* name;
            UINT templateId;
            std::function<void()> open;
            std::function<void()> refuse;
        } pages[] = {
            {"ipx-address", 3902,
             [&] {
                 // The serial connection takes network BEEF, so that the refuse step's "beef"
                 // meets a number already in use, differing in case alone.
                 CLayer2Node* wan = Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_PPP, DEST_RCN);
                 CLayer3Node* leaf = nullptr;
                 wan->AddLayer3Node(LAYER_3_IPX, &leaf);
                 dynamic_cast<CIPXNode*>(leaf)->SetNetworkNumber("BEEF");
                 Add(INTERFACE_ETHERNET, 0);
                 Open("SetupLayer3\\ConfigLANIfsS", nullptr, "SetupLayer3\\IPXD");
                 static_cast<CIPXAddressTopic*>(Page())->SetNumber("1A2B");
             },
             [&] {
                 static_cast<CIPXAddressTopic*>(Page())->SetNumber("beef");
                 Next();
                 EXPECT_EQ(Page()->ShownRtfID(), 9564);
             }},
            {"nat-pool", 3904,
             [&] {
                 CLayer2Node* isp = Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
                 // The same node is NAT's outside connection and the one published for the state.
                 dynamic_cast<CNATService*>(Service(SERVICE_NAT))->SetOutsideLayer2Node(isp);
                 Open("SetupLayer3\\NATPoolD", isp);
                 auto* page = static_cast<CNATPoolTopic*>(Page());
                 User().Click(CNATPoolTopic::kNetwork);
                 page->SetField(CNATPoolTopic::kNetworkAddress, "200.1.1.16");
                 page->SetField(CNATPoolTopic::kMask, "255.255.255.240");
             },
             [&] {
                 // This mask leaves one host bit, just .16 and .17, which is less than the /30 a
                 // pool needs at least: help 9533.
                 static_cast<CNATPoolTopic*>(Page())->SetField(CNATPoolTopic::kMask, "255.255.255.254");
                 Next();
                 EXPECT_EQ(Page()->ShownRtfID(), 9533);
             }},
            {"wan-services", 3903,
             [&] {
                 Service(SERVICE_IPROUTING);
                 Service(SERVICE_IPXROUTING);
                 Open("SetupLayer3\\SelectWANServicesDState",
                      Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_RCN));
             },
             [&] {
                 User().Click(CSelectWANServicesTopic::kIp);
                 Next();
                 EXPECT_EQ(Page()->ShownRtfID(), 9543);
             }},
            {"rcn-type", 3906,
             [&] { Open("SetupLayer3\\RCNTypeState", Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_RCN)); },
             {}},
            {"rcn-node-number", 3905,
             [&] {
                 CLayer2Node* rcn = Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_RCN);
                 // No earlier page has run to set the type, so it is put on the node before the
                 // state starts.
                 rcn->SetRCNType(RCN_NEW_NETWORK);
                 Open("SetupLayer3\\RCNNodeNumberState", rcn);
             },
             {}},
            {"appletalk", 3900, [&] { Open("SetupLayer3\\LANATD", nullptr); }, {}},
        };
        for (const auto& p : pages) {
            SCOPED_TRACE(p.name);
            UsePlugin("Stagenet");
            UsePackage(family);
            p.open();
            // A failed ASSERT in Open leaves Open alone, not this loop, so the failure is looked
            // for here before a picture is taken. It counts for the whole test: after one fatal
            // failure the later rows still open but are not pictured.
            if (!HasFatalFailure())
                Picture(p.name + suffix, p.templateId, p.refuse);
            // This order keeps the calls paired: the framework's own SetUp is matched by the first
            // TearDown here, and the last SetUp by the framework's TearDown.
            TearDown();
            SetUp();
        }
    }
}

}  // namespace
