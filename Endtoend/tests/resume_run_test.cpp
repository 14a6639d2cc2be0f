// Leaving the wizard and starting it again: for each kind of setup, the user leaves on every page
// the wizard reaches (the Exit button, the setup kept in "TRELLAN.STM"), starts the program again,
// finds the same page with the same answers and task list, and goes on to the next page. What the
// run leaves (files, what the router received, the last page) is what a run without a break leaves.
#include "Endtoend/tests/LinuxPcRoad.h"
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/StartedAgain.h"
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Localsys/LinuxHostPC.h"
#include "Platform/Process.h"
#include "Platform/Protect.h"
#include "Platform/Resource.h"
#include "Stagekind/SetupFileName.h"
#include "Stagemain/StagemainShared.h"
#include "Testing/PrivateNetwork.h"
#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace endtoend {
namespace {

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

// A pop-up (the search, the link test) as the console shows it, less what moves on with the
// frame's ticks: its gauge (the stage's text and position) and the time left.
std::string Unticked(const std::string& view)
{
    std::istringstream in(view);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (const size_t gauge = line.find(" gauge \""); gauge != std::string::npos)
            line = line.substr(0, gauge) + " gauge";
        else if (line.find(" Seconds Remaining") != std::string::npos)
            line = "  (time left)";
        out += line + "\n";
    }
    return out;
}

// The frame's task list as the console shows it (entries and ticks).
std::string TasksOf(const std::string& view)
{
    const size_t from = view.find("Tasks:\n");
    const size_t to = view.find("\nPage:");
    return from == std::string::npos || to == std::string::npos || to < from ? "" : view.substr(from, to - from);
}

// Control ids of the setup-type page and the template's field page.
constexpr int kFileChoice = 1006, kFileName = 1002, kFields = 1032, kFieldValue = 1000, kStartStop = 1020;
constexpr const char* kApply = "SetupTest\\SetupAndTest";
// The link test pop-up's Start/Stop button.
constexpr int kTestStartStop = 1007;

// A configuration template with two fields, one of them named twice.
constexpr const char* kTemplate = "! Branch office\r\n! Kolvex Trellan Template\r\n"
                                  "hostname <Host,\"Router name\",String,\"General\">\r\n"
                                  "interface Ethernet0\r\n description <Lan,\"LAN text\",String,\"LAN\"> of <Host>\r\n!\r\n";

// The setup-type page takes the template; its fields get their values.
std::vector<Step> TemplatePages(const std::string& file)
{
    return {{"SetupType\\TypeOfSetup", {Check(kFileChoice), Type(kFileName, file)}},
            {"SetupTFile\\TFileD",
             {Pick(kFields, "LAN text"), Type(kFieldValue, "LAN side"), Pick(kFields, "Router name"),
              Type(kFieldValue, "Tmpl-1")}}};
}

