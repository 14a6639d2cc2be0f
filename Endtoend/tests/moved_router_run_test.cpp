// The main road over telnet, in a network of the test's own: a factory-fresh router found by
// discovery at its factory address 10.0.0.1, which the setup moves to 10.30.0.1/24 (the session
// follows it there), tested and saved; then a second run that finds the router at its new address,
// appends to its configuration with another address pool, and leaves it with its name.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Stageverify/SetupCompletedDlg.h"
#include "Testing/PrivateNetwork.h"
#include "Testing/RouterSim.h"
#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"
#include "Window/Wnd.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace endtoend {
namespace {

constexpr const char* kFactoryAddress = "10.0.0.1";
constexpr int kIpAddress = 1011, kIpMask = 1012;
constexpr int kPoolRange = 1001, kPoolFirst = 1017, kPoolLast = 1018;
constexpr int kAppend = 1001, kSetupOnly = 1042;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names of the configuration's local users ("username NAME ..."), in order.
std::vector<std::string> UserNames(const std::string& config)
{
    std::vector<std::string> names;
    for (const std::string& line : CommandLines(config))
        if (line.rfind("username ", 0) == 0)
            names.push_back(line.substr(9, line.find(' ', 9) - 9));
    return names;
}

class MovedRouterRunTest : public WizardRunTest {
protected:
    void SetUp() override
    {
        // before any thread: the test's own network, where 10.0.0.0/8 is local
        m_network = routersim::EnterPrivateNetwork(kFactoryAddress, 8);
        WizardRunTest::SetUp();
    }
    void TearDown() override
    {
        WizardRunTest::TearDown();
        m_sim.reset();
    }

    // The ISDN provider shape: its LAN moved to 10.30.0.1/24 and the provider's addresses given
    // as a pool of the range first..last.
    static std::vector<Step> Steps(const Shape& shape, const std::string& first, const std::string& last)
    {
        Shape moved = shape;
        for (Step& step : moved.wan)
            if (step.state == "SetupLayer3\\NATPoolD")
                // the last address first: an empty one takes the first's network as it gets the focus
                step.actions = {Check(kPoolRange), Type(kPoolLast, last), Type(kPoolFirst, first)};
        // the PC is to move onto the new network too: its name servers are asked
        moved.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "10.30.0.1"), Type(kIpMask, "255.255.255.0")}},
                     {"SetupMisc\\DNSIP", {}}};
        return RouterSteps(moved, false);
    }

    void FactoryFreshRouter(const Shape& shape)
    {
        m_sim = std::make_unique<routersim::Simulator>(FreshProfile(shape, kFactoryAddress, true));
        std::string why;
        ASSERT_TRUE(StartDiscoverable(*m_sim, kFactoryAddress, Cwd("trellan.ini"), &why)) << why;
    }

    routersim::Simulator* Router() override { return m_sim.get(); }

    // Walks the steps, each pop-up seen; on a failure the router's last lines follow.
    void WalkOnRouter(const std::vector<Step>& steps)
    {
        WalkSeen(steps);
        if (HasFatalFailure())
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
    }

    // What the last page says was done.
    std::string Done()
    {
        CWnd* shown = page_view::ShownWindow();
        CWnd* line = shown ? shown->GetDlgItem(CSetupCompletedDlg::kDone) : nullptr;
        CString text;
        if (line)
            line->GetWindowText(text);
        return text.GetString();
    }

    // Ends the wizard of the first run as the user does (Finish) and starts it again.
    void StartAgain()
    {
        StopClock();
        m_app->EndTree();
        Settle();
        m_app->Release();
        m_app = nullptr;
        m_session.Pump();
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
    }

    std::string m_network;
    std::unique_ptr<routersim::Simulator> m_sim;
};

TEST_F(MovedRouterRunTest, ANewRouterMovedToItsLanAddressIsSetUpTestedSavedAndAppendedTo)
{
    if (!m_network.empty())
        GTEST_SKIP() << "no network of the test's own here: " << m_network;
    const Shape shape = RouterShapes()[0];
    ASSERT_EQ(shape.name, "IsdnToProviderWithNatAndFirewall");
    ASSERT_NO_FATAL_FAILURE(FactoryFreshRouter(shape));
    const auto started = std::chrono::steady_clock::now();

    // The first run: found by discovery, moved, tested, saved.
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkOnRouter(Steps(shape, "200.1.1.17", "200.1.1.30"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Done(), "Your router has been successfully setup and tested.");
    EXPECT_EQ(m_sim->GetProfile().routerAddress, "10.30.0.1");
    std::string running = m_sim->RunningConfig();
    EXPECT_TRUE(Has(running, "interface Ethernet0\n ip address 10.30.0.1 255.255.255.0\n")) << running;
    EXPECT_TRUE(Has(running, "ip nat pool ISPNATPool 200.1.1.17 200.1.1.30 ")) << running;
    // saved as it runs: what the router starts with holds the move and the user's login
    const std::string saved = m_sim->StartupConfig();
    for (const char* line : {"interface Ethernet0\n ip address 10.30.0.1 255.255.255.0\n", "line vty 0 4\n login local\n",
                             "ip nat pool ISPNATPool 200.1.1.17 200.1.1.30 "})
        EXPECT_TRUE(Has(saved, line)) << line << "\n" << saved;
    // the router's lines ask for the router's name as the login user
    EXPECT_TRUE(Has(running, "line vty 0 4\n login local\n")) << running;
    const std::vector<std::string> users = UserNames(running);
    EXPECT_NE(std::find(users.begin(), users.end(), "Branch"), users.end()) << running;
    const int firstSaves = m_sim->SaveCount();
    EXPECT_EQ(firstSaves, 1);
    const auto firstRun = std::chrono::steady_clock::now();

    // The second run: the recorded router at its new address, its configuration appended to, with
    // another range for the provider's pool; setup only.
    StartAgain();
    std::vector<Step> again = Steps(shape, "200.1.1.33", "200.1.1.46");
    again.erase(again.begin(), again.begin() + 4);  // up to the connection: a recorded router
    again.insert(again.begin(), {{"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Branch")}},
                                 {"QorvConnect\\RouterConnectionType", {}},  // the network
                                 {"QorvConnect\\Connect", {}, Step::Wait},
                                 {"QorvConnect\\EraseConfigDState", {Check(kAppend)}}});
    for (Step& step : again)
        if (step.state == "SetupTest\\StartSetup")
            step.actions = {Click(kSetupOnly)};
    WalkOnRouter(again);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Done(), "Your router has been successfully setup.");
    running = m_sim->RunningConfig();
    EXPECT_TRUE(Has(running, "ip nat pool ISPNATPool 200.1.1.33 200.1.1.46 ")) << running;
    EXPECT_FALSE(Has(running, "200.1.1.17")) << running;
    EXPECT_EQ(m_sim->SaveCount(), firstSaves + 1);
    CString refused;
    EXPECT_FALSE(SUCCEEDED(Model()->GetRefusedCommand(refused)) && !refused.IsEmpty()) << refused.Str();
    // the router keeps its name, and no other login user is left beside it
    EXPECT_EQ(m_sim->Hostname(), "Branch");
    EXPECT_EQ(UserNames(running), users) << running;

    const auto secondRun = std::chrono::steady_clock::now();
    using seconds = std::chrono::duration<double>;
    RecordProperty("first_run_seconds", std::to_string(seconds(firstRun - started).count()));
    RecordProperty("second_run_seconds", std::to_string(seconds(secondRun - firstRun).count()));
}

}  // namespace
}  // namespace endtoend
