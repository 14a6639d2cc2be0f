// Applying and testing the setup: the page in the real host and frame, the real model and its
// request engine, the router simulator on loopback; the budgets counted on the program's clock.
#include "Cmdengine/AnsweredBudget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DNSService.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/TestResults.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/TemplateFileParser.h"
#include "Hubcore/RtrInfo.h"
#include "Linkwire/RouterHeard.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Stageheron/tests/standins/SetupStandIns.h"
#include "Stageverify/SetupAndTestDlg.h"
#include "Stageverify/SetupAndTestState.h"
#include "Stageverify/VerifyMessages.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kPage = "SetupTest\\SetupAndTest";
constexpr const char* kEnd = "PageHarness\\End";

routersim::Profile Branch()
{
    routersim::Profile p;
    p.hostname = "Branch";
    p.model = "WN-H";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"}};
    return p;
}

class SetupAndTestTest : public page_test::PageTest {
protected:
    void TearDown() override
    {
        if (m_sim)
            m_sim->SetSilent(false);
        if (!m_mover.joinable())
            MoveClock();  // a cancelled request ends on the clock
        PageTest::TearDown();
        StopClock();
        m_sim.reset();
        if (m_standIns)
            dlclose(m_standIns);
    }
    // The clock moves with real time, as the session's waits for a quiet line need.
    void MoveClock()
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock);
        m_stop = false;
        m_mover = std::thread([this, clock] {
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                clock->Advance(10);
            }
        });
    }
    void StopClock()
    {
        m_stop = true;
        if (m_mover.joinable())
            m_mover.join();
    }
    bool SettleUntil(const std::function<bool()>& done)
    {
        return PageTest::SettleUntil(done, std::chrono::seconds(60));
    }
    // The model of the page is the simulator's router, its session open when connect is set.
    // With a down link: the router's Serial0 line is down, the model has it as its WAN link, and
    // the stand-in that claims a failed test comes before the page.
    void UseRouter(bool connect, bool downLink = false)
    {
        if (downLink) {
            UsePlugin("SetupStandIns");  // before the page, which replaces its stand-in
            m_standIns = dlopen(TRELLAN_BIN_DIR "/SetupStandIns.so", RTLD_NOW | RTLD_NOLOAD);
        }
        UsePlugin("Stageverify");
        UsePackage(page_test::Family::Wren);
        routersim::Profile profile = Branch();
        if (downLink)
            profile.interfaces.push_back({"Serial0", "WIC T1-DSU", "up", "down", "", ""});
        if (m_adjust)
            m_adjust(profile);
        m_sim = std::make_unique<routersim::Simulator>(profile);
        const uint16_t port = m_sim->StartTelnet();
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Branch");
        std::strcpy(info.szIPAddress, "127.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nTelnetPortNumber = port;
        info.pPackage = Package();
        ASSERT_EQ(Model().NewRouter(&info, FALSE), S_OK);
        CRouterData* data = nullptr;
        ASSERT_EQ(Model().GetRouterData(&data), S_OK);
        if (downLink) {
            // the Ethernet the PC reaches the router on, as the opening looks it up
            CInterface* ethernet = nullptr;
            ASSERT_EQ(data->AddInterface(INTERFACE_ETHERNET, &ethernet), S_OK);
            ethernet->SetInterfaceNumber(0);
            CInterface* serial = nullptr;
            ASSERT_EQ(data->AddInterface(INTERFACE_SERIAL, &serial), S_OK);
            serial->SetInterfaceNumber(0);
            ASSERT_EQ(serial->AddLayer2Node(LAYER_2_HDLC, &m_link), S_OK);
            m_link->SetDestinationType(DEST_ISP);
        }
        data->SetRouterName("Branch-7");
        data->SetPassword("Login-Pw-1");
        data->SetEnablePassword("Enable-Pw-1");
        CCurrentConnection* cc = Connection();
        ASSERT_NE(cc, nullptr);
        cc->SetUserName("opsuser");
        cc->SetPassword("Pw0rd-xq");
        cc->SetEnablePassword("En4ble-zk");
        MoveClock();
        if (connect) {
            ASSERT_EQ(Model().EstablishConnection(), E_PENDING);
            ASSERT_TRUE(SettleUntil(
                [&] { return Model().IsConnected() == S_OK && Model().GetOutstandingRequests() == 0; }));
            // the opening ran to its end: a failed one would reach the page later as "not connected"
            CInterface* connected = nullptr;
            ASSERT_EQ(cc->GetConnectedInterface(&connected), S_OK);
            ASSERT_NE(connected, nullptr);
        }
    }
    CCurrentConnection* Connection()
    {
        CRouterData* data = nullptr;
        CCurrentConnection* cc = nullptr;
        if (SUCCEEDED(Model().GetRouterData(&data)) && data)
            data->GetCurrentConnection(&cc);
        return cc;
    }
    int Complete()
    {
        int value = 0;
        if (CCurrentConnection* cc = Connection())
            cc->GetSetupAndTestComplete(&value);
        return value;
    }
    CSetupAndTestDlg* Dlg() { return dynamic_cast<CSetupAndTestDlg*>(Page()); }
    CSetupAndTestState* StateOfPage() { return dynamic_cast<CSetupAndTestState*>(State(kPage)); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
            Settle();
        }
    }
    // seconds of the clock pass while the host's messages wait (a busy PC); then the frame's one
    // late tick, handled before anything else the host has pending.
    void Elapse(int seconds)
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock);
        clock->Advance(static_cast<uint64_t>(seconds) * 1000);
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
    }
    std::string TimeShown(int id)
    {
        CString text;
        Dlg()->GetDlgItemText(id, text);
        return text.Str();
    }

    SETUP_STANDIN_LOG* StandInLog()
    {
        auto log = m_standIns ? reinterpret_cast<PFN_SetupStandInLog>(dlsym(m_standIns, "SetupStandInLog")) : nullptr;
        return log ? log() : nullptr;
    }

    // The model's provider link over the router's Serial0 (which is up), with an address, the IP
    // routing service and a name server whose test target the routing test pings.
    void ProviderLinkWithNameServer(bool routerPings)
    {
        m_adjust = [routerPings](routersim::Profile& p) {
            p.interfaces.push_back({"Serial0", "WIC T1-DSU", "up", "up", "", ""});
            p.pingSucceeds = routerPings;
        };
        UseRouter(false);
        m_adjust = nullptr;
        CRouterData* data = nullptr;
        ASSERT_EQ(Model().GetRouterData(&data), S_OK);
        CInterface* ethernet = nullptr;
        ASSERT_EQ(data->AddInterface(INTERFACE_ETHERNET, &ethernet), S_OK);
        ethernet->SetInterfaceNumber(0);
        CInterface* serial = nullptr;
        ASSERT_EQ(data->AddInterface(INTERFACE_SERIAL, &serial), S_OK);
        serial->SetInterfaceNumber(0);
        CLayer2Node* link = nullptr;
        ASSERT_EQ(serial->AddLayer2Node(LAYER_2_HDLC, &link), S_OK);
        link->SetDestinationType(DEST_ISP);
        CLayer3Node* leaf = nullptr;
        ASSERT_EQ(link->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        ASSERT_NE(ip, nullptr);
        ASSERT_EQ(ip->SetIPNetwork("200.1.1.2", "255.255.255.252"), S_OK);
        ASSERT_EQ(ip->SetStaticEnabled(1), S_OK);
        for (SERVICE_TYPE type : {SERVICE_IPROUTING, SERVICE_DNS})
            data->AddSupportedService(type);
        CService* routing = nullptr;
        ASSERT_EQ(data->AddService(SERVICE_IPROUTING, &routing), S_OK);
        auto* ipRouting = dynamic_cast<CIPRoutingService*>(routing);
        ASSERT_NE(ipRouting, nullptr);
        ASSERT_EQ(ipRouting->GenerateRouting(), S_OK);
        CService* names = nullptr;
        ASSERT_EQ(data->AddService(SERVICE_DNS, &names), S_OK);
        auto* dns = dynamic_cast<CDNSService*>(names);
        ASSERT_NE(dns, nullptr);
        ASSERT_EQ(dns->SetDNSServer("200.1.1.53", 0), S_OK);
        ASSERT_EQ(dns->SetDNSTestTarget("www.example.com"), S_OK);
        ASSERT_EQ(Model().EstablishConnection(), E_PENDING);
        ASSERT_TRUE(
            SettleUntil([&] { return Model().IsConnected() == S_OK && Model().GetOutstandingRequests() == 0; }));
    }
    // What the apply-and-test page left for the last page: whether the router was tested (-1: no
    // word at all).
    int Tested()
    {
        DWORD_PTR value = 0;
        ITLState* page = State(kPage);
        return page && SUCCEEDED(page->GetData(STATE_DATA_SETUP_TESTED, &value)) ? static_cast<int>(value) : -1;
    }

    std::unique_ptr<routersim::Simulator> m_sim;
    std::function<void(routersim::Profile&)> m_adjust;
    void* m_standIns = nullptr;
    CLayer2Node* m_link = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

TEST_F(SetupAndTestTest, TheConfigurationIsSentAndTheSetupMarkedCompleteThenNext)
{
    UseRouter(true);
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPage; }))
        << Current() << " phase " << Dlg()->Phase() << " help " << Dlg()->ShownRtfID();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Complete(), 1);
    EXPECT_GE(m_sim->SaveCount(), 1);
    bool hostname = false;
    for (const auto& line : m_sim->ReceivedLines())
        hostname = hostname || line.rfind("hostname ", 0) == 0;
    EXPECT_TRUE(hostname);
}

