// A whole setup of the largest router (ISDN to a provider with address translation, a firewall,
// published servers and a second Ethernet) broken at many places of its command stream: the link
// lost, a line refused, the router silent. The user goes on wherever the wizard lets them. A run
// reads as a success only when the router saved what an unbroken run saves; otherwise nothing is
// saved, every page after the fault tells what happened, and the run ends soon after the fault.
// After every run the router holds no user, enable secret or line password the user did not type.
#include "Endtoend/tests/WizardRun.h"

#include "Cmdengine/RouterRefusal.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Platform/Clock.h"
#include "Stageverify/SetupAndTestDlg.h"
#include "Testing/RouterSim.h"
#include "Testing/RouterSimImpl.h"
#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace endtoend {
namespace {

using Fault = routersim::Simulator::LineFault;
using Clock = std::chrono::steady_clock;

// Control ids of the pages the run uses.
constexpr int kSwitchType = 1002, kRemoteNumber1 = 1020, kPppUser = 1024, kPppPassword = 1025, kCentralRouter = 1041;
constexpr int kPoolRange = 1001, kPoolFirst = 1017, kPoolLast = 1018, kIpAddress = 1011, kIpMask = 1012;
constexpr int kPublish = 1039, kDmz = 1041, kWebServer = 1042, kMailServer = 1011;
constexpr int kRouterName = 1011, kReadPassword = 1012, kEnablePassword = 1085;
constexpr int kSkipAll = 1008;

// What the user types: the router's name and passwords, and the provider's secret.
constexpr const char* kName = "Edge";
constexpr const char* kPassword = "Read-only-7";
constexpr const char* kEnable = "Enable-7x";
constexpr const char* kPppSecret = "Ppp-secret-5";

// The save that ends a configuration.
const std::string kSave = "copy running-config startup-config";

std::string FaultName(Fault f)
{
    switch (f) {
    case Fault::Drop: return "link lost";
    case Fault::Refuse: return "line refused";
    case Fault::Silence: return "router silent";
    }
    return "?";
}

// A configuration's lines in any order, without the separators and the end mark.
std::multiset<std::string> Lines(const std::string& config)
{
    std::multiset<std::string> lines;
    for (const std::string& line : CommandLines(config))
        if (line != "end" && !line.empty())
            lines.insert(line);
    return lines;
}

// The lines of a configuration whose secret is none of typed: local users, the enable secret or
// password, the lines' and the calls' passwords (as the router shows them, one-way tags or text).
std::vector<std::string> UntypedSecrets(const std::string& config, const std::vector<std::string>& typed)
{
    std::set<std::string> known;
    for (const std::string& t : typed) {
        known.insert(routersim::PasswordHash(t));
        known.insert(t);
    }
    std::vector<std::string> out;
    for (const std::string& raw : CommandLines(config)) {
        const std::string line = raw.substr(raw.find_first_not_of(' ') == std::string::npos ? 0 : raw.find_first_not_of(' '));
        std::vector<std::string> w;
        std::istringstream in(line);
        for (std::string word; in >> word;)
            w.push_back(word);
        const bool secret = std::find(w.begin(), w.end(), "password") != w.end() ||
                            std::find(w.begin(), w.end(), "secret") != w.end();
        if (secret && !known.count(w.back()))
            out.push_back(raw);
    }
    return out;
}

class FaultSweep : public WizardRunTest {
protected:
    void TearDown() override
    {
        WizardRunTest::TearDown();
        m_sim.reset();
    }
    routersim::Simulator* Router() override { return m_sim.get(); }

