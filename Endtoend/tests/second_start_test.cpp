// The start after a setup ended: for each way a setup can end (finished to a file or on a router,
// with and without the page that has the PC take its address from the router, left half-way on a
// page with what the user typed there, an apply that failed), the next start opens where it
// should: a finished setup keeps nothing and the wizard starts afresh; a setup left half-way comes
// back on the page left, showing what it showed.
#include "Endtoend/tests/LinuxPcRoad.h"
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/StartedAgain.h"
#include "Endtoend/tests/WizardRun.h"

#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/LinuxHostPC.h"
#include "Platform/Process.h"
#include "Platform/Resource.h"
#include "Stagekind/SetupFileName.h"
#include "Stagemain/StagemainShared.h"
#include "Stageverify/SetupAndTestDlg.h"
#include "Testing/PrivateNetwork.h"
#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace endtoend {
namespace {

constexpr const char* kApply = "SetupTest\\SetupAndTest";
constexpr const char* kReboot = "QorvConnect\\RebootIPStackState";
constexpr const char* kStart = "SplashState";
constexpr int kStartStop = CSetupAndTestDlg::kStartStop;

class SecondStart : public StartedAgainRun {
protected:
    bool Kept() { return std::filesystem::exists(Cwd("TRELLAN.STM")); }

    // The setup finished: Finish keeps nothing, and the next start is a new setup: on the welcome
    // page, or on the router list once it holds a router.
    void FinishAndExpectANewSetup(const std::string& router = "")
    {
        Leave();
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(Kept());
        ASSERT_EQ(StartWizard(), S_OK);
        if (router.empty()) {
            EXPECT_EQ(Current(), kStart) << View();
            return;
        }
        EXPECT_EQ(Current(), "SelectRouterState") << View();
        EXPECT_NE(page_view::DescribeControl(CRouterListCtrl::kControlId).find("* " + router + " |"), std::string::npos)
            << View();
    }
};

TEST_F(SecondStart, AFileMadeKeepsNothing)
{
    ASSERT_EQ(StartWizard(), S_OK);
    Walk(FileSteps(AllShapes().front(), Cwd("copy.qorv")));
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), "SetupTest\\SetupCompleted") << View();
    FinishAndExpectANewSetup();
}

TEST_F(SecondStart, ARouterSetUpOverTheNetworkKeepsNothing)
{
    const Shape shape = RouterShapes()[2];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(Steps(shape, false));
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    Check(shape);
    FinishAndExpectANewSetup(shape.router);
}

// The apply fails (the router refuses a line of the configuration): the setup is left half-way, and
// the next start comes back on the apply page waiting for the user's Start.
TEST_F(SecondStart, AFailedApplyComesBackOnTheApplyPage)
{
    const Shape shape = RouterShapes()[2];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::vector<Step> steps = Steps(shape, false);
    const auto apply = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kApply; });
    ASSERT_NE(apply, steps.end());
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(std::vector<Step>(steps.begin(), apply - 1));
    if (HasFatalFailure())
        return;
    // The apply starts as the page before it is left; the router refuses the line after its name.
    m_sim->HoldAtCommand("hostname ");
    Walk({*(apply - 1)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << LastLines();
    m_sim->FaultAtLine(1, routersim::Simulator::LineFault::Refuse);
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] {
        return Model() && Model()->GetOutstandingRequests() == 0 &&
               page_view::DescribeControl(kStartStop).find("Start") != std::string::npos;
    })) << View();
    ASSERT_EQ(Current(), kApply) << View();
    EXPECT_EQ(m_sim->SaveCount(), 0);
    Leave();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Kept());
    const size_t received = m_sim->ReceivedLines().size();
    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), kApply) << View();
    EXPECT_NE(page_view::DescribeControl(kStartStop).find("Start Test"), std::string::npos) << View();
    Settle();
    EXPECT_EQ(m_sim->ReceivedLines().size(), received);
}