// A template to a file: the template's pages between the router list and the end.
std::vector<Step> TemplateFileSteps(const std::string& file)
{
    std::vector<Step> steps = {{"SplashState", {}},
                               {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Create File for Heron Router")}}};
    for (const Step& step : TemplatePages(file))
        steps.push_back(step);
    steps.push_back({"SetupTest\\SetupCompleted", {}, Step::Stay});
    return steps;
}

// A template to a new router: the router's road with the template's pages in place of the wizard's,
// and the security page, which asks for the secrets the found router is to hold.
std::vector<Step> TemplateRouterSteps(const Shape& shape, const std::string& file)
{
    const std::vector<Step> road = RouterSteps(shape, false);
    std::vector<Step> steps;
    for (const Step& step : road) {
        if (step.state == "SetupType\\TypeOfSetup")
            break;
        steps.push_back(step);
    }
    for (const Step& step : TemplatePages(file))
        steps.push_back(step);
    steps.push_back(
        {"SetupMisc\\RouterSecurity", {Type(1011, "Tmpl-1"), Type(1012, "Read-only-7"), Type(1085, "Enable-7x")}});
    steps.push_back({kApply, {}, Step::Wait});
    steps.push_back({"SetupTest\\SetupCompleted", {}, Step::Stay});
    return steps;
}

// Where the search for a new router is left: the simulator's hold that keeps the search there.
struct SearchLeave {
    std::string name;
    std::function<void(routersim::Simulator&)> hold;
    bool http = false;  // an HTTP set-up request waits (carried out once released)
};
void PrintTo(const SearchLeave& leave, std::ostream* out) { *out << leave.name; }
constexpr const char* kConnect = "QorvConnect\\Connect";

std::vector<SearchLeave> SearchLeaves()
{
    return {
        {"AwaitingTheDnsAnswer", [](routersim::Simulator& sim) { sim.HoldDnsAnswer(); }},
        {"AfterTheDnsAnswer", [](routersim::Simulator& sim) { sim.HoldAtHttp("configure/-/line/vty/"); }, true},
        {"DuringTheHttpSetUp", [](routersim::Simulator& sim) { sim.HoldAtHttp("configure/-/enable/secret/"); }, true},
        {"DuringTheLogin", [](routersim::Simulator& sim) { sim.HoldAtCommand("enable"); }},
        {"WhileTheRouterIsClosedAgain", [](routersim::Simulator& sim) { sim.HoldAtCommand("no ip http server"); }},
    };
}

class ResumedRun : public StartedAgainRun {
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

    // A fresh folder for the next run: the files of the run before removed.
    void Clean(const std::string& router)
    {
        for (const std::string& name : {router + ".CFG", std::string("copy.qorv"), std::string("TRELLAN.STM")})
            std::filesystem::remove(Cwd(name));
    }

    // Removes what a run left beside the inputs.
    void Clear(const std::set<std::string>& inputs)
    {
        for (const std::string& name : Names())
            if (!inputs.count(name))
                std::filesystem::remove_all(Cwd(name));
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

    // The files of the program's folder, as they are now.
    std::set<std::string> Names()
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Cwd()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // What a run left in the program's folder besides what was there before it (configuration
    // files as Canonical shows them).
    std::map<std::string, std::string> Outputs(const std::set<std::string>& before)
    {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(Cwd())) {
            std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || before.count(name) || name == "TRELLAN.STM")
                continue;
            std::string text = hub_test::ReadFile(entry.path().string());
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".CFG") == 0)
                text = Canonical(text);
            out.emplace(std::move(name), std::move(text));
        }
        return out;
    }
    // The outputs of a run, one after the other.
    static std::string Listing(const std::map<std::string, std::string>& files)
    {
        std::string out;
        for (const auto& [name, text] : files)
            out += "== " + name + "\n" + text + "\n";
        return out;
    }

    // The lines the router received from its configuration on: from the configuration mode in
    // which it got its name. What a session sends as it opens (its line made ready: no time-out)
    // depends on when it was opened and is left out.
    std::vector<std::string> Configuration(size_t from)
    {
        const std::vector<std::string> lines = m_sim->ReceivedLines();
        size_t start = lines.size();
        for (size_t i = from; i < lines.size() && start == lines.size(); ++i)
            if (lines[i].rfind("hostname ", 0) == 0)
                for (size_t k = i + 1; k-- > from;)
                    if (lines[k] == "configure terminal") {
                        start = k;
                        break;
                    }
        std::vector<std::string> out;
        for (size_t i = start; i < lines.size(); ++i) {
            if (i + 2 < lines.size() && lines[i] == "configure terminal" && lines[i + 2] == "no exec-timeout" &&
                (lines[i + 1] == "line vty 0 4" || lines[i + 1] == "line con 0")) {
                out.push_back(lines[i]);
                i += 2;
                if (i + 1 < lines.size() && lines[i + 1].empty())
                    ++i;
                continue;
            }
            out.push_back(lines[i]);
        }
        return out;
    }

    // A running configuration's lines.
    std::multiset<std::string> Running() { return Lines(m_sim->RunningConfig()); }

    // Walks the step that leads into the apply with the router holding the configuration's first
    // line, so the apply page is left while it sends.
    void IntoApply(const Step& step)
    {
        m_sim->HoldAtCommand("hostname ");
        Walk({step});
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Current(), kApply) << View();
        ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << LastLines();
    }

    // A search is held at m_search's point.
    void HoldSearch() override { m_search.hold(*m_sim); }

    // Leaves the wizard on the page of each of the first count steps, starts it again and does the
    // step: the same page comes back with its answers and task list. Before a router is chosen
    // nothing is kept and the wizard starts from its beginning. A search is left, and comes back,
    // held at m_search's point; the link test is left while the router holds its first line and
    // comes back waiting for the user's Start; the apply page is left while the router holds its first
    // line, and comes back waiting for the user's Start (m_started: the router's lines before it),
    // the line let go only then.
    void LeaveOnEveryPage(const std::vector<Step>& steps, size_t count)
    {
        for (size_t at = 0; at < count && at < steps.size(); ++at) {
            SCOPED_TRACE("left at step " + std::to_string(at) + ", " + steps[at].state);
            ASSERT_EQ(Current(), steps[at].state);
            const bool searching = steps[at].state == kConnect;
            const bool linkTesting = steps[at].state == kLinkTesting;
            if (searching || linkTesting || steps[at].state == kApply) {
                ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << m_search.name << "\n" << LastLines();
            }
            const size_t carried = m_sim ? m_sim->HttpRequests().size() : 0;
            const std::string before = View();
            Leave();
            if (HasFatalFailure())
                return;
            if (linkTesting) {
                // the router takes what the left program had sent before the wizard comes back
                m_sim->ReleaseHeld();
                ASSERT_TRUE(SettleUntil([&] { return !m_sim->Holding(); }));
                for (size_t taken = SIZE_MAX; taken != m_sim->ReceivedLines().size();) {
                    taken = m_sim->ReceivedLines().size();
                    Settle();
                }
            }
            if (searching) {
                // what the router was asked is done before the wizard comes back
                m_sim->ReleaseHeld();
                if (m_search.http) {
                    ASSERT_TRUE(SettleUntil([&] { return m_sim->HttpRequests().size() > carried; }));
                }
            }
            const bool kept = std::filesystem::exists(Cwd("TRELLAN.STM"));
            const auto start = [&] { ASSERT_EQ(StartWizard(), S_OK); };
            if (searching)
                Seen(kConnect, start);
            else
                start();
            if (HasFatalFailure())
                return;
            if (!kept) {
                // Nothing was chosen yet that could be kept: the wizard starts from its beginning.
                ASSERT_LT(at, 2u) << "no setup kept on " << steps[at].state;
                Walk(std::vector<Step>(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at)));
            } else if (steps[at].state == kApply) {
                ASSERT_EQ(Current(), kApply) << View();
                m_started = m_sim->ReceivedLines().size();
                ExpectApplyWaits(m_started);
                LetTheLeftSessionEnd();
                if (HasFatalFailure())
                    return;
                Seen(kApply, [&] { ASSERT_EQ(Do(Click(kStartStop)), ""); });
            } else if (linkTesting) {
                // the link test waits for the user's Start: nothing has gone to the router
                ASSERT_EQ(Current(), kLinkTesting) << View();
                const size_t received = m_sim->ReceivedLines().size();
                EXPECT_NE(page_view::DescribeControl(kTestStartStop).find("Start Test"), std::string::npos) << View();
                EXPECT_EQ(Model() ? Model()->GetOutstandingRequests() : -1, 0);
                Settle();
                EXPECT_EQ(m_sim->ReceivedLines().size(), received);
                ASSERT_EQ(Do(Click(kTestStartStop)), "");
            } else if (!searching) {
                ASSERT_EQ(Current(), steps[at].state) << View();
                EXPECT_EQ(View(), before);
            } else {
                EXPECT_EQ(Unticked(View()), Unticked(before));
            }
            if (HasFatalFailure())
                return;
            if (at + 1 < steps.size() && steps[at + 1].state == kApply) {
                IntoApply(steps[at]);
            } else {
                // a search is left where the router holds it
                if (at + 1 < steps.size() && steps[at + 1].state == kConnect)
                    m_search.hold(*m_sim);
                else if (at + 1 < steps.size() && steps[at + 1].state == kLinkTesting)
                    m_sim->HoldAtCommand("configure terminal");
                Walk({steps[at]});
            }
            if (HasFatalFailure()) {
                if (m_sim)
                    ADD_FAILURE() << "the router's last lines:\n" << LastLines();
                return;
            }
        }
    }
    size_t m_started = 0;
    // Where a search is held: over the network, after the router answered discovery.
    SearchLeave m_search = SearchLeaves()[1];

    // Lets go of the line held for the program that went and waits until the router has ended that
    // program's session: the new one then finds the router's lines free, however slow the machine.
    void LetTheLeftSessionEnd()
    {
        m_sim->ReleaseHeld();
        ASSERT_TRUE(SettleUntil([&] { return m_sim->OpenSessions() == 0; })) << LastLines();
    }

    // The apply page of a resumed run waits for the user's Start: nothing has gone to the router.
    void ExpectApplyWaits(size_t received)
    {
        EXPECT_EQ(Current(), kApply);
        EXPECT_NE(page_view::DescribeControl(kStartStop).find("Start Test"), std::string::npos) << View();
        EXPECT_EQ(Model() ? Model()->GetOutstandingRequests() : -1, 0);
        Settle();
        EXPECT_EQ(m_sim->ReceivedLines().size(), received);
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
    const std::string last = PageOf(View());
    EndProgram();
    Clean(GetParam().router);

    // The run left on each page: the last step is the end of the wizard, nothing is left there.
    ASSERT_EQ(StartWizard(), S_OK);
    LeaveOnEveryPage(steps, steps.size() - 1);
    if (HasFatalFailure())
        return;
    const Files resumed = Finish(steps, steps.size() - 1, GetParam().router);
    if (HasFatalFailure())
        return;
    const std::string r = Canonical(resumed.cfg), w = Canonical(whole.cfg);
    EXPECT_TRUE(r == w) << Diff(w, r);
    EXPECT_TRUE(CommandLines(resumed.commands) == CommandLines(whole.commands))
        << Diff(whole.commands, resumed.commands);
    EXPECT_EQ(PageOf(View()), last);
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

// After a resume the task list is the one that was left, entries and ticks: a file setup gains no
// entry of the connection to a router.
TEST_F(ResumedModelTest, TheTaskListComesBackAsItWasLeft)
{
    const std::vector<Step> steps = FileSteps(AllShapes().front(), Cwd("copy.qorv"));
    const auto security = std::find_if(steps.begin(), steps.end(),
                                       [](const Step& s) { return s.state == "SetupMisc\\RouterSecurity"; });
    ASSERT_NE(security, steps.end());
    ASSERT_EQ(StartWizard(), S_OK);
    Walk(std::vector<Step>(steps.begin(), security));
    if (HasFatalFailure())
        return;
    const std::string before = TasksOf(View());
    ASSERT_NE(before, "") << View();
    Leave();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), security->state) << View();
    EXPECT_EQ(TasksOf(View()), before);
}

