// The erase page, the erasing pop-up, the restart page and the connection page on Qt's display
// (offscreen): the layout check under the real font and a picture of each.
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/LinuxHostPC.h"
#include "Platform/System.h"
#include "Stagereach/ErasingConfigPState.h"
#include "Stagereach/ErasingConfigDlg.h"
#include "Stagereach/RestartTopic.h"
#include "Testing/pages/PageHarness.h"
#include "WindowQt/LayoutCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Shows the erase page, the erasing pop-up, the restart page and the connection page, each in the
// model state it needs, and checks layout and picture. The tests that depend on the PC's network
// swap in a fake interface source and a Linux system before the plug-in is loaded. They undo this
// in a fixed order: the fixture and the CHostPC instance go first, while the fakes still stand,
// then the old source returns and a new fixture is set up.
TRELLAN_PAGE_DISPLAY("erase_restart_display_test");

class EraseRestartDisplayTest : public page_test::PageTest {
protected:
    EraseRestartDisplayTest() : PageTest(page_test::Display::Offscreen) {}

    // The tests use the result without a null check, so call this only once the model has a
    // current connection, as they do after UsePackage.
    CCurrentConnection* Connection()
    {
        CCurrentConnection* cc = nullptr;
        RouterData().GetCurrentConnection(&cc);
        return cc;
    }
    void Shoot(const std::string& name)
    {
        const std::string shot = Screenshot("Stagereach", name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }
};

TEST_F(EraseRestartDisplayTest, TheErasePageFitsItsFrame)
{
    UsePlugin("Stagereach");
    UsePackage(page_test::Family::Heron);
    // The router has to be flagged before Start: the choice page is passed over for one that is
    // not, and there would be no page to measure.
    Connection()->SetTrellanRouter(1);
    ASSERT_EQ(Start("QorvConnect\\EraseConfigDState"), S_OK);
    ASSERT_NE(Page(), nullptr);
    const auto problems = CheckLayout("erase-config#3308");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    Shoot("erase-config");
}

TEST_F(EraseRestartDisplayTest, TheErasingPopupFits)
{
    UsePlugin("Stagereach");
    UsePackage(page_test::Family::Wren);
    // The pop-up opens only while the erase flag is set; without it the state is passed over and
    // Dialog() returns null.
    Connection()->SetEraseConfig(1);
    ASSERT_EQ(Start("QorvConnect\\ErasingConfigPState"), S_OK);
    auto* state = dynamic_cast<CErasingConfigPState*>(State("QorvConnect\\ErasingConfigPState"));
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->Dialog(), nullptr);
    // The pop-up is a window of its own, so it is handed to the checker directly instead of
    // through the fixture's CheckLayout, which takes only a label.
    const auto problems = window::qt::CheckLayout(*state->Dialog(), "erasing-config#3306");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    Shoot("erasing-config");
}

// A Linux PC without an address, so that the page shows.
class NoAddress : public localsys::LinuxNetSource {
public:
    std::vector<localsys::LinuxInterface> Interfaces() override
    {
        // One adapter with an all-zero address and mask; together with the empty route table
        // below, the PC has neither an address nor a gateway.
        return {{"eth0", "0.0.0.0", "0.0.0.0", true, false}};
    }
    std::string RouteTable() override { return {}; }
};

TEST_F(EraseRestartDisplayTest, TheRestartPageFitsWithAndWithoutAChangeToMakeByHand)
{
    // Both net and sys are declared outside the inner block because they are used by pointer and
    // must outlive everything that runs inside it.
    NoAddress net;
    localsys::LinuxNetSource* previous = localsys::SetLinuxNetSource(&net);
    platform::TestSystem sys;
    sys.SetLinux(true);
    {
        platform::ScopedSystem use(&sys);
        // This is a static member that outlasts a single test, so it is set here before any page
        // starts.
        CHostPC::bRenewDHCPLease = 0;
        UsePlugin("Stagereach");
        UsePackage(page_test::Family::Wren);
        ASSERT_EQ(Start("QorvConnect\\RestartToCompleteSetup"), S_OK);
        auto* page = dynamic_cast<CRestartTopic*>(Page());
        ASSERT_NE(page, nullptr);
        const auto problems = CheckLayout("restart#3305");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        Shoot("restart");
        // The same page is measured a second time with a long instruction in it, which tests
        // whether the text still fits the frame where the short form did.
        page->ShowManualChange("In the network settings of the network adapter eth0, set IPv4 to manual with the "
                               "address 10.0.0.2 and the subnet mask 255.0.0.0, without a gateway, then reconnect. "
                               "Click Next once the change is made. If you restart the PC to make it, the setup "
                               "starts again when you log on.");
        // Pending window work has to finish first, or the check and the picture could catch the
        // page before the new text is laid out.
        Settle();
        const auto manual = CheckLayout("restart#3305 by hand");
        EXPECT_TRUE(manual.empty()) << window::qt::Describe(manual);
        Shoot("restart-by-hand");
        // The fixture is taken down by hand while the fake system is still in force, since
        // ScopedSystem ends with this block.
        TearDown();
        CHostPC::ReleaseInstance();
    }
    // The source is put back before net leaves scope; otherwise the global pointer would refer to
    // a destroyed object.
    localsys::SetLinuxNetSource(previous);
    // The framework calls TearDown once more after the body, so a fixture has to exist again by
    // then.
    SetUp();
}