// Left on each page after the user's answers there (before Next): the next start comes back on
// that page showing what it showed; Back from it shows the page before as it was left, and Next
// there comes back to it. Before a router is chosen nothing is kept.
class LeftHalfWay : public SecondStart, public ::testing::WithParamInterface<Shape> {
protected:
    // The page and its fields as the user sees them, without the task list.
    std::string PageShown()
    {
        const std::string view = View();
        const size_t page = view.find("\nPage:\n");
        return page == std::string::npos ? view : view.substr(page);
    }
    void Back()
    {
        void* window = nullptr;
        ASSERT_TRUE(m_app && SUCCEEDED(m_app->get_MainWindow(&window)) && window);
        ASSERT_TRUE(window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kBack));
        Settle();
    }
    // On the page of step at, its answers given: Back shows the page before as it was left (what
    // the user chose on this page and did not take on with Next is not kept), Next there comes
    // back to this page, and its answers are given again.
    void BackAndNextAgain(const std::vector<Step>& steps, size_t at, const std::string& pageBefore)
    {
        ASSERT_NO_FATAL_FAILURE(Back());
        ASSERT_EQ(Current(), steps[at - 1].state) << View();
        // The NAT pool page entered again fills the form not chosen (its fields disabled) from
        // the answer too: the range's network and mask, or the network's first and last address.
        if (steps[at - 1].state == "SetupLayer3\\NATPoolD")
            EXPECT_EQ(WithoutDisabledFields(PageShown()), WithoutDisabledFields(pageBefore));
        else
            EXPECT_EQ(PageShown(), pageBefore);
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), steps[at].state) << View();
        for (const Action& action : steps[at].actions)
            ASSERT_EQ(Do(action), "") << View();
    }
    static std::string WithoutDisabledFields(const std::string& page)
    {
        std::string out;
        size_t from = 0;
        while (from < page.size()) {
            const size_t end = std::min(page.find('\n', from), page.size());
            const std::string line = page.substr(from, end - from);
            if (line.find(" edit ") == std::string::npos || line.find("(disabled)") == std::string::npos)
                out += line + "\n";
            from = end + 1;
        }
        return out;
    }
    // Back is checked from the setup type's page on (the router list has its own Back test).
    static constexpr size_t kFirstBack = 3;

    void WalkGoingBack(bool leaving);
};

// Walks the file road; on each page, its answers given, the wizard is left and started again
// (when leaving) and must come back as it showed, then Back shows the page before as it was left
// and Next comes back.
void LeftHalfWay::WalkGoingBack(bool leaving)
{
    const std::vector<Step> steps = FileSteps(GetParam(), Cwd("copy.qorv"));
    ASSERT_EQ(StartWizard(), S_OK);
    std::string pageBefore;
    for (size_t at = 0; at + 1 < steps.size() && !HasFatalFailure(); ++at) {
        SCOPED_TRACE((leaving ? "left at step " : "back at step ") + std::to_string(at) + ", " + steps[at].state);
        ASSERT_EQ(Current(), steps[at].state) << View();
        for (const Action& action : steps[at].actions)
            ASSERT_EQ(Do(action), "") << View();
        const std::string page = PageShown();
        if (leaving && at >= 2) {
            const std::string before = View();
            Leave();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(Kept());
            ASSERT_EQ(StartWizard(), S_OK) << View();
            ASSERT_EQ(Current(), steps[at].state) << View();
            EXPECT_EQ(View(), before);
        }
        if (at >= kFirstBack) {
            ASSERT_NO_FATAL_FAILURE(BackAndNextAgain(steps, at, pageBefore));
        }
        pageBefore = page;
        Walk({{steps[at].state, {}, steps[at].then}});
    }
}

// Without a resume: each page's Back and Next on a first walk.
TEST_P(LeftHalfWay, BackOnAFirstWalkShowsThePageBeforeAsLeft)
{
    WalkGoingBack(false);
}

TEST_P(LeftHalfWay, EachPageComesBackWithWhatItShowed)
{
    WalkGoingBack(true);
}