class ResumedTemplateTest : public ResumedRun {
protected:
    void SetUp() override
    {
        ResumedRun::SetUp();
        if (!HasFatalFailure())
            hub_test::WriteFile(Cwd("branch.tpl"), kTemplate);
    }
    static std::vector<Step> Until(const std::vector<Step>& steps, const std::string& state)
    {
        auto at = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.state == state; });
        return {steps.begin(), at};
    }
    static std::vector<Step> From(const std::vector<Step>& steps, const std::string& state)
    {
        auto at = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.state == state; });
        return {at, steps.end()};
    }
    // The run of steps without a break: its last page and the files it made from inputs; then the
    // program ends and those files are cleared.
    void UnbrokenRun(const std::vector<Step>& steps, const std::set<std::string>& inputs, std::string& last,
                     std::map<std::string, std::string>& made)
    {
        ASSERT_EQ(StartWizard(), S_OK);
        Walk(steps);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
        last = PageOf(View());
        made = Outputs(inputs);
        EndProgram();
        Clear(inputs);
    }
};

// A template to a file left on its field page with its values typed: the wizard comes back there
// with the template's fields and the values, and makes the configuration a run without a break
// makes.
TEST_F(ResumedTemplateTest, ATemplateLeftOnItsFieldPageComesBackWithItsFieldsAndValues)
{
    const std::vector<Step> steps = TemplateFileSteps(Cwd("branch.tpl"));
    const std::set<std::string> inputs = Names();
    std::string last;
    std::map<std::string, std::string> whole;
    ASSERT_NO_FATAL_FAILURE(UnbrokenRun(steps, inputs, last, whole));
    ASSERT_EQ(whole.count("Template.out"), 1u) << Listing(whole);
    EXPECT_NE(whole.at("Template.out").find(" description LAN side of Tmpl-1"), std::string::npos);

    ASSERT_EQ(StartWizard(), S_OK);
    Walk(Until(steps, "SetupTFile\\TFileD"));
    if (HasFatalFailure())
        return;
    std::vector<Step> rest = From(steps, "SetupTFile\\TFileD");
    for (const Action& action : rest.front().actions)
        ASSERT_EQ(Do(action), "") << View();
    const std::string before = View();
    Leave();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), "SetupTFile\\TFileD") << View();
    EXPECT_EQ(View(), before);
    rest.front().actions.clear();
    Walk(rest);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
    EXPECT_EQ(PageOf(View()), last);
    EXPECT_EQ(Listing(Outputs(inputs)), Listing(whole));
}