TEST_F(SetupAndTestTest, AFailedLinkTestGoesBackToTheClaimingStateWithTheLinkAndTheSetupJump)
{
    UseRouter(true, true);
    ASSERT_NE(StandInLog(), nullptr);
    StandInLog()->claimedTest = 0;
    ASSERT_EQ(Start("StandIn\\ClaimThenApply"), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPage; }))
        << Current() << " phase " << Dlg()->Phase() << " help " << Dlg()->ShownRtfID() << " connected "
        << (Model().IsConnected() == S_OK) << " last line "
        << (m_sim->ReceivedLines().empty() ? std::string() : m_sim->ReceivedLines().back());
    EXPECT_EQ(Current(), "StandIn\\ClaimTestFailure");
    EXPECT_EQ(StandInLog()->claimedTest, MT_TEST_INTERFACE_DOWN);
    ITLState* page = State(kPage);
    ASSERT_NE(page, nullptr);
    DWORD_PTR node = 0;
    ASSERT_EQ(page->GetData(STATE_DATA_LAYER2_NODE, &node), S_OK);
    EXPECT_EQ(node, reinterpret_cast<DWORD_PTR>(m_link));
    EXPECT_EQ(User().Text(CWizardNavBar::kJump), "&Setup");
    EXPECT_EQ(Frame()->GetJumpData(), reinterpret_cast<DWORD_PTR>(page));
    EXPECT_EQ(Complete(), 0);
}

