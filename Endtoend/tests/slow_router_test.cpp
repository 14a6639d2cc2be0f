// A factory-fresh router found by discovery that answers late, or stops answering, at the opening
// (every answer of the session, or every piece it writes), at the login (the answers to what is
// typed at its prompts) or at the apply (every answer from the setup's start on, or its first
// lines' answers, past the apply's old fixed budget). A late router is set up as a prompt one is,
// within the budget the pop-up shows; at the apply a router that keeps answering is never cut off
// for lack of time, however large its setup. A silent one is told as not answering (never as
// refused or out of reach over the network), one still writing when the pop-up's budget ends as
// too slow, and the page's Next tries it again the same way.
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/StartedAgain.h"

#include "Platform/Clock.h"
#include "Stagereach/ConnectState.h"
#include "Trellan/PageView.h"

#include <chrono>
#include <functional>
#include <iterator>
#include <ostream>
#include <vector>

namespace endtoend {
namespace {

enum class At { Opening, OpeningWrites, Login, Apply };

// How a row ends: set up as a prompt router is, or told as not answering, or as too slow for the
// pop-up's budget (every answer late, for more answers than the budget has seconds for).
enum class Ends { SetUp, NotAnswering, TooSlow };

struct Row {
    const char* name;
    At at;
    int lateMs;  // below 0: the router stops answering
    Ends ends;
    bool largest = false;  // the largest road, else the first of RouterShapes()
    // at the apply: the router answers at once again after this many lines of it, enough to take
    // the apply well past the old fixed budget (0: every answer late)
    int lateLines = 0;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

constexpr const char* kConnect = "QorvConnect\\Connect";
constexpr const char* kCable = "QorvConnect\\SerialCableInstructions";
constexpr const char* kApply = "SetupTest\\SetupAndTest";
constexpr const char* kNotAnswering = "The router does not answer.";
constexpr const char* kTooSlow = "The router answers too slowly.";
// The setup's own budget for sending its configuration (seconds the setup page counts down), which
// the router's answers renew while they come.
constexpr int kApplyBudget = 180;
// The longest a row's apply may take on the real clock.
constexpr int kLongestApply = 600;

// The largest road: ISDN to a provider with address translation, a firewall, two published servers
// and a second Ethernet, some 170 lines of setup.
Shape LargestRoad()
{
    constexpr int kSwitchType = 1002, kRemoteNumber1 = 1020;
    constexpr int kPppUser = 1024, kPppPassword = 1025, kCentralRouter = 1041;
    constexpr int kPoolRange = 1001, kPoolFirst = 1017, kPoolLast = 1018, kIpAddress = 1011, kIpMask = 1012;
    constexpr int kPublish = 1039, kDmz = 1041, kWebServer = 1042, kMailServer = 1011;
    Shape s = RouterShapes()[0];
    s.name = "LargestRoad";
    s.router = "Edge";
    s.routerModel = "HN-E";
    s.routerInterfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                          {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                          {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    s.phonePorts = false;
    s.wan = {
        {"SetupWAN\\WANDestinationDState", {}},  // a service provider
        {"SetupLayer12\\LDNDState", {}},          // the line's own numbers: none
        {"SetupLayer12\\ISDNSettingsDState", {Pick(kSwitchType, "AT&T 5ESS")}},
        {"SetupLayer12\\ISDNPhoneDState", {Type(kRemoteNumber1, "5551234")}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "edge"), Type(kPppPassword, "Ppp-secret-5"), Type(kCentralRouter, "central")}},
        {"SetupWAN\\TestingConnPState", {}, Step::Wait},
        // the last address first: an empty one takes the first's network as it gets the focus
        {"SetupLayer3\\NATPoolD", {Check(kPoolRange), Type(kPoolLast, "200.2.2.30"), Type(kPoolFirst, "200.2.2.16")}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "200.1.1.2"), Type(kIpMask, "255.255.255.0")}},
        {"SetupWAN\\AnotherWANConnectionDState", {}},
        {"SetupFirewall\\InetSrvD", {Click(kPublish)}},
        {"SetupFirewall\\InetSrvIFD", {Click(kDmz)}},
        {"SetupFirewall\\InetSrvTypeD", {Check(kWebServer), Check(kMailServer)}},
        {"SetupFirewall\\InetSrvISPAddrsD", {Type(kWebServer, "200.2.2.20"), Type(kMailServer, "200.2.2.21")}},
        {"SetupFirewall\\InetSrvLANAddrsD", {}},
    };
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0")}}};
    return s;
}

class SlowRouterTest : public SimulatorRunTest, public ::testing::WithParamInterface<Row> {
protected:
    // Settles until done, up to seconds of real time (the rows wait out late answers).
    bool SettleFor(int seconds, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
            if (SettleUntil([&] { return done() || std::chrono::steady_clock::now() >= deadline; }) && done())
                return true;
        return done();
    }