// A template to a file, left on every page: the same pages come back, and the configuration made
// is the one a run without a break makes.
TEST_F(ResumedTemplateTest, ATemplateToAFileLeftOnEveryPageMakesTheSameConfiguration)
{
    const std::vector<Step> steps = TemplateFileSteps(Cwd("branch.tpl"));
    const std::set<std::string> inputs = Names();
    std::string last;
    std::map<std::string, std::string> whole;
    ASSERT_NO_FATAL_FAILURE(UnbrokenRun(steps, inputs, last, whole));

    ASSERT_EQ(StartWizard(), S_OK);
    LeaveOnEveryPage(steps, steps.size() - 1);
    if (HasFatalFailure())
        return;
    Walk({steps.back()});
    EXPECT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
    EXPECT_EQ(PageOf(View()), last);
    EXPECT_EQ(Listing(Outputs(inputs)), Listing(whole));
}

class ResumedRouterTest : public ResumedRun {
protected:
    // What a run against the router leaves: the configuration it sent, what the router runs
    // afterwards and the last page.
    struct Sent {
        std::vector<std::string> configuration;
        std::multiset<std::string> running;
        std::string last;
    };
    Sent Result(size_t from)
    {
        EXPECT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
        return {Configuration(from), Running(), PageOf(View())};
    }
    // The shape's factory-fresh router found and the run walked to the apply page, which sends until
    // the router holds its first line, then the wizard left there. The answer is the apply's step in
    // *steps; the caller checks for a skip or a failure.
    std::vector<Step>::const_iterator LeftOnTheApply(const Shape& shape, std::vector<Step>* steps)
    {
        *steps = Steps(shape, false);
        const auto apply = std::find_if(steps->cbegin(), steps->cend(), [](const Step& s) { return s.state == kApply; });
        FreshRouter(shape);
        if (IsSkipped() || HasFatalFailure() || apply == steps->cend()) {
            EXPECT_NE(apply, steps->cend());
            return apply;
        }
        MoveClock();
        EXPECT_EQ(StartWizard(), S_OK);
        WalkSeen(std::vector<Step>(steps->cbegin(), apply - 1));
        IntoApply(*(apply - 1));
        if (HasFatalFailure()) {
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
            return apply;
        }
        Leave();
        return apply;
    }
    // The run without a break, then the run left on every page up to the apply page and started
    // again there, on a router factory-fresh for each: what the router received from the apply on,
    // what it runs and the last page are the same.
    void Sweep(const Shape& shape, const std::vector<Step>& steps, bool console)
    {
        const auto apply = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kApply; });
        ASSERT_NE(apply, steps.end());
        const size_t upTo = static_cast<size_t>(apply - steps.begin()) + 1;
        auto router = [&] {
            if (console)
                ConsoleRouter(shape);
            else
                FreshRouter(shape);
        };
        // A search on the console is held as it logs in.
        if (console)
            m_search = {"DuringTheLogin", [](routersim::Simulator& sim) { sim.HoldAtCommand("enable"); }};
        router();
        if (IsSkipped() || HasFatalFailure())
            return;
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
        // The apply begins as the page before it is left.
        WalkSeen(std::vector<Step>(steps.begin(), apply - 1));
        const size_t from = m_sim->ReceivedLines().size();
        IntoApply(*(apply - 1));
        if (HasFatalFailure())
            return;
        m_sim->ReleaseHeld();
        Walk(std::vector<Step>(apply, steps.end()));
        if (HasFatalFailure()) {
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
            return;
        }
        const Sent whole = Result(from);
        ASSERT_FALSE(whole.configuration.empty());
        EndProgram();
        // The same PC before its first setup: no router recorded.
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        host->ClearRouterList(0);
        CHostPC::ReleaseInstance();

        router();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(StartWizard(), S_OK);
        LeaveOnEveryPage(steps, upTo);
        if (HasFatalFailure())
            return;
        Walk(std::vector<Step>(steps.begin() + static_cast<std::ptrdiff_t>(upTo), steps.end()));
        if (HasFatalFailure())
            return;
        const Sent resumed = Result(m_started);
        if (std::getenv("ENDTOEND_ROUTER_LINES"))
            LastLines();
        EXPECT_EQ(resumed.configuration, whole.configuration);
        EXPECT_EQ(resumed.running, whole.running);
        EXPECT_EQ(resumed.last, whole.last);
    }
};

