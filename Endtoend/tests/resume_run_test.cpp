// Leaving the wizard and starting it again: for each kind of file setup, the user leaves on every
// page the wizard reaches (the Exit button, the setup kept in "TRELLAN.STM"), starts the program
// again, finds the same page with the same answers, and goes on to the next page. The files the
// run leaves are those of a run without a break.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Platform/Protect.h"
#include "Platform/Resource.h"
#include "Stagemain/StagemainShared.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace endtoend {
namespace {

// A router with a firewall, its provider's addresses translated, and a web server on the LAN
// published at an address of the provider's range.
Shape FirewallWithServers()
{
    constexpr int kModel = 1045, kFirewall = 1051, kNat = 1054, kLeasedPpp = 1013;
    constexpr int kPppUser = 1024, kPppPassword = 1025, kCentralRouter = 1041;
    constexpr int kRange = 1001, kFirst = 1017, kLast = 1018, kIpAddress = 1011, kIpMask = 1012;
    constexpr int kPublish = 1039, kWebServer = 1042;
    Shape s;
    s.name = "FirewallWithPublishedServer";
    s.router = "Shop";
    s.model = {Pick(kModel, "HN-A"), Check(kFirewall), Check(kNat)};
    s.wan = {
        {"HeronSetup\\HeronSelectWANIFDState", {}},  // the on-board serial port
        {"SetupWAN\\WANDestinationDState", {}},       // a service provider
        {"SetupLayer12\\SelectEncapsulationDState", {Check(kLeasedPpp)}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "shop"), Type(kPppPassword, "Ppp-secret-4"), Type(kCentralRouter, "isp")}},
        {"SetupLayer3\\NATPoolD", {Click(kRange), Type(kFirst, "200.2.2.16"), Type(kLast, "200.2.2.30")}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "200.1.1.2"), Type(kIpMask, "255.255.255.0")}},
        {"SetupWAN\\SelectBackupDState", {}},  // no backup
        {"SetupWAN\\AnotherWANConnectionDState", {}},
        {"SetupFirewall\\InetSrvD", {Click(kPublish)}},
        {"SetupFirewall\\InetSrvTypeD", {Check(kWebServer)}},
        {"SetupFirewall\\InetSrvISPAddrsD", {Type(kWebServer, "200.2.2.20")}},  // inside the provider's range
        {"SetupFirewall\\InetSrvLANPromptD", {Type(kWebServer, "192.168.7.20")}},
    };
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.7.1"), Type(kIpMask, "255.255.255.0")}}};
    return s;
}

std::vector<Shape> ResumeShapes()
{
    std::vector<Shape> out;
    for (const Shape& s : AllShapes())
        if (s.name == "IsdnToProviderWithNatAndFirewall" || s.name == "SerialPppToCorporateWithIpx")
            out.push_back(s);
    out.push_back(FirewallWithServers());
    return out;
}

// A configuration file with its secrets opened and its object identities numbered in the order
// they appear (the numbers a model hands out depend on the objects it made and dropped before).
std::string Canonical(const std::string& cfg)
{
    std::vector<std::string> lines;
    std::istringstream in(cfg);
    std::map<std::string, std::string> ids;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (line.rfind("UniqueID=", 0) == 0)
            ids.emplace(line.substr(9), "#" + std::to_string(ids.size()));
    }
    std::string out;
    for (std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && line[0] != '[' && line[0] != ';') {
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            std::string clear;
            if (key == "UniqueIDCounter")
                continue;
            const bool sealed = platform::IsProtected(value);
            if (sealed && platform::UnprotectSecret(value, clear) == platform::SecretState::Opened)
                line = key + "=(sealed)" + clear;
            else if (key.size() > 2 && key.compare(key.size() - 2, 2, "ID") == 0 && ids.count(value))
                line = key + "=" + ids[value];
        }
        out += line + "\n";
    }
    return out;
}

// The page as the console shows it, without the frame's task list.
std::string PageOf(const std::string& view)
{
    const size_t at = view.find("\nPage:");
    return at == std::string::npos ? view : view.substr(at);
}

class ResumedRun : public WizardRunTest {
protected:
    // What a run leaves: the configuration file and the command file.
    struct Files {
        std::string cfg, commands;
    };

    Files Finish(const std::vector<Step>& steps, size_t from, const std::string& router)
    {
        Walk(std::vector<Step>(steps.begin() + static_cast<std::ptrdiff_t>(from), steps.end()));
        Files out;
        if (HasFatalFailure())
            return out;
        EXPECT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
        Settle();
        out.cfg = hub_test::ReadFile(Cwd(router + ".CFG"));
        out.commands = hub_test::ReadFile(Cwd("copy.qorv"));
        return out;
    }