// A failed link test that no earlier page takes to mend: the page stays and says so.
TEST_F(SetupAndTestTest, AFailedLinkTestNoPageClaimsIsToldOnThePage)
{
    UseRouter(true, true);
    ASSERT_EQ(Start(kPage), S_OK);
    EXPECT_TRUE(SettleUntil([&] { return Dlg()->ShownRtfID() == 9018; }))
        << Current() << " phase " << Dlg()->Phase() << " help " << Dlg()->ShownRtfID();
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Complete(), 0);
}

TEST_F(SetupAndTestTest, AChosenTemplateIsSentInsteadOfTheModelEvenAfterACompleteRun)
{
    UseRouter(true);
    Connection()->SetSetupAndTestComplete(1);  // a run of the model's setup is behind
    std::ofstream("branch.tpl") << "! Provider template\r\n! Kolvex Trellan Template\r\n"
                                   "hostname <name,\"Router name\",String,\"Basics\">\r\n";
    CTemplateFileParser parser;
    ASSERT_EQ(parser.SetInputFileName("branch.tpl"), S_OK);
    ASSERT_EQ(parser.SetOutputFileName("branch.out"), S_OK);
    ASSERT_EQ(parser.Parse(), S_OK);
    ASSERT_EQ(parser.SetFieldValue(0, "Tmpl-1"), S_OK);
    ASSERT_EQ(parser.Generate(), S_OK);
    ASSERT_EQ(Model().SetTFP(&parser), S_OK);

    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPage; })) << Current();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_NE(m_sim->StartupConfig().find("hostname Tmpl-1\n"), std::string::npos);
    for (const auto& line : m_sim->ReceivedLines())
        EXPECT_NE(line, "hostname Branch-7");
    Model().SetTFP(nullptr);
}

