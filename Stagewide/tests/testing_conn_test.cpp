// The connection test pop-up against the router simulator: the phases the router reports, the
// closing animation on the tick, Skip All, and the switch of an undecided HDLC connection to PPP.
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/TestResults.h"
#include "Devstore/routerdata.h"
#include "Hubcore/RtrInfo.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Stagewide/TestingConnDlg.h"
#include "Stagewide/TestingConnPState.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/Backend.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr const char* kTest = "SetupWAN\\TestingConnPState";
constexpr const char* kEnd = "PageHarness\\End";

routersim::Profile SerialProfile()
{
    routersim::Profile p;
    p.hostname = "Branch";
    p.model = "WN-H";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"Serial0", "WIC T1-DSU", "up", "up", "", ""}};
    return p;
}

class TestingConnTest : public page_test::PageTest {
protected:
    void TearDown() override
    {
        m_stop = true;
        if (m_mover.joinable())
            m_mover.join();
        PageTest::TearDown();
        m_sim.reset();
    }
    // A serial connection of that type on a router of the simulator, connected.
    void Connect(const routersim::Profile& profile, LAYER_2_TYPE type, bool linkPages = false)
    {
        // The settings folder's other children, passed over (registered first: the real states
        // registered after them take their names).
        UsePlugin("WanStandIns");
        if (linkPages)
            UsePlugin("Stagelink");
        UsePlugin("Stagewide");
        UsePackage(page_test::Family::Wren);
        m_sim = std::make_unique<routersim::Simulator>(profile);
        RTR_INFO info;
        std::strcpy(info.szRouterName, profile.hostname.c_str());
        std::strcpy(info.szIPAddress, "127.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nCOMPortNumber = 0;
        info.nTelnetPortNumber = m_sim->StartTelnet();
        info.pPackage = Package();
        ASSERT_EQ(Model().NewRouter(&info, FALSE), S_OK);
        CCurrentConnection* cc = nullptr;
        ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
        cc->SetUserName(profile.loginUser.c_str());
        cc->SetPassword(profile.loginPassword.c_str());
        cc->SetEnablePassword(profile.enablePassword.c_str());
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_SERIAL, &itf), S_OK);
        itf->SetInterfaceNumber(0);
        ASSERT_EQ(itf->AddLayer2Node(type, &node), S_OK);
        node->SetDestinationType(DEST_ISP);
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock);
        m_mover = std::thread([this, clock] {
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                clock->Advance(100);  // ten times real time
            }
        });
        ASSERT_EQ(Model().EstablishConnection(), E_PENDING);
        ASSERT_TRUE(SettleUntil([&] { return Model().GetOutstandingRequests() == 0; }));
        SetStateData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(node));
    }
    bool SettleUntil(const std::function<bool()>& done)
    {
        return PageTest::SettleUntil(done, std::chrono::seconds(60));
    }
    CTestingConnPState* Test() { return dynamic_cast<CTestingConnPState*>(State(kTest)); }
    int SkipAllSet()
    {
        CKVTSettings* kvt = nullptr;
        int skip = 0;
        if (SUCCEEDED(RouterData().GetKVTSettings(&kvt)) && kvt)
            kvt->GetSkipTestInSetupAndTest(&skip);
        return skip;
    }

    std::unique_ptr<routersim::Simulator> m_sim;
    std::thread m_mover;
    std::atomic<bool> m_stop{false};
    CInterface* itf = nullptr;
    CLayer2Node* node = nullptr;
};

