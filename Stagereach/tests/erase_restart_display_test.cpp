// The erase page, the erasing pop-up, the restart page and the connection page on Qt's display
// (offscreen): the layout check under the real font and a picture of each.
#include "Devstore/CurrentConnection.h"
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

TRELLAN_PAGE_DISPLAY("erase_restart_display_test");

class EraseRestartDisplayTest : public page_test::PageTest {
protected:
    EraseRestartDisplayTest() : PageTest(page_test::Display::Offscreen) {}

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
    Connection()->SetEraseConfig(1);
    ASSERT_EQ(Start("QorvConnect\\ErasingConfigPState"), S_OK);
    auto* state = dynamic_cast<CErasingConfigPState*>(State("QorvConnect\\ErasingConfigPState"));
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->Dialog(), nullptr);
    const auto problems = window::qt::CheckLayout(*state->Dialog(), "erasing-config#3306");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    Shoot("erasing-config");
}

// A Linux PC without an address, so that the page shows.
class NoAddress : public localsys::LinuxNetSource {
public:
    std::vector<localsys::LinuxInterface> Interfaces() override
    {
        return {{"eth0", "0.0.0.0", "0.0.0.0", true, false}};
    }
    std::string RouteTable() override { return {}; }
};

TEST_F(EraseRestartDisplayTest, TheRestartPageFitsWithAndWithoutAChangeToMakeByHand)
{
    NoAddress net;
    localsys::LinuxNetSource* previous = localsys::SetLinuxNetSource(&net);
    platform::TestSystem sys;
    sys.SetLinux(true);
    {
        platform::ScopedSystem use(&sys);
        CHostPC::bRenewDHCPLease = 0;
        UsePlugin("Stagereach");
        UsePackage(page_test::Family::Wren);
        ASSERT_EQ(Start("QorvConnect\\RestartToCompleteSetup"), S_OK);
        auto* page = dynamic_cast<CRestartTopic*>(Page());
        ASSERT_NE(page, nullptr);
        const auto problems = CheckLayout("restart#3305");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        Shoot("restart");
        page->ShowManualChange("In the network settings of the network adapter eth0, set IPv4 to manual with the "
                               "address 10.0.0.2 and the subnet mask 255.0.0.0, without a gateway, then reconnect.");
        Settle();
        const auto manual = CheckLayout("restart#3305 by hand");
        EXPECT_TRUE(manual.empty()) << window::qt::Describe(manual);
        Shoot("restart-by-hand");
        TearDown();
        CHostPC::ReleaseInstance();
    }
    localsys::SetLinuxNetSource(previous);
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
        CHostPC::ReleaseInstance();
    }
    localsys::SetLinuxNetSource(previous);
    SetUp();
}

}  // namespace