// A page entered again: gone back to from the page after it and left there, the next start comes
// back on it showing what it showed, and Next goes on to the page after it.
TEST_P(LeftHalfWay, APageGoneBackToAndLeftComesBackAsShown)
{
    const std::vector<Step> steps = FileSteps(GetParam(), Cwd("copy.qorv"));
    ASSERT_EQ(StartWizard(), S_OK);
    for (size_t at = 0; at + 1 < steps.size() && !HasFatalFailure(); ++at) {
        SCOPED_TRACE("back and left at step " + std::to_string(at) + ", " + steps[at].state);
        ASSERT_EQ(Current(), steps[at].state) << View();
        for (const Action& action : steps[at].actions)
            ASSERT_EQ(Do(action), "") << View();
        if (at >= kFirstBack) {
            ASSERT_NO_FATAL_FAILURE(Back());
            ASSERT_EQ(Current(), steps[at - 1].state) << View();
            const std::string before = View();
            Leave();
            if (HasFatalFailure())
                return;
            ASSERT_EQ(StartWizard(), S_OK) << View();
            ASSERT_EQ(Current(), steps[at - 1].state) << View();
            EXPECT_EQ(View(), before);
            ASSERT_TRUE(Next());
            ASSERT_EQ(Current(), steps[at].state) << View();
            for (const Action& action : steps[at].actions)
                ASSERT_EQ(Do(action), "") << View();
        }
        Walk({{steps[at].state, {}, steps[at].then}});
    }
}

std::vector<Shape> LeftShapes()
{
    std::vector<Shape> out = AllShapes();
    out.push_back(FirewallWithServers());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeftHalfWay, ::testing::ValuesIn(LeftShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

// With NetworkManager the switch to DHCP is made on Next; without it the page says what to change,
// the user changes it (the kernel then holds the PC's address as leased) and goes on.
class RestartPageRoad : public OnALinuxPc<SecondStart>, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr const char* kInitialRestart = "QorvConnect\\RestartToCompleteSetup";

    void SetUp() override { SetUpOnLinux(GetParam()); }
    static std::vector<Step> Road(const Shape& shape) { return OnALinuxPc::Road(shape, Step::Stay); }
};

TEST_P(RestartPageRoad, TheSetupFinishedAfterTheRestartPageKeepsNothing)
{
    const Shape shape = RouterShapes()[2];
    FreshRouter(shape, kFactoryAddress);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::vector<Step> steps = Road(shape);
    const auto reboot = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kReboot; });
    ASSERT_NE(reboot, steps.end());
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(std::vector<Step>(steps.begin(), reboot + 1));
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    ASSERT_TRUE(Next());
    if (!GetParam()) {
        // The page says what to change by hand and waits until the PC has done it.
        ASSERT_EQ(Current(), kReboot) << View();
        ASSERT_NE(View().find("set IPv4 to automatic"), std::string::npos) << View();
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), kReboot) << View();
        m_net.leased = true;
        ASSERT_TRUE(Next());
    }
    ASSERT_NE(Current(), kReboot) << View();
    Walk(std::vector<Step>(reboot + 1, steps.end()));
    if (HasFatalFailure())
        return;
    EXPECT_NE(View().find("Your router has been successfully setup and tested."), std::string::npos) << View();
    FinishAndExpectANewSetup(shape.router);
}

