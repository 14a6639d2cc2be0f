// A run the router answers with a refusal of its own words, not a parser's marker, in the mode the
// line was typed in: while the run goes on, after it read what the router holds, the owner types a
// line by hand that the run's line cannot stand beside (a server published at the same inside
// address and port, a DHCP pool of the same network). The router refuses the run's line; the run
// stops on that line, as on every refusal.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/GUISetting.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Stageverify/SetupAndTestDlg.h"
#include "Testing/RouterSim.h"
#include "Trellan/PageView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace endtoend {
namespace {

constexpr int kPoolRange = 1001, kPoolFirst = 1017, kPoolLast = 1018;
constexpr int kPublish = 1039, kWebServer = 1042;
constexpr int kIpAddress = 1011, kIpMask = 1012, kDhcp = 1034, kDnsPrimary = 1032, kDnsSecondary = 1034;
constexpr const char* kServers = "SetupFirewall\\InetSrvD";
constexpr const char* kStartSetup = "SetupTest\\StartSetup";

// ISDN to a provider whose range is translated, the web server 192.168.1.20 published at
// 200.2.2.20.
Shape Publishing()
{
    Shape s = RouterShapes()[0];
    for (Step& step : s.wan)
        if (step.state == "SetupLayer3\\NATPoolD")
            // the last address first: an empty one takes the first's network as it gets the focus
            step.actions = {endtoend::Check(kPoolRange), Type(kPoolLast, "200.2.2.30"), Type(kPoolFirst, "200.2.2.16")};
    auto servers = std::find_if(s.wan.begin(), s.wan.end(), [](const Step& x) { return x.state == kServers; });
    servers->actions = {Click(kPublish)};
    s.wan.insert(servers + 1, {{"SetupFirewall\\InetSrvTypeD", {endtoend::Check(kWebServer)}},
                               {"SetupFirewall\\InetSrvISPAddrsD", {Type(kWebServer, "200.2.2.20")}},
                               {"SetupFirewall\\InetSrvLANPromptD", {Type(kWebServer, "192.168.1.20")}}});
    return s;
}

// The same router serving addresses to its LAN by DHCP, with the provider's name servers.
Shape Serving()
{
    Shape s = RouterShapes()[0];
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0"), endtoend::Check(kDhcp)}},
             {"SetupMisc\\DNSIP", {Type(kDnsPrimary, "200.1.1.53"), Type(kDnsSecondary, "200.1.1.54")}}};
    return s;
}

// A line of the run the router refuses in its own words, because of a line its owner typed by hand
// while the router worked the run's line out.
struct Refusal {
    const char* name;
    Shape (*shape)();
    const char* held;          // the start of the run's line
    const char* runsSection;   // where the run types it ("" for a global line)
    const char* ownersSection; // and the owner's line
    const char* ownersLine;
    const char* recorded;      // what no line recorded as written holds
    const char* words;         // the router's own words for its refusal
};
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

const Refusal kRefusals[] = {
    // the owner's translation of the web server, to another public address and port: a second
    // one of the same inside address and port is refused
    {"ATranslationBesideTheOwnersOfTheSameServer", Publishing, "ip nat inside source static tcp 192.168.1.20 80 ", "",
     "", "ip nat inside source static tcp 192.168.1.20 80 200.1.1.30 8080", "200.2.2.20",
     "% similar static entry (tcp 192.168.1.20 80 -> 200.1.1.30 8080) already exists"},
    // the owner's pool of the same network: the run's pool's network is refused in the pool's mode
    {"APoolNetworkBesideTheOwnersPoolOfIt", Serving, "network 192.168.1.0 255.255.255.0", "ip dhcp pool DHCPPoolLAN_0",
     "ip dhcp pool OFFICE", "network 192.168.1.0 255.255.255.0", "network 192.168.1.0",
     "%192.168.1.0/24 overlaps with pool OFFICE"},
};

// Whether config holds line in section ("" for the global lines).
bool Holds(const std::string& config, const std::string& section, const std::string& line)
{
    std::string at;
    for (const std::string& l : CommandLines(config)) {
        if (!l.empty() && l[0] != ' ')
            at = l;
        if (section.empty() ? l == line : at == section && l == " " + line)
            return true;
    }
    return false;
}

class RefusedLineRun : public SimulatorRunTest, public ::testing::WithParamInterface<Refusal> {
protected:
    // The lines of the router's record of what this program wrote that hold text.
    std::vector<std::string> RecordedWith(const std::string& text)
    {
        std::vector<std::string> found;
        CRouterData* data = Data();
        int count = 0;
        if (!data || FAILED(data->GetNumberOfGUISettings(&count)))
            return found;
        for (int i = 0; i < count; ++i) {
            CGUISetting* setting = nullptr;
            char value[CGUISetting::kLongestText + 2] = "";
            if (SUCCEEDED(data->GetGUISetting(i, &setting)) && setting &&
                setting->KeyText().rfind(CRouterData::kWrittenLineKey, 0) == 0 &&
                SUCCEEDED(setting->GetValue(value, sizeof value - 1)) && std::string(value).find(text) != std::string::npos)
                found.emplace_back(value);
        }
        return found;
    }
};

TEST_P(RefusedLineRun, StopsTheRunOnThatLine)
{
    const Refusal& r = GetParam();
    const Shape shape = r.shape();
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::vector<Step> steps = Steps(shape, false);
    const auto start = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kStartSetup; });
    ASSERT_NE(start, steps.end());
    const Step apply = *start;
    steps.erase(start, steps.end());
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(steps);
    // the owner's line comes while the router works out the run's own
    m_sim->HoldAtCommand(r.held);
    Walk({apply});
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << View();
    m_sim->ConfigLine(r.ownersSection, r.ownersLine);
    m_sim->ReleaseHeld();
    // the apply's end: the page left, or its Start offered again
    ASSERT_TRUE(SettleUntil([&] {
        return Model() && Model()->GetOutstandingRequests() == 0 &&
               (Current() != kApply ||
                page_view::DescribeControl(CSetupAndTestDlg::kStartStop).find("Start") != std::string::npos);
    })) << View();

    const std::vector<std::string> received = m_sim->ReceivedLines();
    const auto sent = std::find_if(received.begin(), received.end(),
                                   [&](const std::string& l) { return l.rfind(r.held, 0) == 0; });
    ASSERT_NE(sent, received.end()) << LastLines();
    const std::string line = *sent;

    // the run stopped on the refused line: the apply's page names it, nothing was saved
    ASSERT_EQ(Current(), kApply) << View();
    EXPECT_EQ(View().find("successfully"), std::string::npos) << View();
    const std::string error = page_view::ShownError();
    EXPECT_EQ(error.substr(0, error.find_first_of("\r\n")), "The router refused a command.") << View();
    EXPECT_NE(View().find(line), std::string::npos) << View();
    // with the router's own words
    EXPECT_NE(error.find(r.words), std::string::npos) << error;
    CString refused;
    ASSERT_EQ(Model()->GetRefusedCommand(refused), S_OK);
    EXPECT_EQ(refused.Str(), line);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    // nothing after it went out, and nothing is recorded as written
    EXPECT_EQ(std::find(sent + 1, received.end(), "copy running-config startup-config"), received.end());
    EXPECT_EQ(RecordedWith(r.recorded), std::vector<std::string>{});
    // the owner's line stands, the run's is not there
    const std::string running = m_sim->RunningConfig();
    EXPECT_TRUE(Holds(running, r.ownersSection, r.ownersLine)) << running;
    EXPECT_FALSE(Holds(running, r.runsSection, line)) << running;
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedLineRun, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace endtoend
