// Connecting through the wizard to the router simulator: the connect pop-up, its budget and the
// pages that claim a failure, over telnet and over the console.
#include "Cmdengine/QorvMessages.h"
#include "Linkwire/Router.h"
#include "Linkwire/tests/LoopbackListener.h"
#include "Stagereach/ConnectState.h"
#include "Stagereach/RouterLoginTopic.h"
#include "Stagereach/RouterSearchDlg.h"
#include "Stageheron/tests/standins/SetupFixture.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Controls.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdlib>
#include <string>

namespace {

using setup_test::SetupTest;

constexpr const char* kConnect = "QorvConnect\\Connect";

class ConnectTest : public SetupTest {
protected:
    CConnectState* Connect() { return dynamic_cast<CConnectState*>(State(kConnect)); }
    std::string Field(int id)
    {
        CString text;
        Page()->GetDlgItem(id)->GetWindowText(text);
        return text.Str();
    }
    CONNECTION_C_TYPE Desired()
    {
        CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
        RootConnection()->GetDesiredConnectionType(&type);
        return type;
    }
};

TEST_F(ConnectTest, ARefusedLoginGoesBackToTheLoginPageWhoseCredentialsThenConnect)
{
    UseSimulator();
    Credentials("opsuser", "Wrong-1", "Wrong-2");
    SelectRouter();
    ASSERT_TRUE(WaitToLeave(kConnect)) << Current();
    EXPECT_EQ(Connect()->Reason(), 3);
    ASSERT_EQ(Current(), "QorvConnect\\Login");
    EXPECT_EQ(RootModel()->IsConnected(), S_FALSE);
    EXPECT_EQ(Page()->ShownRtfID(), 2306);
    EXPECT_EQ(Page()->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
    for (int id : {CRouterLoginTopic::kPassword, CRouterLoginTopic::kEnablePassword})
        EXPECT_TRUE(Page()->GetDlgItem(id)->GetStyle() & ES_PASSWORD) << id;
    EXPECT_EQ(log->connectedBroadcasts, 0);

    Replace(CRouterLoginTopic::kRouterName, m_profile.loginUser);
    Replace(CRouterLoginTopic::kPassword, m_profile.loginPassword);
    Replace(CRouterLoginTopic::kEnablePassword, m_profile.enablePassword);
    CWizardTopic* login = Page();
    User().Click(CWizardNavBar::kNext);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kConnect && Current() != "QorvConnect\\Login"; })) << Current();
    EXPECT_EQ(Current(), "SetupType\\SetupTypeSS");
    EXPECT_EQ(RootModel()->IsConnected(), S_OK);
    EXPECT_EQ(Connect()->Reason(), 0);
    EXPECT_EQ(log->connectedBroadcasts, 1);
    EXPECT_EQ(log->rebuilds, 1);
    // The page that held the passwords keeps none of them.
    for (int id : {CRouterLoginTopic::kRouterName, CRouterLoginTopic::kPassword, CRouterLoginTopic::kEnablePassword}) {
        CString text;
        login->GetDlgItem(id)->GetWindowText(text);
        EXPECT_TRUE(text.IsEmpty()) << id;
    }
    char user[64] = {};
    RootConnection()->GetUserName(user, sizeof user);
    EXPECT_EQ(std::string(user), m_profile.loginUser);
}