// Left on the apply page while it sends, the wizard started again shows the page waiting for the
// user's Start; nothing goes to the router before it, and the setup then ends as it would have.
TEST_F(ResumedRouterTest, TheApplyPageLeftWaitsForStartWhenTheWizardComesBack)
{
    const Shape shape = RouterShapes()[2];
    std::vector<Step> steps;
    const auto apply = LeftOnTheApply(shape, &steps);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), kApply) << View();
    ExpectApplyWaits(m_sim->ReceivedLines().size());
    // the line held for the wizard that went is let go only now
    LetTheLeftSessionEnd();
    if (HasFatalFailure())
        return;
    Seen(kApply, [&] { ASSERT_EQ(Do(Click(kStartStop)), ""); });
    if (!HasFatalFailure())
        Walk({*apply});
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    Check(shape);
    // Set up and tested: leaving now keeps nothing, and the next start is a new setup, on the
    // router list that now holds the router.
    const size_t received = m_sim->ReceivedLines().size();
    Leave();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(std::filesystem::exists(Cwd("TRELLAN.STM")));
    EXPECT_EQ(m_sim->ReceivedLines().size(), received);
    ASSERT_EQ(StartWizard(), S_OK);
    EXPECT_EQ(Current(), "SelectRouterState") << View();
    EXPECT_NE(page_view::DescribeControl(CRouterListCtrl::kControlId).find("* " + shape.router + " |"), std::string::npos)
        << View();
}