// A provider's configuration file beside the program ("autoload.cfg": the router's as a first run
// saved it, now saying the PC takes a fixed address on the router's LAN) starts the wizard on a PC
// of a country the program has providers' files for: the restart page before the connection has
// the PC take that address. Left there, the next start comes back on it showing what it showed;
// from it the PC goes on to the router, the file's settings are applied (the router's LAN moving
// to the file's network while the session goes through it), and the setup finished keeps nothing.
TEST_P(RestartPageRoad, TheProviderFilesRestartPageComesBackAndTheSetupFinishedAfterItKeepsNothing)
{
    const Shape shape = RouterShapes()[2];
    FreshRouter(shape, kFactoryAddress);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::vector<Step> steps;
    for (const Step& step : Steps(shape, false))
        if (step.state != "QorvConnect\\RouterConnectionType")
            steps.push_back(step);
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(steps);
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    // The router's configuration file, written whole at once.
    const std::string saved = Cwd(shape.router + ".CFG");
    ASSERT_TRUE(SettleUntil([&] { return hub_test::ReadFile(saved).find("RouterModel=") != std::string::npos; }));
    std::string file;
    for (const std::string& line : CommandLines(hub_test::ReadFile(saved))) {
        const std::string key = line.substr(0, line.find('='));
        if (key == "SetForceStaticAddressOnPCAlways")
            file += key + "=1\r\n";
        else if (key == "SetAutomaticChangeIPStackWhenNeededByTrellan")
            file += key + "=0\r\n";
        else if (key == "ForceStaticIPAddress")
            file += key + "=10.30.0.5\r\n";
        else if (key == "ForceStaticIPMask")
            file += key + "=255.255.255.0\r\n";
        else
            file += line + "\r\n";
    }
    ASSERT_NE(file.find("SetForceStaticAddressOnPCAlways=1"), std::string::npos) << file;
    EndProgram();
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    host->ClearRouterList(0);
    CHostPC::ReleaseInstance();
    std::filesystem::remove(saved);
    hub_test::WriteFile(Cwd("autoload.cfg"), file);
    hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
    std::filesystem::create_directories(Cwd("ServiceProvider/Germany"));
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/provider.cfg"), file);
    // The same router factory-fresh, of the family the providers' files serve; the PC elsewhere.
    Shape wren = shape;
    wren.routerModel = "WN-B";
    FreshRouter(wren, kFactoryAddress);
    if (HasFatalFailure())
        return;
    m_net.address = "10.40.0.5";
    ASSERT_EQ(StartWizard(), S_OK);
    Walk({{"SplashState", {}},
          {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Add a New Wren Router")}},
          {"QorvConnect\\RouterConnectionType", {}}});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), kInitialRestart) << View();
    const std::string before = View();
    Leave();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Kept());
    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), kInitialRestart) << View();
    EXPECT_EQ(View(), before);
    if (!GetParam()) {
        ASSERT_TRUE(Next());
        // The page says what to change by hand and waits until the PC has done it.
        ASSERT_EQ(Current(), kInitialRestart) << View();
        ASSERT_NE(View().find("10.30.0.5"), std::string::npos) << View();
        m_net.address = "10.30.0.5";
    }
    Seen(kConnect, [&] {
        ASSERT_TRUE(Next());
        m_net.address = "10.30.0.5";  // as NetworkManager made it
    });
    Walk({{kConnect, {}, Step::Wait}});
    if (HasFatalFailure())
        return;
    // The file's settings go to the router as they are.
    ASSERT_EQ(Current(), "SetupType\\ReviewSettings") << View();
    constexpr int kSkipScreens = 1041, kSetupAndTest = 1040;
    Walk({{"SetupType\\ReviewSettings", {Click(kSkipScreens)}, Step::Wait}});
    if (HasFatalFailure())
        return;
    Seen(kApply, [&] { Walk({{"SetupTest\\StartSetup", {Click(kSetupAndTest)}, Step::Wait}}); });
    if (HasFatalFailure())
        return;
    Walk({{"SetupTest\\SetupAndTest", {}, Step::Wait},
          {"SetupTest\\SaveToFile", {}},
          {"SetupTest\\StartMonitor", {}},
          {"SetupTest\\GermanSuccessState", {}, Step::Stay}});
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    EXPECT_NE(View().find("Your router has been successfully setup."), std::string::npos) << View();
    FinishAndExpectANewSetup(shape.router);
}

INSTANTIATE_TEST_SUITE_P(NetworkManager, RestartPageRoad, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Present" : "Absent");
                         });

}  // namespace
}  // namespace endtoend