TEST_F(TestingConnTest, AWorkingLinkRunsItsPhasesClosesOnTheTickAndMovesOn)
{
    Connect(SerialProfile(), LAYER_2_HDLC);
    // The router holds the test's first line while the pop-up's start is looked at.
    m_sim->HoldAtCommand("configure terminal");
    ASSERT_EQ(Start(kTest), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); }));
    ASSERT_EQ(Current(), kTest);
    CTestingConnDlg* dialog = Test()->Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->Row(), 0);
    EXPECT_LE(dialog->Remaining(), CTestingConnPState::kBudget);  // the clock runs on meanwhile
    EXPECT_GT(dialog->Remaining(), CTestingConnPState::kBudget - 30);
    // Skip All is offered: the encapsulation was chosen.
    EXPECT_TRUE(dialog->GetDlgItem(CTestingConnDlg::kSkipAll)->IsWindowEnabled());
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return dialog->Completing() || Current() != kTest; }));
    EXPECT_EQ(Test()->Phase(), 24010u);
    EXPECT_EQ(Test()->Result(), 15019u);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kTest; }));
    EXPECT_EQ(Current(), kEnd);
    EXPECT_FALSE(dialog->IsWindowVisible());
}

TEST_F(TestingConnTest, SkipAllPassesOverThisAndEveryLaterTest)
{
    Connect(SerialProfile(), LAYER_2_HDLC);
    // The router is slow to show the line, so the test is still running when the user
    // clicks, however loaded the machine.
    m_sim->HoldAtCommand("show interface");
    ASSERT_EQ(Start(kTest), S_OK);
    ASSERT_EQ(Current(), kTest);
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); }));
    User().SetRoot(Test()->Dialog());
    ASSERT_TRUE(User().Click(CTestingConnDlg::kSkipAll));
    Settle();
    // the line out is answered before the wizard moves
    EXPECT_EQ(Current(), kTest);
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kTest; }));
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(SkipAllSet(), 1);
    int skip = 0;
    node->GetSkipTest(&skip);
    EXPECT_EQ(skip, 1);
    User().SetRoot(Frame());
    User().Click(CWizardNavBar::kBack);
    Settle();
    EXPECT_NE(Current(), kTest);  // going back passes the test over
}

TEST_F(TestingConnTest, AnUndecidedHdlcLinkThatDoesNotComeUpBecomesPpp)
{
    auto profile = SerialProfile();
    profile.pingSucceeds = false;
    Connect(profile, LAYER_2_HDLC);
    node->SetDunnoEncaps(1);
    long id = 0;
    node->GetUniqueID(&id);
    m_sim->HoldAtCommand("configure terminal");
    ASSERT_EQ(Start(kTest), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); }));
    ASSERT_EQ(Current(), kTest);
    EXPECT_FALSE(Test()->Dialog()->GetDlgItem(CTestingConnDlg::kSkipAll)->IsWindowEnabled());
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kTest; }));
    CLayer2Node* now = nullptr;
    itf->GetLayer2Node(0, &now);
    ASSERT_NE(now, nullptr);
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    now->GetType(&type);
    EXPECT_EQ(type, LAYER_2_PPP);
    long nowId = 0;
    now->GetUniqueID(&nowId);
    EXPECT_EQ(nowId, id);
    EXPECT_EQ(Current(), kEnd);
}

TEST_F(TestingConnTest, AFailureGoesBackToThePageThatClaimsIt)
{
    auto profile = SerialProfile();
    profile.interfaces[1].protocol = "down";
    Connect(profile, LAYER_2_HDLC, true);
    ASSERT_EQ(Start("SetupWAN\\WANIFSState"), S_OK);
    ASSERT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    m_sim->HoldAtCommand("configure terminal");
    User().Click(CWizardNavBar::kNext);
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); }));
    ASSERT_EQ(Current(), kTest);
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kTest; }));
    EXPECT_EQ(Test()->Result(), MT_TEST_INTERFACE_DOWN);
    EXPECT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    EXPECT_EQ(Page()->ShownRtfID(), 5100);  // a leased line
    // Fixed there, the test runs again.
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kTest);
}