    // The user presses Exit (confirming it where the page asks) and the program ends.
    void Leave()
    {
        void* window = nullptr;
        ASSERT_TRUE(m_app && SUCCEEDED(m_app->get_MainWindow(&window)) && window);
        m_session.backend.SetModalDefault(IDOK);
        const bool clicked = window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kExit);
        Settle();
        m_session.backend.SetModalDefault(IDCANCEL);
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(m_app->ExitRequested()) << View();
        EndProgram();
    }

    // The program's end: the tree, the host object and what a process keeps between its states.
    void EndProgram()
    {
        m_app->EndTree();
        Settle();
        m_app->Release();
        m_app = nullptr;
        m_session.Pump();
        CHostPC::ReleaseInstance();
        CHostPC::strCFG_FileName.Empty();
        CHostPC::strCountryName.Empty();
        CHostPC::bWrenUnListed = 0;
        CHostPC::bWren_HeronUnListed = 0;
        CHostPC::bRenewDHCPLease = 0;
        SelectedRouterInfo = RTR_INFO{};
        SplashSetupRootName.Empty();
        SelectionSetupRootName.Empty();
        AfxSetResourceHandle(nullptr);
    }

    // A fresh folder for the next run: the files of the run before removed.
    void Clean(const std::string& router)
    {
        for (const std::string& name : {router + ".CFG", std::string("copy.qorv"), std::string("TRELLAN.STM")})
            std::filesystem::remove(Cwd(name));
    }

    bool Back()
    {
        void* window = nullptr;
        if (!m_app || FAILED(m_app->get_MainWindow(&window)) || !window)
            return false;
        const bool clicked = window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kBack);
        Settle();
        return clicked;
    }

    // The router data as its configuration file holds it (see Canonical).
    std::string Settings(const std::string& file)
    {
        CRouterData* data = Data();
        if (!data)
            return "";
        CIniFile ini(Cwd(file).c_str());
        EXPECT_EQ(data->SaveConfigFile(&ini), S_OK);
        return Canonical(hub_test::ReadFile(Cwd(file)));
    }
};

class ResumeRunTest : public ResumedRun, public ::testing::WithParamInterface<Shape> {};
class ResumedModelTest : public ResumedRun {};

TEST_P(ResumeRunTest, EveryPageLeftComesBackWithItsAnswersAndTheFilesAreTheSame)
{
    const std::vector<Step> steps = FileSteps(GetParam(), Cwd("copy.qorv"));

    // The run without a break.
    ASSERT_EQ(StartWizard(), S_OK);
    const Files whole = Finish(steps, 0, GetParam().router);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(whole.cfg.empty());
    ASSERT_FALSE(whole.commands.empty());
    // One translation rule for the inside list: the router keeps only the last one.
    const std::vector<std::string> lines = CommandLines(whole.commands);
    EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("ip nat inside source list 18 ", 0) == 0; }),
              1)
        << whole.commands;
    EndProgram();
    Clean(GetParam().router);

    // The run left on each page: the last step is the end of the wizard, nothing is left there.
    ASSERT_EQ(StartWizard(), S_OK);
    for (size_t at = 0; at + 1 < steps.size(); ++at) {
        SCOPED_TRACE("left at step " + std::to_string(at) + ", " + steps[at].state);
        ASSERT_EQ(Current(), steps[at].state);
        const std::string before = View();
        Leave();
        if (HasFatalFailure())
            return;
        const bool kept = std::filesystem::exists(Cwd("TRELLAN.STM"));
        ASSERT_EQ(StartWizard(), S_OK);
        if (kept) {
            ASSERT_EQ(Current(), steps[at].state) << View();
            EXPECT_EQ(PageOf(View()), PageOf(before));
        } else {
            // Nothing was chosen yet that could be kept: the wizard starts from its beginning.
            ASSERT_LT(at, 2u) << "no setup kept on " << steps[at].state;
            Walk(std::vector<Step>(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at)));
        }
        Walk({steps[at]});
        if (HasFatalFailure())
            return;
    }
    const Files resumed = Finish(steps, steps.size() - 1, GetParam().router);
    if (HasFatalFailure())
        return;
    const std::string r = Canonical(resumed.cfg), w = Canonical(whole.cfg);
    EXPECT_TRUE(r == w) << Diff(w, r);
    EXPECT_TRUE(CommandLines(resumed.commands) == CommandLines(whole.commands))
        << Diff(whole.commands, resumed.commands);
}

// A resumed setup is built already: going back to the model page and on again without a change
// leaves the router data as the same moves do without a break (the setup is not built anew).
TEST_F(ResumedModelTest, TheModelPageAgainWithoutAChangeKeepsTheSetup)
{
    const std::vector<Step> steps = FileSteps(AllShapes().front(), Cwd("copy.qorv"));
    const auto security = std::find_if(steps.begin(), steps.end(),
                                       [](const Step& s) { return s.state == "SetupMisc\\RouterSecurity"; });
    ASSERT_NE(security, steps.end());
    std::string settings[2];
    for (bool resumed : {false, true}) {
        SCOPED_TRACE(resumed ? "resumed" : "without a break");
        ASSERT_EQ(StartWizard(), S_OK);
        Walk(std::vector<Step>(steps.begin(), security));
        if (HasFatalFailure())
            return;
        if (resumed) {
            Leave();
            if (HasFatalFailure())
                return;
            ASSERT_EQ(StartWizard(), S_OK);
            ASSERT_EQ(Current(), "SetupMisc\\RouterSecurity");
        }
        for (int presses = 0; presses < 30 && Current() != "SetupType\\QueryModel"; ++presses)
            ASSERT_TRUE(Back()) << View();
        ASSERT_EQ(Current(), "SetupType\\QueryModel");
        ASSERT_TRUE(Next());
        EXPECT_NE(Current(), "SetupType\\QueryModel") << View();
        settings[resumed] = Settings(resumed ? "resumed.cfg" : "whole.cfg");
        EndProgram();
        Clean(AllShapes().front().router);
    }
    EXPECT_TRUE(settings[1] == settings[0]) << Diff(settings[0], settings[1]);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ResumeRunTest, ::testing::ValuesIn(ResumeShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
}  // namespace endtoend