TEST_F(ConnectTest, TheLoginPageRefusesMissingOrBadValuesInOrder)
{
    UseSimulator();
    Credentials("opsuser", "Wrong-1", "Wrong-2");
    SelectRouter();
    ASSERT_TRUE(WaitToLeave(kConnect));
    ASSERT_EQ(Current(), "QorvConnect\\Login");
    const struct {
        const char* name;
        const char* password;
        const char* enable;
        int indicator;
        int help;
    } cases[] = {
        {"", "Good1", "Good2", CRouterLoginTopic::kNameIndicator, 2300},
        {"a b", "Good1", "Good2", CRouterLoginTopic::kNameIndicator, 2301},
        {"Hub", "", "Good2", CRouterLoginTopic::kPasswordIndicator, 2302},
        {"Hub", "pass|word", "Good2", CRouterLoginTopic::kPasswordIndicator, 2303},
        {"Hub", "Good1", "", CRouterLoginTopic::kEnableIndicator, 2304},
        {"Hub", "Good1", "en|able", CRouterLoginTopic::kEnableIndicator, 2305},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help);
        Replace(CRouterLoginTopic::kRouterName, c.name);
        Replace(CRouterLoginTopic::kPassword, c.password);
        Replace(CRouterLoginTopic::kEnablePassword, c.enable);
        User().Click(CWizardNavBar::kNext);
        EXPECT_EQ(Current(), "QorvConnect\\Login");
        EXPECT_EQ(Page()->ShownRtfID(), c.help);
        EXPECT_TRUE(Page()->GetDlgItem(c.indicator)->IsWindowVisible());
        char password[64] = {};
        RootConnection()->GetPassword(password, sizeof password);
        EXPECT_STREQ(password, "Wrong-1");  // nothing stored
    }
    // Typing stops at the router's limits.
    Replace(CRouterLoginTopic::kRouterName, std::string(40, 'n'));
    Replace(CRouterLoginTopic::kPassword, std::string(40, 'p'));
    EXPECT_EQ(Field(CRouterLoginTopic::kRouterName).size(), 29u);
    EXPECT_EQ(Field(CRouterLoginTopic::kPassword).size(), 25u);
    // Back keeps the credentials the model had.
    User().Click(CWizardNavBar::kBack);
    Settle();
    char password[64] = {};
    RootConnection()->GetPassword(password, sizeof password);
    EXPECT_STREQ(password, "Wrong-1");
}

TEST_F(ConnectTest, OverTheConsoleCable)
{
    auto profile = setup_test::BranchProfile();
    m_sim = std::make_unique<routersim::Simulator>(profile);
    m_profile = profile;
    ASSERT_EQ(::setenv("TRELLAN_COM1", m_sim->StartConsole().c_str(), 1), 0);
    UsePackage(page_test::Family::Wren);
    RTR_INFO& info = script->info;
    std::strcpy(info.szRouterName, "Branch");
    info.dwConnectionType = CONNECTION_C_CONSOLE;
    info.nCOMPortNumber = 1;
    info.pPackage = Package();
    RightCredentials();
    SelectRouter();
    const bool left = WaitToLeave(kConnect);
    ::unsetenv("TRELLAN_COM1");
    ASSERT_TRUE(left);
    EXPECT_EQ(Current(), "SetupType\\SetupTypeSS");
    EXPECT_EQ(RootModel()->IsConnected(), S_OK);
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    RootConnection()->GetCurrentConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_CONSOLE);
    EXPECT_EQ(log->connectedBroadcasts, 1);
}