// The router is exchanged for another one that takes the same login before the test runs: the
// pop-up says another router answers (not that the router does not answer) and goes back, and no
// line of the test reaches that router.
TEST_F(TestingConnTest, AnotherRouterInItsPlaceIsToldAndNotTested)
{
    auto profile = SerialProfile();
    Connect(profile, LAYER_2_HDLC, true);
    ASSERT_EQ(Start("SetupWAN\\WANIFSState"), S_OK);
    ASSERT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    CCurrentConnection* cc = nullptr;
    int port = 0;
    ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
    cc->get_TelnetPortNumber(&port);
    m_sim.reset();
    ASSERT_TRUE(SettleUntil([&] { return Model().IsConnected() != S_OK; }));
    profile.boardId = "FTX0420B7QZ";
    m_sim = std::make_unique<routersim::Simulator>(profile);
    m_sim->StartTelnet("127.0.0.1", static_cast<uint16_t>(port));
    window::HeadlessBackend& backend = window::Headless();
    const size_t boxes = backend.messageBoxes.size();
    User().Click(CWizardNavBar::kNext);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kTest && Model().GetOutstandingRequests() == 0; }));
    EXPECT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    ASSERT_EQ(backend.messageBoxes.size(), boxes + 1);
    EXPECT_NE(backend.messageBoxes.back().text.find("Another router answers"), std::string::npos)
        << backend.messageBoxes.back().text;
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_NE(line, "configure terminal");
}

TEST_F(TestingConnTest, StopEndsThePopupGoesBackAndCancelsTheRun)
{
    auto profile = SerialProfile();
    profile.pingSucceeds = false;  // the test would go on
    Connect(profile, LAYER_2_HDLC, true);
    ASSERT_EQ(Start("SetupWAN\\WANIFSState"), S_OK);
    ASSERT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    // Stop comes while the router works on the test's first line, however loaded the machine.
    m_sim->HoldAtCommand("configure terminal");
    User().Click(CWizardNavBar::kNext);
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); }));
    ASSERT_EQ(Current(), kTest);
    CTestingConnDlg* dialog = Test()->Dialog();
    User().SetRoot(dialog);
    User().Click(CTestingConnDlg::kStop);
    Settle();
    // While the test's changes go back: said so, no time left shown, the buttons waiting.
    EXPECT_TRUE(dialog->IsPuttingBack());
    CString remaining;
    dialog->GetDlgItemText(CTestingConnDlg::kRemaining, remaining);
    EXPECT_EQ(remaining.Str(), "Putting back the settings the test changed on the router.");
    EXPECT_FALSE(dialog->GetDlgItem(CTestingConnDlg::kStop)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(CTestingConnDlg::kSkipAll)->IsWindowEnabled());
    m_sim->ReleaseHeld();
    // back once the line out is answered and the test's changes are put back
    ASSERT_TRUE(SettleUntil([&] { return Current() != kTest; }));
    User().SetRoot(Frame());
    EXPECT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_FALSE(dialog->IsPuttingBack());
    EXPECT_TRUE(dialog->GetDlgItem(CTestingConnDlg::kStop)->IsWindowEnabled());
    EXPECT_EQ(Test()->Result(), 15019u);
    EXPECT_EQ(SkipAllSet(), 0);
    EXPECT_TRUE(SettleUntil([&] { return Model().GetOutstandingRequests() == 0; }));
    // What the cancelled run still reports reaches nobody that acts on it.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, 15019, reinterpret_cast<LPARAM>(node), 0);
    Settle();
    EXPECT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    // A late failure report names the connection: the page, which claims that code from the
    // test, must not take the report for a claim and write into the connection.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_QORV_TEST_CONNECTION_FAIL, reinterpret_cast<LPARAM>(node),
                                  0);
    Settle();
    EXPECT_EQ(Current(), "SetupLayer12\\SelectEncapsulationDState");
    CLayer2Node* still = nullptr;
    ASSERT_EQ(itf->GetLayer2Node(0, &still), S_OK);
    ASSERT_EQ(still, node);
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    EXPECT_EQ(node->GetType(&type), S_OK);
    EXPECT_EQ(type, LAYER_2_HDLC);
}

}  // namespace