    // A router the PC's router list holds, on a loopback address of this process, that asks for no
    // password yet; each run gets the router afresh at the same place.
    void FreshRouter()
    {
        if (m_address.empty()) {
            const int pid = static_cast<int>(::getpid());
            m_address = "127.45." + std::to_string(pid / 250 % 250 + 1) + "." + std::to_string(pid % 250 + 1);
        }
        routersim::Profile profile;
        profile.hostname = kName;
        profile.model = "HN-E";
        // no login and no enable password yet
        profile.loginUser.clear();
        profile.loginPassword.clear();
        profile.enablePassword.clear();
        profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                              {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                              {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
        profile.unsupported.insert("pots");
        // The loopback address the PC reaches the router at is no address of its LAN.
        profile.showOutputs["show ip arp"] =
            "Protocol  Address          Age (min)  Hardware Addr   Type   Interface\n"
            "Internet  10.0.0.1                -   0010.7b3a.1c2d  ARPA   Ethernet0\n";
        m_sim.reset();
        m_sim = std::make_unique<routersim::Simulator>(profile);
        m_port = m_sim->StartTelnet(m_address, m_port);
        ASSERT_NO_FATAL_FAILURE(RecordTelnetRouter(kName, m_address, m_port));
    }

    // From the router list to the connection's test: the recorded router, then the largest setup.
    static std::vector<Step> ToTheTest()
    {
        return {
            {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, kName)}},
            {"QorvConnect\\RouterConnectionType", {}},  // the network
            {"QorvConnect\\Connect", {}, Step::Wait},
            {"SetupType\\TypeOfSetup", {}},
            {"SetupWAN\\WANDestinationDState", {}},  // a service provider
            {"SetupLayer12\\LDNDState", {}},          // the line's own numbers: none
            {"SetupLayer12\\ISDNSettingsDState", {Pick(kSwitchType, "AT&T 5ESS")}},
            {"SetupLayer12\\ISDNPhoneDState", {Type(kRemoteNumber1, "5551234")}},
            {"SetupLayer12\\PPPDState",
             {Type(kPppUser, "edge"), Type(kPppPassword, kPppSecret), Type(kCentralRouter, "central")}, Step::Stay},
        };
    }