    uint64_t Now() { return platform::CurrentClock()->MonotonicMs(); }

    // Next on the page before the pop-up; the pop-up's end, on the platform clock: where it left to
    // and the seconds it took, up to the end of its search.
    std::pair<std::string, double> ThroughThePopup()
    {
        const std::string from = Current();
        const uint64_t start = Now();
        const RequestWatch search(Model());
        EXPECT_TRUE(Next()) << View();
        // a pop-up that failed comes back to the page it was started from
        bool shown = false;
        EXPECT_TRUE(SettleFor(CConnectState::kBudget + 60, [&] {
            shown = shown || Current() == kConnect;
            return Current() != kConnect && (shown || Current() != from);
        })) << View();
        EXPECT_GT(search.LastBusyMs(), start) << "no search";
        return {Current(), static_cast<double>(search.LastBusyMs() - start) / 1000.0};
    }

    // The error the page shows: it tells what happened and no other story.
    static void ExpectTold(const std::string& error, const char* told)
    {
        EXPECT_NE(error.find(told), std::string::npos) << error;
        EXPECT_EQ(error.find("refused"), std::string::npos) << error;
        EXPECT_EQ(error.find("could not be reached"), std::string::npos) << error;
    }

    void Slow(const Row& row)
    {
        if (row.at == At::Login)
            m_sim->SetLoginAnswerDelayMs(row.lateMs);
        else if (row.at == At::OpeningWrites)
            m_sim->SetWriteDelayMs(row.lateMs);
        else if (row.lateMs < 0)
            m_sim->SetSilent(true);
        else
            m_sim->SetAnswerDelayMs(row.lateMs);
    }