TEST_F(SetupAndTestTest, ASpentBudgetCancelsTheRunAndKeepsThePage)
{
    UseRouter(true);
    // The router stops answering and the clock stands: only the time moved here counts, not the
    // number of the frame's ticks.
    m_sim->SetSilent(true);
    StopClock();
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_EQ(Current(), kPage);
    ASSERT_NE(StateOfPage(), nullptr);
    EXPECT_EQ(StateOfPage()->Countdown(0), 180);
    EXPECT_EQ(Dlg()->Phase(), 1);
    Ticks(5);
    EXPECT_EQ(StateOfPage()->Countdown(0), 180);
    // the ticks are held while the time passes: the late one shows the time really left
    Elapse(100);
    EXPECT_EQ(StateOfPage()->Countdown(0), 80);
    EXPECT_EQ(TimeShown(CSetupAndTestDlg::kSendTime), "1 Minute, 20 Seconds Remaining");
    EXPECT_EQ(Dlg()->BarPos(CSetupAndTestDlg::kSendBar), 100);
    Elapse(79);
    EXPECT_EQ(StateOfPage()->Countdown(0), 1);
    EXPECT_EQ(Dlg()->Phase(), 1);
    EXPECT_EQ(Dlg()->BarPos(CSetupAndTestDlg::kSendBar), 179);
    Elapse(1);
    Settle();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(StateOfPage()->Countdown(i), 0) << i;
    EXPECT_EQ(Dlg()->Phase(), 0);
    EXPECT_EQ(Dlg()->ShownRtfID(), 9008);
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Complete(), 0);
    // Further ticks change nothing.
    Ticks(3);
    EXPECT_EQ(Dlg()->Phase(), 0);
}

// A router that keeps answering, however slowly, is not cut off for lack of time: its answers
// renew the budget, and the save that went out is waited for and told as the router did it.
TEST_F(SetupAndTestTest, ARouterThatKeepsAnsweringIsNotCutOffByTheBudget)
{
    UseRouter(true);
    // every answer takes a moment, and seven more seconds pass on the clock before it comes
    m_sim->SetAnswerDelayMs(200);
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_EQ(Dlg()->Phase(), 1);
    int seconds = 0;
    while (seconds < 240 && Current() == kPage && Dlg()->Phase() == 1) {
        const uint64_t heard = linkwire::HeardFromRouters().chars;
        Elapse(7);
        seconds += 7;
        ASSERT_TRUE(SettleUntil([&] { return linkwire::HeardFromRouters().chars != heard || Dlg()->Phase() != 1; }))
            << "no answer after " << seconds << " s";
        Ticks(1);  // the frame's tick after the answer
        if (Dlg()->Phase() == 1) {
            EXPECT_GT(StateOfPage()->Countdown(0), 0) << seconds << " s";
        }
    }
    // the send's budget alone would have ended the run by now
    EXPECT_GE(seconds, 180) << "the setup was too short to outlast the budget";
    m_sim->SetAnswerDelayMs(0);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPage || Dlg()->Phase() == 0; }))
        << " phase " << Dlg()->Phase() << " help " << Dlg()->ShownRtfID();
    EXPECT_EQ(Current(), kEnd) << HelpText();
    EXPECT_NE(Dlg()->ShownRtfID(), 9008);
    EXPECT_EQ(Complete(), 1);
    EXPECT_GE(m_sim->SaveCount(), 1);
}