// Left on the apply page while it sends; the router is unplugged before it ran the line it held,
// and another factory-fresh router, of another model and with a serial number of its own, answers
// the discovery name at its place. Started again, the apply finds that router and leaves it alone
// (nothing of the setup sent, nothing saved, not even the discovery's set-up: its configuration,
// its lines' login and its enable secret stay as they were): the page says another router answers,
// and the setup still holds the router it started with.
TEST_F(ResumedRouterTest, AnotherRouterInItsPlaceIsNotSetUpWhenTheApplyStartsAgain)
{
    const Shape shape = RouterShapes()[0];
    const Shape otherShape = RouterShapes()[3];
    ASSERT_NE(otherShape.routerModel, shape.routerModel);
    std::vector<Step> steps;
    LeftOnTheApply(shape, &steps);
    if (IsSkipped() || HasFatalFailure())
        return;
    m_sim->DropHeld();
    ASSERT_TRUE(SettleUntil([&] { return m_sim->OpenSessions() == 0; })) << LastLines();

    routersim::Profile other = FreshProfile(shape, m_address);
    other.model = otherShape.routerModel;
    other.interfaces = otherShape.routerInterfaces;
    other.boardId = "FTX0420B7QZ";
    m_sim.reset();
    m_sim = std::make_unique<routersim::Simulator>(other);
    std::string why;
    ASSERT_TRUE(StartDiscoverable(*m_sim, m_address, Cwd("trellan.ini"), &why)) << why;
    const std::string running = m_sim->RunningConfig();

    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), kApply) << View();
    ASSERT_EQ(Do(Click(kStartStop)), "") << View();
    ASSERT_TRUE(SettleUntil([&] { return ApplyEnded(); })) << View();
    EXPECT_EQ(Current(), kApply) << View();
    const std::string error = page_view::ShownError();
    EXPECT_NE(error.find("Another router answers."), std::string::npos) << error;
    EXPECT_GT(m_sim->DnsQueries(), 0) << "not looked for by discovery";
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_sim->RunningConfig(), running);
    for (int vty = 0; vty < 5; ++vty)
        EXPECT_TRUE(m_sim->VtyLoginRequired(vty)) << vty;
    EXPECT_FALSE(m_sim->EnablePasswordSet());
    for (const std::string& request : m_sim->HttpRequests())
        EXPECT_EQ(request, "/exec/-/show/version/CR") << "the discovery's set-up reached the other router";
    const std::vector<std::string> received = m_sim->ReceivedLines();
    EXPECT_EQ(received, std::vector<std::string>{}) << LastLines();
    EXPECT_EQ(std::count(received.begin(), received.end(), "configure terminal"), 0) << LastLines();
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [](const std::string& line) { return line.rfind("hostname ", 0) == 0; }),
              0)
        << LastLines();
    char model[64] = "";
    ASSERT_NE(Data(), nullptr);
    Data()->GetRouterModel(model, sizeof model);
    EXPECT_EQ(model, shape.routerModel);
}

