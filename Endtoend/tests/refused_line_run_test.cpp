// A run the router answers with a refusal of its own words, not a parser's marker: while the run
// goes on, after it read what the router holds, the owner publishes a server by hand at the same
// inside address and port as the run does. The router refuses the run's translation beside the
// owner's; the run stops on that line, as on every refusal.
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
constexpr const char* kServers = "SetupFirewall\\InetSrvD";
constexpr const char* kStartSetup = "SetupTest\\StartSetup";

// The owner's own translation of the web server, to another public address and port.
constexpr const char* kOwnersStatic = "ip nat inside source static tcp 192.168.1.20 80 200.1.1.30 8080";
// The start of the run's translation of the same server.
constexpr const char* kRunsStatic = "ip nat inside source static tcp 192.168.1.20 80 ";

class RefusedLineRun : public SimulatorRunTest {
protected:
    // ISDN to a provider whose range is translated, the web server 192.168.1.20 published at
    // 200.2.2.20.
    static Shape Publishing()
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

TEST_F(RefusedLineRun, ATranslationBesideTheOwnersOfTheSameServerStopsTheRunOnThatLine)
{
    const Shape shape = Publishing();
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
    // the owner's translation comes while the router works out the run's own
    m_sim->HoldAtCommand(kRunsStatic);
    Walk({apply});
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << View();
    m_sim->ConfigLine("", kOwnersStatic);
    m_sim->ReleaseHeld();
    // the apply's end: the page left, or its Start offered again
    ASSERT_TRUE(SettleUntil([&] {
        return Model() && Model()->GetOutstandingRequests() == 0 &&
               (Current() != kApply ||
                page_view::DescribeControl(CSetupAndTestDlg::kStartStop).find("Start") != std::string::npos);
    })) << View();

    const std::vector<std::string> received = m_sim->ReceivedLines();
    const auto sent = std::find_if(received.begin(), received.end(),
                                   [](const std::string& l) { return l.rfind(kRunsStatic, 0) == 0; });
    ASSERT_NE(sent, received.end()) << LastLines();
    const std::string line = *sent;

    // the run stopped on the refused line: the apply's page names it, nothing was saved
    ASSERT_EQ(Current(), kApply) << View();
    EXPECT_EQ(View().find("successfully"), std::string::npos) << View();
    const std::string error = page_view::ShownError();
    EXPECT_EQ(error.substr(0, error.find_first_of("\r\n")), "The router refused a command.") << View();
    EXPECT_NE(View().find(line), std::string::npos) << View();
    // with the router's own words
    EXPECT_NE(error.find("% similar static entry (tcp 192.168.1.20 80 -> 200.1.1.30 8080) already exists"),
              std::string::npos)
        << error;
    CString refused;
    ASSERT_EQ(Model()->GetRefusedCommand(refused), S_OK);
    EXPECT_EQ(refused.Str(), line);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    // nothing after it went out, and nothing is recorded as written
    EXPECT_EQ(std::find(sent + 1, received.end(), "copy running-config startup-config"), received.end());
    EXPECT_EQ(RecordedWith("200.2.2.20"), std::vector<std::string>{});
    // the owner's translation stands, the run's is not there
    const std::string running = m_sim->RunningConfig();
    EXPECT_NE(running.find(kOwnersStatic), std::string::npos) << running;
    EXPECT_EQ(running.find(line), std::string::npos) << running;
}

}  // namespace
}  // namespace endtoend