    // After the skipped test, up to the last page of the setup.
    static std::vector<Step> AfterTheTest()
    {
        return {
            // the last address first: an empty one takes the first's network as it gets the focus
            {"SetupLayer3\\NATPoolD", {Check(kPoolRange), Type(kPoolLast, "200.2.2.30"), Type(kPoolFirst, "200.2.2.16")}},
            {"SetupLayer3\\IPD", {}},  // the provider gives the port's address
            {"SetupWAN\\AnotherWANConnectionDState", {}},
            {"SetupFirewall\\InetSrvD", {Click(kPublish)}},
            {"SetupFirewall\\InetSrvIFD", {Click(kDmz)}},
            {"SetupFirewall\\InetSrvTypeD", {Check(kWebServer), Check(kMailServer)}},
            {"SetupFirewall\\InetSrvISPAddrsD", {Type(kWebServer, "200.2.2.20"), Type(kMailServer, "200.2.2.21")}},
            {"SetupFirewall\\InetSrvLANAddrsD", {}},
            {"SetupMisc\\RouterSecurity",
             {Type(kRouterName, kName), Type(kReadPassword, kPassword), Type(kEnablePassword, kEnable)}},
            // its Next starts the setup
            {"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0")}, Step::Stay},
        };
    }

    bool NextEnabled()
    {
        void* window = nullptr;
        if (!m_app || FAILED(m_app->get_MainWindow(&window)) || !window)
            return false;
        CWizardNavBar* bar = static_cast<CWizardFrame*>(window)->GetNavBar();
        CWnd* next = bar ? bar->GetDlgItem(CWizardNavBar::kNext) : nullptr;
        return next && next->IsWindowVisible() && next->IsWindowEnabled();
    }

    // The program started and walked to the last page before the setup runs.
    void ToTheLastSetupPage()
    {
        // as on the first day: no settings file of an earlier run
        std::filesystem::remove(Cwd(std::string(kName) + ".CFG"));
        FreshRouter();
        if (HasFatalFailure())
            return;
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
        WalkSeen(ToTheTest());
        if (HasFatalFailure())
            return;
        // Skip All while the router still works out the test's first line: the test changes
        // nothing, however loaded the machine; no later test runs either
        m_sim->HoldAtCommand("configure terminal");
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), "SetupWAN\\TestingConnPState");
        ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); }));
        ASSERT_EQ(Do(Click(kSkipAll)), "");
        m_sim->ReleaseHeld();
        ASSERT_TRUE(SettleUntil([&] { return Current() != "SetupWAN\\TestingConnPState"; }));
        Walk(AfterTheTest());
    }

    // Settles until the wizard is at rest: no request of the model out and the same state for a
    // while.
    void Rest()
    {
        std::string state = Current();
        auto since = Clock::now();
        SettleUntil([&] {
            const std::string now = Current();
            if (now != state || (Model() && Model()->GetOutstandingRequests() > 0)) {
                state = now;
                since = Clock::now();
                return false;
            }
            return Clock::now() - since > std::chrono::milliseconds(300);
        });
    }

    struct Outcome {
        std::vector<std::string> stream;  // what the router received
        std::vector<std::string> pages;   // each page after the start, as the user saw it at rest
        std::string last;                 // the last page's state
        std::string error;                // the first line of the error its help shows
        int saves = 0;
        std::string saved, running;
        double seconds = -1;              // from the faulted line's arrival to the end of the run
    };

    // One setup run on a fresh router, with a fault at line `at` of what it receives (none for
    // at < 0): from the page that starts it (Next on the last setup page, or Start on the setup
    // page after a run that stopped), then Next wherever the wizard offers it.
    Outcome RunOnce(int at, Fault fault)
    {
        Outcome out;
        const bool again = Current() == "SetupTest\\SetupAndTest";
        FreshRouter();
        if (HasFatalFailure())
            return out;
        // the session with the router that was replaced is gone
        EXPECT_TRUE(SettleUntil([&] { return Model() && Model()->IsConnected() != S_OK; }));
        if (at >= 0)
            m_sim->FaultAtLine(at + 1, fault);
        // when the faulted line arrives, on the platform clock (the program's waits run on it)
        std::atomic<uint64_t> faulted{0};
        std::atomic<bool> stop{false};
        std::thread watcher([&] {
            while (at >= 0 && !stop && !faulted) {
                if (m_sim->ReceivedLines().size() > static_cast<size_t>(at))
                    faulted = platform::CurrentClock()->MonotonicMs();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const RequestWatch requests(Model());
        if (again)
            EXPECT_EQ(Do(Click(CSetupAndTestDlg::kStartStop)), "");
        else
            EXPECT_TRUE(Next());
        for (int pages = 0; pages < 12; ++pages) {
            const std::string state = Current();
            SettleUntil([&] { return Current() != state || !(Model() && Model()->GetOutstandingRequests() > 0); });
            Rest();
            out.pages.push_back(View());
            out.last = Current();
            if (out.last == "SetupTest\\SetupCompleted" || !NextEnabled())
                break;
            EXPECT_TRUE(Next()) << out.last;
        }
        stop = true;
        watcher.join();
        if (faulted)
            out.seconds = requests.LastBusyMs() > faulted
                              ? static_cast<double>(requests.LastBusyMs() - faulted) / 1000.0
                              : 0.0;
        out.stream = m_sim->ReceivedLines();
        out.error = page_view::ShownError();
        out.error = out.error.substr(0, out.error.find_first_of("\r\n"));
        out.saves = m_sim->SaveCount();
        out.saved = m_sim->StartupConfig();
        out.running = m_sim->RunningConfig();
        return out;
    }

    // A line the router could refuse: a command, not a prompt probe, a password, a control key or
    // inline help.
    static bool Refusable(const std::string& line)
    {
        return !line.empty() && line != "********" && line[0] != '^' && line.back() != '?';
    }

    static std::vector<std::string> Typed() { return {kPassword, kEnable, kPppSecret}; }

    // Walks to the setup and runs it unbroken: what the router receives and saves then.
    void Unbroken()
    {
        ToTheLastSetupPage();
        ASSERT_FALSE(HasFatalFailure());
        m_whole = RunOnce(-1, Fault::Drop);
        ASSERT_EQ(m_whole.last, "SetupTest\\SetupCompleted") << m_whole.pages.back();
        ASSERT_NE(m_whole.pages.back().find("Your router has been successfully setup."), std::string::npos)
            << m_whole.pages.back();
        ASSERT_EQ(m_whole.saves, 1);
        const auto save = std::find(m_whole.stream.begin(), m_whole.stream.end(), kSave);
        ASSERT_NE(save, m_whole.stream.end());
        // the save and the line end that answers its question
        m_end = static_cast<size_t>(save - m_whole.stream.begin()) + 1;
        ASSERT_LT(m_end, m_whole.stream.size());
        EXPECT_EQ(UntypedSecrets(m_whole.running, Typed()), std::vector<std::string>{}) << m_whole.running;
        EXPECT_EQ(UntypedSecrets(m_whole.saved, Typed()), std::vector<std::string>{}) << m_whole.saved;
    }

    // Runs the setup with a fault at each place in turn, as the user goes: after a run that
    // stopped, Start on the same page once the router is back; after one that ended, the program
    // again from its start.
    void Sweep(const std::vector<std::pair<size_t, Fault>>& places)
    {
        for (const auto& [at, fault] : places) {
            const std::string line = m_whole.stream[at];
            SCOPED_TRACE(std::to_string(at) + " \"" + line + "\", " + FaultName(fault));
            if (Current() != "SetupTest\\SetupAndTest") {
                EndWizard();
                ToTheLastSetupPage();
                ASSERT_FALSE(HasFatalFailure());
            }
            const Outcome o = RunOnce(static_cast<int>(at), fault);
            ASSERT_GT(o.stream.size(), at);
            if (line.rfind("clock set ", 0) != 0) {
                ASSERT_EQ(o.stream[at], line) << "the run went another way before the fault";
            }
            const std::string& last = o.pages.back();
            const bool success = last.find("successfully") != std::string::npos;
            if (success) {
                EXPECT_EQ(o.last, "SetupTest\\SetupCompleted");
                EXPECT_EQ(Lines(o.saved), Lines(m_whole.saved)) << Diff(m_whole.saved, o.saved);
            } else {
                EXPECT_EQ(o.saves, 0) << "saved after a run that did not end well";
                // the run stops on the setup page, which tells what happened
                EXPECT_EQ(o.pages.size(), 1u) << last;
                EXPECT_EQ(o.last, "SetupTest\\SetupAndTest");
                if (fault == Fault::Refuse) {
                    EXPECT_EQ(o.error, "The router refused a command.") << last;
                    EXPECT_NE(last.find(cmdengine::MaskCredentials(line)), std::string::npos) << last;
                } else {
                    EXPECT_EQ(o.error, "The router does not answer.") << last;
                }
            }
            EXPECT_LE(o.seconds, 15.0) << "seconds from the fault to the end of the run";
            EXPECT_EQ(UntypedSecrets(o.running, Typed()), std::vector<std::string>{}) << o.running;
            EXPECT_EQ(UntypedSecrets(o.saved, Typed()), std::vector<std::string>{}) << o.saved;
        }
        EndWizard();
    }

    // The fault for a place: a refusal needs a command (the next one); a router that stops
    // answering once its save began is waited out for the save's own time-out (45 s), so silence
    // goes before the save only (the link is lost there instead).
    std::pair<size_t, Fault> Place(size_t at, Fault fault) const
    {
        while (fault == Fault::Refuse && at < m_end && !Refusable(m_whole.stream[at]))
            ++at;
        if (fault == Fault::Silence && at + 1 >= m_end)
            fault = Fault::Drop;
        return {at, fault};
    }

    Outcome m_whole;
    size_t m_end = 0;  // the last line of the configuration: the save's answer

    std::string m_address;
    uint16_t m_port = 0;
    std::unique_ptr<routersim::Simulator> m_sim;
};

// A row of a sweep: one fault kind, and one of three slices of that kind's places (a silent router
// is waited out for its silence limit at each place).
struct SweepRow {
    Fault kind;
    size_t slice;
};
constexpr size_t kSlices = 3;

class FaultSweepRows : public FaultSweep, public ::testing::WithParamInterface<SweepRow> {
protected:
    // The row's places of a sweep whose places take the fault kinds in turn.
    std::vector<std::pair<size_t, Fault>> RowOf(const std::vector<size_t>& at) const
    {
        const Fault kinds[] = {Fault::Drop, Fault::Refuse, Fault::Silence};
        std::vector<std::pair<size_t, Fault>> places;
        size_t ofKind = 0;
        for (size_t i = 0; i < at.size(); ++i)
            if (kinds[i % 3] == GetParam().kind && ofKind++ % kSlices == GetParam().slice)
                places.push_back(Place(at[i], GetParam().kind));
        return places;
    }
};

// Places spread evenly over the whole command stream, from the login to the save; the faults take
// turns.
TEST_P(FaultSweepRows, ThirtyThreePlacesOverTheWholeStream)
{
    Unbroken();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<size_t> at;
    for (size_t i = 0; i < 33; ++i)
        at.push_back(i * m_end / 32);
    Sweep(RowOf(at));
}

// The first line of each generator (each follows the prompt probe that starts its frame).
TEST_P(FaultSweepRows, TheFirstLineOfEachGenerator)
{
    Unbroken();
    ASSERT_FALSE(HasFatalFailure());
    const auto clock = std::find_if(m_whole.stream.begin(), m_whole.stream.end(),
                                    [](const std::string& l) { return l.rfind("clock set ", 0) == 0; });
    ASSERT_NE(clock, m_whole.stream.end());
    std::vector<size_t> at;
    for (size_t i = static_cast<size_t>(clock - m_whole.stream.begin()) + 1; i <= m_end; ++i)
        if (Refusable(m_whole.stream[i]) && m_whole.stream[i - 1].empty())
            at.push_back(i);
    EXPECT_GE(at.size(), 15u);
    Sweep(RowOf(at));
}

std::vector<SweepRow> SweepRows()
{
    std::vector<SweepRow> rows;
    for (const Fault kind : {Fault::Drop, Fault::Refuse, Fault::Silence})
        for (size_t slice = 0; slice < kSlices; ++slice)
            rows.push_back({kind, slice});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultSweepRows, ::testing::ValuesIn(SweepRows()),
                         [](const ::testing::TestParamInfo<SweepRow>& info) {
                             const Fault kind = info.param.kind;
                             return std::string(kind == Fault::Drop     ? "LinkLost"
                                                : kind == Fault::Refuse ? "LineRefused"
                                                                        : "RouterSilent") +
                                    std::to_string(info.param.slice + 1);
                         });

// The setup stopped by a lost link, the user goes back to the LAN page as its page says: the
// servers' translations derived for the setup are in the model now, and the page takes its own
// unchanged address.
TEST_F(FaultSweep, BackFromAStoppedSetupTheLanPageTakesItsUnchangedAddress)
{
    ToTheLastSetupPage();
    ASSERT_FALSE(HasFatalFailure());
    const Outcome o = RunOnce(10, Fault::Drop);
    ASSERT_EQ(o.last, "SetupTest\\SetupAndTest") << o.pages.back();
    for (int i = 0; i < 4 && Current() != "SetupLayer3\\IPD"; ++i) {
        void* window = nullptr;
        ASSERT_TRUE(SUCCEEDED(m_app->get_MainWindow(&window)) && window);
        ASSERT_TRUE(window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kBack));
        Settle();
    }
    ASSERT_EQ(Current(), "SetupLayer3\\IPD") << View();
    EXPECT_NE(View().find("192.168.1.1"), std::string::npos) << View();
    ASSERT_TRUE(Next());
    EXPECT_NE(Current(), "SetupLayer3\\IPD") << View();
    // the setup it started again ends before the program does
    EXPECT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
}

}  // namespace
}  // namespace endtoend