TEST_F(ConnectTest, ARouterThatNeverAnswersSpendsTheBudgetAndTheCablePageClaimsIt)
{
    UseSimulator();
    RightCredentials();
    m_sim->SetSilent(true);
    // The clock stands still: the session's waits do not end by themselves; the budget is the
    // clock's, whatever the number of the frame's ticks.
    SelectRouter(false);
    ASSERT_EQ(Current(), kConnect);
    CConnectState* connect = Connect();
    ASSERT_NE(connect->SearchDialog(), nullptr);
    EXPECT_TRUE(connect->SearchDialog()->IsWindowVisible());
    EXPECT_EQ(connect->Budget(), CConnectState::kBudget);
    // What the abandoned attempt changes is undone.
    RootData()->SetRouterName("Half-Done");
    // the session is open and waits for the router's answer
    ASSERT_TRUE(SettleUntil([&] { return linkwire::WaitsInProgress() > 0; }));
    Ticks(5);  // ticks without time leave the budget whole
    EXPECT_EQ(connect->Budget(), CConnectState::kBudget);
    // the time passes while the ticks are held: the one late tick shows the time really left
    Elapse(CConnectState::kBudget - 1);
    EXPECT_EQ(Current(), kConnect);
    EXPECT_TRUE(connect->RequestPending());
    CString left;
    connect->SearchDialog()->GetDlgItem(CRouterSearchDlg::kTimeText)->GetWindowText(left);
    EXPECT_EQ(left.Str(), "1 Seconds Remaining");
    Elapse(1);
    ASSERT_TRUE(WaitToLeave(kConnect));
    EXPECT_EQ(Current(), "QorvConnect\\SerialCableInstructions");
    // it took the connection: reached, then silent
    EXPECT_EQ(connect->Reason(), NCR_NO_ANSWER);
    EXPECT_EQ(connect->SearchDialog(), nullptr);
    char name[64] = {};
    RootData()->GetRouterName(name, sizeof name);
    EXPECT_STREQ(name, "Branch");
    MoveClock();  // the session is closed, with the waits of a router that says nothing
    EXPECT_TRUE(SettleUntil([&] { return RootModel()->IsConnected() == S_FALSE; }));
    // The page says the router does not answer and keeps the network for the next attempt.
    EXPECT_EQ(Page()->ShownRtfID(), 2231);
    EXPECT_EQ(Page()->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
    EXPECT_EQ(Desired(), CONNECTION_C_TELNET);
    // Late reports of the abandoned attempt change nothing.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_MODEL_ROUTER_CONNECTED, 0, 0);
    Settle();
    EXPECT_EQ(Current(), "QorvConnect\\SerialCableInstructions");
    EXPECT_EQ(log->connectedBroadcasts, 0);
}

// Next on the cable page while the abandoned attempt's session is still being closed (its last
// probe waits on a router that said nothing): the new search waits for that close, which neither
// ends the new session nor cancels its search, and the router that answers again is set up.
TEST_F(ConnectTest, TheSearchAfterAnAbandonedOneWaitsForItsClose)
{
    UseSimulator();
    RightCredentials();
    m_sim->SetSilent(true);
    SelectRouter(false);
    ASSERT_EQ(Current(), kConnect);
    // the session is open and waits for the router's answer
    ASSERT_TRUE(SettleUntil([&] { return linkwire::WaitsInProgress() > 0; }));
    Elapse(CConnectState::kBudget);
    ASSERT_TRUE(WaitToLeave(kConnect));
    ASSERT_EQ(Current(), "QorvConnect\\SerialCableInstructions");
    // the clock stands still: the close's probe waits
    ASSERT_EQ(RootModel()->GetOutstandingRequests(), 1);
    const int sessions = m_sim->ConnectionCount();
    m_sim->SetSilent(false);
    Next();
    ASSERT_EQ(Current(), kConnect);
    EXPECT_FALSE(Connect()->RequestPending());
    EXPECT_EQ(RootModel()->GetOutstandingRequests(), 1);
    EXPECT_EQ(m_sim->ConnectionCount(), sessions);
    MoveClock();
    ASSERT_TRUE(WaitToLeave(kConnect));
    EXPECT_EQ(Current(), "SetupType\\SetupTypeSS") << Page()->ShownRtfID();
    EXPECT_EQ(Connect()->Reason(), 0);
    EXPECT_EQ(RootModel()->IsConnected(), S_OK);
    EXPECT_GT(m_sim->ConnectionCount(), sessions);
    EXPECT_EQ(log->connectedBroadcasts, 1);
}

TEST_F(ConnectTest, ARouterTheFamilyCannotSetUpGoesBackToTheSelection)
{
    const struct {
        const char* model;
        const char* version;
        int reason;
        int claim;  // index of 23003, 23004
    } cases[] = {{"ZX-9", "12.0(3)", 6, 1}, {"WN-H", "11.1(4)", 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        auto profile = setup_test::BranchProfile();
        profile.model = c.model;
        profile.version = c.version;
        UseSimulator(page_test::Family::Wren, profile);
        RightCredentials();
        SelectRouter();
        ASSERT_TRUE(WaitToLeave(kConnect));
        EXPECT_EQ(Connect() ? Connect()->Reason() : -1, c.reason);
        EXPECT_EQ(Current(), "ConnectTest\\Select");
        EXPECT_EQ(log->selectionClaims[c.claim], 1);
        TearDown();
        SetUp();
    }
}

}  // namespace

namespace {

class NewRouterConnectTest : public ConnectTest {
protected:
    // A factory-fresh router found by its discovery answer on loopback and set up over HTTP.
    void UseFreshRouter()
    {
        auto profile = setup_test::BranchProfile();
        profile.factoryFresh = true;
        profile.hostname = "Router";
        profile.discoveryHost = "setup.wren.test";
        profile.routerAddress = "127.0.0.1";
        UseSimulator(page_test::Family::Wren, profile);
        const uint16_t dns = m_sim->StartDns();
        const uint16_t http = m_sim->StartHttp();
        hub_test::WriteFile(Cwd("trellan.ini"),
                            "[TrellanAdmin]\r\nDiscoveryHostName=setup.wren.test\r\nDiscoveryServer=127.0.0.1\r\n"
                            "DiscoveryPort=" + std::to_string(dns) + "\r\nHTTPSetupPort=" + std::to_string(http) + "\r\n");
        RTR_INFO& info = script->info;
        info.bNewRouter = TRUE;
        script->telnetPort = info.nTelnetPortNumber;
        info.szRouterName[0] = '\0';
        info.szIPAddress[0] = '\0';
    }
};

TEST_F(NewRouterConnectTest, AFactoryFreshRouterIsFoundByDiscovery)
{
    UseFreshRouter();
    SelectRouter();
    ASSERT_TRUE(WaitToLeave(kConnect)) << Current();
    EXPECT_EQ(Connect()->Reason(), 0);
    EXPECT_EQ(Current(), "SetupType\\SetupTypeSS");
    EXPECT_EQ(RootModel()->IsConnected(), S_OK);
    EXPECT_GE(m_sim->DnsQueries(), 1);
    EXPECT_EQ(log->connectedBroadcasts, 1);
}

TEST_F(NewRouterConnectTest, OneSessionOpeningAtATime)
{
    UseFreshRouter();
    // A discovery server that hears the question and never answers: the search goes on.
    const LoopbackPort silent(SOCK_DGRAM);
    ASSERT_TRUE(silent.Ok());
    hub_test::WriteFile(Cwd("trellan.ini"), "[TrellanAdmin]\r\nDiscoveryHostName=setup.wren.test\r\n"
                                            "DiscoveryServer=127.0.0.1\r\nDiscoveryPort=" +
                                                std::to_string(silent.Port()) + "\r\n");
    auto questions = [&] {
        int count = 0;
        char buffer[1500];
        while (::recv(silent.Fd(), buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            ++count;
        return count;
    };
    SelectRouter(false);
    ASSERT_EQ(Current(), kConnect);
    int asked = 0;
    ASSERT_TRUE(SettleUntil([&] { return (asked += questions()) >= 1; }));
    // When the count passes the point where a delayed attempt would start, the running search
    // still waits: no second one is started. (The search itself may end on its own clock meanwhile,
    // so the count of requests is at most the one.)
    Elapse(CConnectState::kBudget - CConnectState::kDelayedStart + 1);
    EXPECT_EQ(Current(), kConnect);
    EXPECT_TRUE(Connect()->RequestPending());
    EXPECT_LE(RootModel()->GetOutstandingRequests(), 1);
    Elapse(CConnectState::kDelayedStart - 1);
    MoveClock();  // the cancelled search ends
    ASSERT_TRUE(WaitToLeave(kConnect));
    EXPECT_EQ(Current(), "QorvConnect\\SerialCableInstructions");
    EXPECT_EQ(Connect()->Reason(), 2);
}

}  // namespace

namespace {

// ---- A search abandoned as it closes a router found by discovery ----
// The budget runs out twice while the router holds the line after the line password the search
// made up for it (each search makes up its own): the undo of the abandoned attempt keeps what the
// router now asks for, and the next search opens the router without its being switched off and on.
TEST_F(NewRouterConnectTest, ASearchAbandonedAsItClosesTheRouterLeavesItsSecretsKnown)
{
    UseFreshRouter();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        m_sim->HoldAtCommand("end");
        if (attempt == 0)
            SelectRouter();
        else
            Next();
        ASSERT_EQ(Current(), kConnect);
        ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); }));
        Elapse(CConnectState::kBudget);
        m_sim->ReleaseHeld();
        ASSERT_TRUE(WaitToLeave(kConnect));
        ASSERT_EQ(Current(), "QorvConnect\\SerialCableInstructions");
        ASSERT_TRUE(SettleUntil([&] { return RootModel()->GetOutstandingRequests() == 0; }));
    }
    Next();
    ASSERT_TRUE(WaitToLeave(kConnect));
    EXPECT_EQ(Current(), "SetupType\\SetupTypeSS") << Page()->ShownRtfID();
    EXPECT_EQ(RootModel()->IsConnected(), S_OK);
    EXPECT_EQ(log->connectedBroadcasts, 1);
}

}  // namespace