    void Prompt()
    {
        m_sim->SetSilent(false);
        m_sim->SetAnswerDelayMs(0);
        m_sim->SetWriteDelayMs(0);
        m_sim->SetLoginAnswerDelayMs(0);
    }
};

TEST_P(SlowRouterTest, EndsOnTheRightPageWithTrueWordsWithinTheBudget)
{
    const Row& row = GetParam();
    const Shape shape = row.largest ? LargestRoad() : RouterShapes()[0];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    std::vector<Step> steps = RouterSteps(shape, false);
    const auto connect = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kConnect; });
    ASSERT_NE(connect, steps.end());

    // up to the connection type page; its Next opens the pop-up
    Walk(std::vector<Step>(steps.begin(), connect - 1));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Current(), (connect - 1)->state);
    if (row.at != At::Apply) {
        Slow(row);
        const auto [page, seconds] = ThroughThePopup();
        if (row.ends == Ends::TooSlow) {
            // the attempt ends with the budget the pop-up showed
            EXPECT_LE(seconds, CConnectState::kBudget + 5);
        } else {
            EXPECT_LT(seconds, CConnectState::kBudget) << "the pop-up's budget ran out";
        }
        if (row.ends == Ends::SetUp) {
            EXPECT_EQ(page, "SetupType\\TypeOfSetup") << View() << "\nthe router's last lines:\n" << LastLines();
            return;
        }
        ASSERT_EQ(page, kCable) << View();
        ExpectTold(page_view::ShownError(), row.ends == Ends::TooSlow ? kTooSlow : kNotAnswering);
        // the page's advice followed once the router answers again: the same way, at once (a router
        // told as too slow is switched off and on first, as the page says)
        const std::string left = "open sessions " + std::to_string(m_sim->OpenSessions()) + ", saved " +
                                 std::to_string(m_sim->SaveCount()) + ", requests " +
                                 std::to_string(Model() ? Model()->GetOutstandingRequests() : -1);
        Prompt();
        if (row.ends == Ends::TooSlow)
            m_sim->SwitchOffAndOn();
        const int sessions = m_sim->ConnectionCount();
        const int queries = m_sim->DnsQueries();
        const size_t requests = m_sim->HttpRequests().size();
        const auto [again, moreSeconds] = ThroughThePopup();
        EXPECT_EQ(again, "SetupType\\TypeOfSetup")
            << View() << "\ndiscovery queries " << queries << " -> " << m_sim->DnsQueries() << ", set-up requests "
            << requests << " -> " << m_sim->HttpRequests().size() << ", factory-fresh " << m_sim->FactoryFresh()
            << ", saved " << m_sim->SaveCount() << ", open sessions " << m_sim->OpenSessions()
            << "\nafter the first pop-up: " << left << "\nthe router's last lines:\n" << LastLines();
        EXPECT_GT(m_sim->ConnectionCount(), sessions) << "no new session over the network";
        EXPECT_LT(moreSeconds, CConnectState::kBudget);
        return;
    }

    // the whole setup up to its start, whose button starts the apply
    ASSERT_EQ(ThroughThePopup().first, (connect + 1)->state) << View();
    const auto start = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kApply; });
    ASSERT_NE(start, steps.end());
    Walk(std::vector<Step>(connect + 1, start - 1));
    ASSERT_FALSE(HasFatalFailure()) << LastLines();
    const Step& last = *(start - 1);
    ASSERT_EQ(Current(), last.state);
    Slow(row);
    const size_t sent = m_sim->ReceivedLines().size();
    const uint64_t began = Now();
    const RequestWatch apply(Model());
    for (const Action& a : last.actions)
        ASSERT_EQ(Do(a), "") << View();
    ASSERT_TRUE(SettleFor(kApplyBudget * 3, [&] { return Current() == kApply; })) << View();
    // the setup and its tests run to their end, or stop with an error on the page
    bool late = true;
    ASSERT_TRUE(SettleFor(kLongestApply, [&] {
        if (late && row.lateLines > 0 &&
            m_sim->ReceivedLines().size() - sent >= static_cast<size_t>(row.lateLines)) {
            Prompt();
            late = false;
        }
        return ApplyEnded();
    })) << View();
    const double seconds = static_cast<double>(apply.LastBusyMs() - began) / 1000.0;
    EXPECT_GT(m_sim->ReceivedLines().size(), sent) << "nothing reached the router";
    if (row.ends == Ends::SetUp) {
        EXPECT_EQ(Current(), "SetupTest\\SaveToFile") << View() << "\nthe router's last lines:\n" << LastLines()
                                                       << "\nafter " << seconds << " s";
        EXPECT_GE(m_sim->SaveCount(), 1);
        if (row.lateLines > 0) {
            EXPECT_GT(seconds, kApplyBudget) << "the late answers ended within the old fixed budget";
        }
        if (row.largest) {
            EXPECT_GE(m_sim->ReceivedLines().size() - sent, 150u) << "a setup smaller than the largest road's";
        }
        Prompt();
        return;
    }
    // stopped on the setup page, which tells why with the pop-up's words; nothing saved
    EXPECT_EQ(Current(), kApply);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    const std::string error = page_view::ShownError();
    ExpectTold(error, kNotAnswering);
    EXPECT_EQ(error.find("cannot be reached"), std::string::npos) << error;
    EXPECT_EQ(error.find("took too long"), std::string::npos) << error;
    EXPECT_LT(seconds, kApplyBudget);
    Prompt();
}

// The opening asks the router some ninety things, the setup sends some seventy lines, each waiting
// for its answer: answers 10 s late do not fit the opening's budget; the setup takes as long as its
// answers do (late ones here for the first 24 or 75 lines, some four minutes, then prompt ones).
const Row kRows[] = {
    {"OpeningLate300ms", At::Opening, 300, Ends::SetUp},
    {"OpeningLate1s", At::Opening, 1000, Ends::SetUp},
    {"OpeningLate3s", At::Opening, 3000, Ends::SetUp},
    {"OpeningLate10s", At::Opening, 10000, Ends::TooSlow},
    {"OpeningSilent", At::Opening, -1, Ends::NotAnswering},
    {"LoginLate300ms", At::Login, 300, Ends::SetUp},
    {"LoginLate1s", At::Login, 1000, Ends::SetUp},
    {"LoginLate3s", At::Login, 3000, Ends::SetUp},
    {"LoginLate10s", At::Login, 10000, Ends::SetUp},
    {"LoginSilent", At::Login, -1, Ends::NotAnswering},
    {"ApplyLate300ms", At::Apply, 300, Ends::SetUp},
    {"ApplyLate1s", At::Apply, 1000, Ends::SetUp},
    {"ApplyLate3s", At::Apply, 3000, Ends::SetUp, false, 75},
    {"ApplyLate10s", At::Apply, 10000, Ends::SetUp, false, 24},
    {"ApplySilent", At::Apply, -1, Ends::NotAnswering},
};