// A discovered router set up over telnet, and the same over the console cable, left on every page
// up to the apply.
TEST_F(ResumedRouterTest, ARouterOverTelnetLeftOnEveryPageGetsTheSameConfiguration)
{
    const Shape shape = RouterShapes()[2];
    Sweep(shape, Steps(shape, false), false);
}

TEST_F(ResumedRouterTest, ARouterOnItsConsoleLeftOnEveryPageGetsTheSameConfiguration)
{
    const Shape shape = RouterShapes()[2];
    Sweep(shape, Steps(shape, true), true);
}

// A template to a router, left on every page up to the apply.
TEST_F(ResumedRouterTest, ATemplateToARouterLeftOnEveryPageSendsTheSameLines)
{
    hub_test::WriteFile(Cwd("branch.tpl"), kTemplate);
    const Shape shape = RouterShapes()[2];
    Sweep(shape, TemplateRouterSteps(shape, Cwd("branch.tpl")), false);
}

// A setup of a discovered router whose search is left or started again.
class SearchAgainRun : public ResumedRouterTest {
protected:
    void SetUp() override
    {
        ResumedRouterTest::SetUp();
        if (HasFatalFailure())
            return;
        FreshRouter(m_shape);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_steps = SimulatorRunTest::Steps(m_shape, false);
        const auto connect = std::find_if(m_steps.begin(), m_steps.end(), [](const Step& s) { return s.state == kConnect; });
        ASSERT_NE(connect, m_steps.end());
        m_connect = static_cast<size_t>(connect - m_steps.begin());
        MoveClock();
    }

    // start() starts a search, which the router holds at the end of its login until the test has
    // seen the search page; the search ends on Type of Setup.
    void SearchEnds(const std::function<void()>& start)
    {
        m_sim->HoldAtCommand("terminal length");
        start();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding() || Current() != kConnect; }));
        ASSERT_EQ(Current(), kConnect) << View() << "\nthe router's last lines:\n" << LastLines()
                                       << "sessions " << m_sim->ConnectionCount() << ", discovery queries "
                                       << m_sim->DnsQueries() << ", HTTP requests " << m_sim->HttpRequests().size();
        m_sim->ReleaseHeld();
        ASSERT_TRUE(SettleUntil([&] { return Current() != kConnect; }));
        ASSERT_EQ(Current(), "SetupType\\TypeOfSetup") << View() << "\nthe router's last lines:\n" << LastLines();
    }

    // From Type of Setup to the end, the apply seen; the router ends set up with the user's
    // secrets.
    void FinishAndCheck()
    {
        WalkSeen(Part(m_connect + 1, m_steps.size()));
        if (HasFatalFailure()) {
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
            return;
        }
        Check(m_shape);
        CheckSecrets(m_shape);
    }

    const Shape m_shape = RouterShapes()[2];
    std::vector<Step> m_steps;
    size_t m_connect = 0;  // the search's step

    // The steps from index from up to (not with) to.
    std::vector<Step> Part(size_t from, size_t to) const
    {
        return {m_steps.begin() + static_cast<std::ptrdiff_t>(from), m_steps.begin() + static_cast<std::ptrdiff_t>(to)};
    }
};

// The search left at one point (and the router switched off and on before the wizard comes back,
// or not): started again, the search finds the router and the run ends with the router holding the
// user's secrets.
class SearchLeftTest : public SearchAgainRun, public ::testing::WithParamInterface<std::tuple<SearchLeave, bool>> {};