// Past the send's own budget, while the router keeps answering, the time left is no bound: the row
// tells the commands sent so far, as they grow, over its "Max: 3 mins" figure, which is back once the
// run has ended.
TEST_F(SetupAndTestTest, ARenewedBudgetTellsTheCommandsSentNotAFixedTime)
{
    UseRouter(true);
    m_sim->SetAnswerDelayMs(200);
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_EQ(Dlg()->Phase(), 1);
    CWnd* max = Dlg()->GetDlgItem(CSetupAndTestDlg::kSendMax);
    ASSERT_NE(max, nullptr);
    std::vector<std::string> told;
    int seconds = 0;
    while (seconds < 300 && told.size() < 3 && Current() == kPage && Dlg()->Phase() == 1) {
        const uint64_t heard = linkwire::HeardFromRouters().chars;
        Elapse(7);
        seconds += 7;
        ASSERT_TRUE(SettleUntil([&] { return linkwire::HeardFromRouters().chars != heard || Dlg()->Phase() != 1; }))
            << "no answer after " << seconds << " s";
        Ticks(1);
        const std::string shown = TimeShown(CSetupAndTestDlg::kSendTime);
        if (seconds < 180 - CAnsweredBudget::kKeepWhileAnswered) {
            EXPECT_NE(shown.find("Seconds Remaining"), std::string::npos) << seconds << " s: " << shown;
            EXPECT_TRUE(max->GetStyle() & WS_VISIBLE);
        } else if (Dlg()->Phase() == 1 && shown.find("commands sent") != std::string::npos) {
            told.push_back(shown);
            EXPECT_FALSE(max->GetStyle() & WS_VISIBLE) << "the fixed maximum beside it";
        } else if (seconds > 180 + 7) {
            ADD_FAILURE() << seconds << " s into the send, past its budget: " << shown;
        }
    }
    ASSERT_EQ(told.size(), 3u) << "the setup was too short to outlast the budget";
    for (const std::string& text : told)
        EXPECT_NE(text.find(" commands sent; the router still answers."), std::string::npos) << text;
    // the count follows what goes out
    EXPECT_NE(told.front(), told.back());
    EXPECT_GT(std::stoi(told.front()), 0);
    m_sim->SetAnswerDelayMs(0);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPage || Dlg()->Phase() == 0; }));
    EXPECT_EQ(Current(), kEnd) << HelpText();
    EXPECT_TRUE(max->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(TimeShown(CSetupAndTestDlg::kSendTime), "");
}

TEST_F(SetupAndTestTest, ARouterThatCannotBeReachedStopsTheRunWithItsHelpAndNothingIsMarked)
{
    UseRouter(false);
    m_sim.reset();  // nothing listens on its port any more
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return Dlg() && Dlg()->Phase() == 0; }));
    EXPECT_EQ(Dlg()->ShownRtfID(), 9006);
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Complete(), 0);
    EXPECT_EQ(StateOfPage()->Countdown(0), 0);
}

// The routing test runs after the link test when the router has a provider link and a name
// server to try; only a run whose tests passed leaves "tested" for the last page, setup only
// never.
TEST_F(SetupAndTestTest, TheRoutingTestRunsAfterTheLinkTestAndOnlyPassedTestsCountAsTested)
{
    const struct {
        const char* what;
        bool routerPings;
        int setupOnly;
        const char* endsOn;
        UINT help;  // shown when the page stays
        int complete, tested;
        bool pinged;
    } cases[] = {
        {"the name server's test target answers", true, 0, kEnd, 0, 1, 1, true},
        {"the gateway does not answer", false, 0, kPage, 9007, 0, 0, true},
        {"setup only", true, 1, kEnd, 0, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProviderLinkWithNameServer(c.routerPings);
        if (HasFatalFailure())
            return;
        RouterData().SetSkipAllTests(c.setupOnly);
        ASSERT_EQ(Start(kPage), S_OK);
        ASSERT_TRUE(SettleUntil([&] { return Current() != kPage || (Dlg() && Dlg()->Phase() == 0); }))
            << " phase " << Dlg()->Phase() << " help " << Dlg()->ShownRtfID();
        EXPECT_EQ(Current(), c.endsOn) << HelpText() << "\n" << [&] {
            std::string t;
            for (const auto& l : m_sim->ReceivedLines())
                t += l + "\n";
            return t;
        }();
        if (c.help) {
            EXPECT_EQ(Dlg()->ShownRtfID(), static_cast<int>(c.help));
        }
        EXPECT_EQ(Complete(), c.complete);
        EXPECT_EQ(Tested(), c.tested);
        const auto lines = m_sim->ReceivedLines();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "ping www.example.com") != lines.end(), c.pinged);
        TearDown();
        SetUp();
    }
}