// Budgets that follow the work: the largest setup with every answer a second late is set up, and
// a router that writes something every 3 s, past the pop-up's budget, is told as too slow.
const Row kBudgetRows[] = {
    {"ApplyLate1sLargestSetup", At::Apply, 1000, Ends::SetUp, true},
    {"OpeningWritesLate3s", At::OpeningWrites, 3000, Ends::TooSlow},
};

std::vector<Row> AllRows()
{
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    rows.insert(rows.end(), std::begin(kBudgetRows), std::end(kBudgetRows));
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, SlowRouterTest, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// ---- A router switched off and on while the wizard was away ----
// The wizard is left while the apply sends the configuration, or as it saves it, and the router is
// switched off before it ran the line it held: switched on again it is factory-fresh. Started
// again, the apply page waits for Start; Start finds the router the way the search does and sets
// it up. A router left off is told as out of reach.

struct Away {
    const char* name;
    const char* held;  // the line the router holds as the wizard goes; it never runs
    bool backOn;       // switched on again before the wizard comes back (else it stays off)
};

void PrintTo(const Away& away, std::ostream* out) { *out << away.name; }

class SwitchedOffAndOnTest : public StartedAgainRun, public ::testing::WithParamInterface<Away> {
protected:
    static void ExpectToldUnreachable(const std::string& error)
    {
        EXPECT_NE(error.find("The router cannot be reached."), std::string::npos) << error;
        EXPECT_EQ(error.find("refused"), std::string::npos) << error;
    }
};

TEST_P(SwitchedOffAndOnTest, TheApplyStartedAgainLooksForTheRouterAsTheSearchDoes)
{
    constexpr int kStartStop = 1020;
    const Shape shape = RouterShapes()[0];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::vector<Step> steps = Steps(shape, false);
    const auto apply = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kApply; });
    ASSERT_NE(apply, steps.end());
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(std::vector<Step>(steps.begin(), apply - 1));
    ASSERT_FALSE(HasFatalFailure()) << LastLines();
    m_sim->HoldAtCommand(GetParam().held);
    Walk({*(apply - 1)});
    ASSERT_EQ(Current(), kApply) << View();
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << LastLines();
    Leave();
    if (HasFatalFailure())
        return;
    m_sim->DropHeld();
    ASSERT_TRUE(SettleUntil([&] { return m_sim->OpenSessions() == 0; })) << LastLines();
    const int queries = m_sim->DnsQueries();
    if (GetParam().backOn) {
        m_sim->SwitchOffAndOn();
        ASSERT_TRUE(m_sim->FactoryFresh());
    } else {
        m_sim->Stop();
    }

    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), kApply) << View();
    ASSERT_EQ(Do(Click(kStartStop)), "") << View();
    // the setup and its tests run to their end, or stop with an error on the page
    ASSERT_TRUE(SettleUntil([&] { return ApplyEnded(); })) << View();
    if (!GetParam().backOn) {
        // nothing answers at the address nor to discovery: out of reach, as the page says
        EXPECT_EQ(Current(), kApply);
        ExpectToldUnreachable(page_view::ShownError());
        return;
    }
    ASSERT_EQ(Current(), (apply + 1)->state) << View() << "\ndiscovery queries " << queries << " -> "
                                             << m_sim->DnsQueries() << "\nthe router's last lines:\n" << LastLines();
    EXPECT_GT(m_sim->DnsQueries(), queries) << "not looked for by discovery";
    Walk(std::vector<Step>(apply + 1, steps.end()));
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    Check(shape);
    CheckSecrets(shape);
}

const Away kAways[] = {
    {"LeftAtTheApply", "hostname ", true},
    {"LeftAtTheSave", "copy running-config", true},
    {"LeftAtTheApplyAndLeftOff", "hostname ", false},
};

INSTANTIATE_TEST_SUITE_P(Rows, SwitchedOffAndOnTest, ::testing::ValuesIn(kAways),
                         [](const ::testing::TestParamInfo<Away>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace endtoend