TEST_P(SearchLeftTest, TheSearchStartedAgainFindsTheRouter)
{
    const auto& [leave, switched] = GetParam();
    ASSERT_EQ(StartWizard(), S_OK);
    Walk(Part(0, m_connect - 1));
    if (HasFatalFailure())
        return;
    leave.hold(*m_sim);
    Walk({m_steps[m_connect - 1]});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), kConnect) << View();
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << LastLines();
    const size_t carried = m_sim->HttpRequests().size();
    Leave();
    if (HasFatalFailure())
        return;
    // What the router was asked before the wizard went is done before it comes back.
    m_sim->ReleaseHeld();
    if (leave.http) {
        ASSERT_TRUE(SettleUntil([&] { return m_sim->HttpRequests().size() > carried; }));
    }
    if (switched)
        m_sim->SwitchOffAndOn();
    // The wizard comes back searching.
    SearchEnds([&] { ASSERT_EQ(StartWizard(), S_OK); });
    if (!HasFatalFailure())
        FinishAndCheck();
}

INSTANTIATE_TEST_SUITE_P(Points, SearchLeftTest,
                         ::testing::Combine(::testing::ValuesIn(SearchLeaves()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<SearchLeave, bool>>& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_SwitchedOffAndOn" : "");
                         });

// The search ended, the wizard was left on the next page and the router switched off and on (back
// in its factory state) before the wizard came back: the router chosen again on the router list is
// found again by discovery.
class SearchAgainTest : public SearchAgainRun {};

TEST_F(SearchAgainTest, ARouterSwitchedOffAndOnIsFoundAgainWhenChosenAgain)
{
    ASSERT_EQ(StartWizard(), S_OK);
    SearchEnds([&] { Walk(Part(0, m_connect)); });
    if (HasFatalFailure())
        return;
    Leave();
    if (HasFatalFailure())
        return;
    m_sim->SwitchOffAndOn();
    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), "SetupType\\TypeOfSetup") << View();
    for (int presses = 0; presses < 10 && Current() != "SelectRouterState"; ++presses)
        ASSERT_TRUE(Back()) << View();
    ASSERT_EQ(Current(), "SelectRouterState") << View();
    SearchEnds([&] { Walk(Part(1, m_connect)); });
    if (!HasFatalFailure())
        FinishAndCheck();
}

// The search left with Back while the router holds its HTTP set-up, the router chosen again and
// Next: the search started again finds the router.
TEST_F(SearchAgainTest, ASearchLeftWithBackFindsTheRouterWhenChosenAgain)
{
    ASSERT_EQ(StartWizard(), S_OK);
    Walk(Part(0, m_connect - 1));
    if (HasFatalFailure())
        return;
    m_sim->HoldAtHttp("configure/-/line/vty/");
    Walk({m_steps[m_connect - 1]});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << View();
    for (int presses = 0; presses < 10 && Current() != "SelectRouterState"; ++presses)
        ASSERT_TRUE(Back()) << View();
    ASSERT_EQ(Current(), "SelectRouterState") << View();
    Walk(Part(1, m_connect));
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), kConnect) << View();
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kConnect; }));
    ASSERT_EQ(Current(), "SetupType\\TypeOfSetup") << View() << "\nthe router's last lines:\n" << LastLines();
    FinishAndCheck();
}

// On a Linux PC whose adapter NetworkManager manages.
class ResumedOnLinuxTest : public OnALinuxPc<ResumedRun> {
protected:
    void SetUp() override { SetUpOnLinux(true); }
    static std::vector<Step> Road(const Shape& shape) { return OnALinuxPc::Road(shape, Step::Next); }
};

// The router is set up and tested; the PC is still to take its address from the router when the
// wizard is left. Started again there, the wizard still knows the router was tested.
TEST_F(ResumedOnLinuxTest, ARouterTestedBeforeTheWizardWasLeftIsStillTestedOnItsLastPage)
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
    WalkSeen(std::vector<Step>(steps.begin(), reboot));
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    ASSERT_EQ(Current(), kReboot);
    Leave();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(StartWizard(), S_OK);
    ASSERT_EQ(Current(), kReboot) << View();
    Walk(std::vector<Step>(reboot, steps.end()));
    if (HasFatalFailure())
        return;
    EXPECT_NE(View().find("Your router has been successfully setup and tested."), std::string::npos) << View();
}

INSTANTIATE_TEST_SUITE_P(Shapes, ResumeRunTest, ::testing::ValuesIn(ResumeShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
}  // namespace endtoend