// A command the router refuses is named on the page, as the router's refusal, with its words.
TEST_F(SetupAndTestTest, ARefusedCommandIsNamedAsTheRoutersRefusal)
{
    m_adjust = [](routersim::Profile& p) { p.unsupported.insert("service password-encryption"); };
    UseRouter(true);
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return Dlg() && Dlg()->Phase() == 0; }));
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Dlg()->ShownRtfID(), 9012);
    const std::string help = HelpText();
    EXPECT_NE(help.find("The router refused a command."), std::string::npos) << help;
    EXPECT_NE(help.find("service password-encryption"), std::string::npos) << help;
    EXPECT_NE(help.find("% Invalid input detected at '^' marker."), std::string::npos) << help;
    EXPECT_EQ(help.find("Check the cable"), std::string::npos) << help;
    EXPECT_EQ(Complete(), 0);
    EXPECT_EQ(m_sim->SaveCount(), 0);
}

// The router opened is exchanged for another one that takes the same login: the run stops before
// it sends anything of the setup, and the page says another router answers.
TEST_F(SetupAndTestTest, AnotherRouterInItsPlaceStopsTheRunAndIsNamed)
{
    UseRouter(true);
    CCurrentConnection* cc = Connection();
    int port = 0;
    cc->get_TelnetPortNumber(&port);
    m_sim.reset();
    ASSERT_TRUE(SettleUntil([&] { return Model().IsConnected() != S_OK && Model().GetOutstandingRequests() == 0; }));
    routersim::Profile other = Branch();
    other.boardId = "FTX0420B7QZ";
    m_sim = std::make_unique<routersim::Simulator>(other);
    m_sim->StartTelnet("127.0.0.1", static_cast<uint16_t>(port));
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return Dlg() && Dlg()->Phase() == 0 && Model().GetOutstandingRequests() == 0; }));
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Dlg()->ShownRtfID(), 9019);
    EXPECT_NE(HelpText().find("Another router answers."), std::string::npos) << HelpText();
    EXPECT_EQ(Complete(), 0);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_NE(line, "configure terminal");
}

// A router that turns the session's login away is no cable to check.
TEST_F(SetupAndTestTest, ARefusedLoginIsReportedAsSuch)
{
    UseRouter(false);
    Connection()->SetPassword("Not-the-password-1");
    ASSERT_EQ(Start(kPage), S_OK);
    ASSERT_TRUE(SettleUntil([&] { return Dlg() && Dlg()->Phase() == 0; }));
    EXPECT_EQ(Dlg()->ShownRtfID(), 9013);
    EXPECT_NE(HelpText().find("The router refused the login."), std::string::npos) << HelpText();
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Complete(), 0);
}

// A request that fails without the session being lost stops the run as soon as it ends, not
// when its budget is spent, and does not send the user to the cable: the router does not save,
// or a step of the setup fails (here a routing service never worked out) and closes the session.
TEST_F(SetupAndTestTest, AFailedRequestStopsTheRunAtOnce)
{
    const struct {
        const char* what;
        bool unsaved;
    } cases[] = {{"the router does not save", true}, {"a step fails", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseRouter(true);
        if (c.unsaved) {
            m_sim->AddCommand({routersim::Mode::Privileged}, "copy LINE",
                              [](routersim::Context& r, const std::vector<std::string>&) {
                                  r.Print("%Error writing nvram (No space left on device)\n");
                              });
        } else {
            RouterData().AddSupportedService(SERVICE_IPROUTING);
            CService* routing = nullptr;
            ASSERT_EQ(RouterData().AddService(SERVICE_IPROUTING, &routing), S_OK);
        }
        ASSERT_EQ(Start(kPage), S_OK);
        // the budget (180 of the frame's ticks, a second each) is far from spent
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(SettleUntil([&] { return Model().GetOutstandingRequests() == 0 && Dlg()->Phase() == 0; }));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        EXPECT_EQ(Dlg()->Phase(), 0);
        EXPECT_EQ(StateOfPage()->Countdown(0), 0);
        EXPECT_EQ(Dlg()->ShownRtfID(), 9014) << HelpText();
        EXPECT_EQ(Current(), kPage);
        EXPECT_EQ(Complete(), 0);
        EXPECT_EQ(m_sim->SaveCount(), 0);
        TearDown();
        SetUp();
    }
}

}  // namespace