TEST_F(EraseRestartDisplayTest, TheConnectionPageFitsItsFrame)
{
    NoAddress net;
    localsys::LinuxNetSource* previous = localsys::SetLinuxNetSource(&net);
    platform::TestSystem sys;
    sys.SetLinux(true);
    {
        platform::ScopedSystem use(&sys);
        CHostPC::bRenewDHCPLease = 0;
        UsePlugin("Stagereach");
        UsePackage(page_test::Family::Heron);
        ASSERT_EQ(Start("QorvConnect\\RouterConnectionType"), S_OK);
        ASSERT_NE(Page(), nullptr);
        const auto problems = CheckLayout("connection-type#3303");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        Shoot("connection-type");
        TearDown();
        // The instance is released after the pages that may use it and before the fakes go, so the
        // next test does not inherit a PC built from them.
        CHostPC::ReleaseInstance();
    }
    localsys::SetLinuxNetSource(previous);
    SetUp();
}

// A Linux PC on the router's LAN whose default route goes elsewhere.
class OtherGateway : public localsys::LinuxNetSource {
public:
    std::vector<localsys::LinuxInterface> Interfaces() override
    {
        return {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
    }
    std::string RouteTable() override
    {
        // The text follows Linux's /proc/net/route, where addresses are hexadecimal with the
        // lowest byte first: FE01A8C0 reads C0.A8.01.FE, which is 192.168.1.254. Destination and
        // mask of zero make it the default route, and flags 0003 mean up and through a gateway.
        return "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
               "eth0\t00000000\tFE01A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    }
};

TEST_F(EraseRestartDisplayTest, TheIPStackRestartPageFits)
{
    OtherGateway net;
    localsys::LinuxNetSource* previous = localsys::SetLinuxNetSource(&net);
    platform::TestSystem sys;
    sys.SetLinux(true);
    {
        platform::ScopedSystem use(&sys);
        CHostPC::bRenewDHCPLease = 0;
        UsePlugin("Stagereach");
        UsePackage(page_test::Family::Wren);
        Connection()->SetDesiredConnectionType(CONNECTION_C_TELNET);
        CInterface* lan = nullptr;
        // The package may already have brought a LAN interface. It is reused if present and added
        // only if the lookup fails or yields null; the two levels below, layer 2 and then IP,
        // follow the same pattern.
        if (FAILED(RouterData().GetLANInterface(0, &lan)) || !lan) {
            ASSERT_EQ(RouterData().AddInterface(INTERFACE_ETHERNET, &lan), S_OK);
        }
        CLayer2Node* node = nullptr;
        if (FAILED(lan->GetLayer2Node(0, &node)) || !node) {
            ASSERT_EQ(lan->AddLayer2Node(LAYER_2_ETHERNET, &node), S_OK);
        }
        CLayer3Node* leaf = nullptr;
        if (FAILED(node->GetLayer3Node(&leaf, LAYER_3_IP)) || !leaf) {
            ASSERT_EQ(node->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
        }
        dynamic_cast<CIPNode*>(leaf)->SetIPNetwork("192.168.1.1", "255.255.255.0");
        CKVTSettings* flags = nullptr;
        ASSERT_EQ(RouterData().GetKVTSettings(&flags), S_OK);
        // The flag asks for the router's LAN address as the gateway, which the PC's route
        // contradicts. The model must hold both before Start for the state to find the mismatch.
        flags->SetForceRouterLanIPAsGateway(1);
        ASSERT_EQ(Start("QorvConnect\\RebootIPStackState"), S_OK);
        // This state shows the same page class as the plain restart, so the cast also proves that
        // the state was not passed over.
        ASSERT_NE(dynamic_cast<CRestartTopic*>(Page()), nullptr);
        const auto problems = CheckLayout("reboot-ip-stack#3305");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        Shoot("reboot-ip-stack");
        TearDown();
        CHostPC::ReleaseInstance();
    }
    localsys::SetLinuxNetSource(previous);
    SetUp();
}

}  // namespace
