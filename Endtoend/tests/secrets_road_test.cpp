// Every road of the wizard that ends at a router: the router's saved and running configuration hold
// only the secrets the user typed or chose in a file, never the ones an opening made up to reach a
// factory-fresh router found by discovery.
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/StartedAgain.h"

#include "Localsys/HostPC.h"
#include "Platform/Resource.h"
#include "Stagekind/SetupFileName.h"
#include "Stagemain/StagemainShared.h"
#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace endtoend {
namespace {

constexpr int kFileChoice = 1006, kFileName = 1002, kFields = 1032, kFieldValue = 1000, kReview = 1040, kSkip = 1041;
constexpr int kReadPassword = 1012, kEnablePassword = 1085;
constexpr const char* kTypeOfSetup = "SetupType\\TypeOfSetup";
constexpr const char* kFieldsPage = "SetupTFile\\TFileD";
constexpr const char* kReviewPopUp = "SetupType\\ReviewSettings";
constexpr const char* kApply = "SetupTest\\SetupAndTest";
constexpr const char* kCompleted = "SetupTest\\SetupCompleted";

// A template that gives the router its name and a LAN text, and no secret.
constexpr const char* kTemplate = "! Branch office\r\n! Kolvex Trellan Template\r\n"
                                  "hostname <Host,\"Router name\",String,\"General\">\r\n"
                                  "interface Ethernet0\r\n"
                                  " description <Lan,\"LAN text\",String,\"LAN\"> of <Host>\r\n!\r\n";

// One road: what lies in the program's folder before the wizard starts, the steps, and where the
// user leaves the wizard and starts it again ("": nowhere).
struct Road {
    std::string name;
    bool console = false;
    std::map<std::string, std::string> files;
    std::function<std::vector<Step>(const Shape&, const std::string& folder)> steps;  // folder: the program's
    std::string leaveOn;
};
void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

// The run's steps and the secrets its user types.
struct Shared : SimulatorRunTest {
    using SimulatorRunTest::kRouterName;
    using SimulatorRunTest::kTypedEnable;
    using SimulatorRunTest::kTypedPassword;
    using SimulatorRunTest::Steps;
};

Step TypedSecurity(const std::string& router)
{
    return {"SetupMisc\\RouterSecurity",
            {Type(Shared::kRouterName, router), Type(kReadPassword, Shared::kTypedPassword),
             Type(kEnablePassword, Shared::kTypedEnable)}};
}

// The template's fields get their values.
Step Fields()
{
    return {kFieldsPage,
            {Pick(kFields, "LAN text"), Type(kFieldValue, "LAN side"), Pick(kFields, "Router name"),
             Type(kFieldValue, "Tmpl-1")}};
}

// The road to a router found by discovery up to the setup type (excluded).
std::vector<Step> ToTheRouter(const Shape& shape)
{
    std::vector<Step> steps;
    for (const Step& step : RouterSteps(shape, false)) {
        if (step.state == kTypeOfSetup)
            break;
        steps.push_back(step);
    }
    return steps;
}

// A template sent to the router: the template gives no secret, so the wizard asks for them before
// the apply.
std::vector<Step> TemplateSteps(const Shape& shape, const std::string& file)
{
    std::vector<Step> steps = ToTheRouter(shape);
    if (!file.empty())
        steps.push_back({kTypeOfSetup, {Check(kFileChoice), Type(kFileName, file)}});
    steps.push_back(Fields());
    steps.push_back(TypedSecurity("Tmpl-1"));
    steps.push_back({kApply, {}, Step::Wait});
    steps.push_back({kCompleted, {}, Step::Stay});
    return steps;
}

// The template chosen on the setup-type page.
std::vector<Step> ChosenTemplate(const Shape& shape, const std::string& folder)
{
    return TemplateSteps(shape, folder + "/branch.tpl");
}

std::vector<Road> Roads()
{
    return {
        {"Pages", false, {}, [](const Shape& s, const std::string&) { return Shared::Steps(s, false); }, ""},
        {"ConsoleCable", true, {}, [](const Shape& s, const std::string&) { return Shared::Steps(s, true); }, ""},
        {"Template", false, {{"branch.tpl", kTemplate}}, ChosenTemplate, ""},
        {"Autoload", false, {{"autoload.cfg", kTemplate}},
         [](const Shape& s, const std::string&) { return TemplateSteps(s, ""); }, ""},
        {"ResumedOnTheSecurityPage", false, {{"branch.tpl", kTemplate}}, ChosenTemplate, "SetupMisc\\RouterSecurity"},
        {"ResumedOnTheFieldsPage", false, {{"branch.tpl", kTemplate}}, ChosenTemplate, kFieldsPage},
    };
}

class SecretsRun : public StartedAgainRun {
protected:
    // The user presses Exit (confirming it) and the program ends; then it starts again.
    void LeaveAndStartAgain()
    {
        Leave();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(StartWizard(), S_OK);
    }

    // The router's local users, line passwords and enable secrets in a configuration.
    struct Held {
        std::vector<std::string> users;
        int linePasswords = 0, enables = 0;
    };
    static Held Secrets(const std::string& config)
    {
        Held held;
        bool inLine = false;
        for (const std::string& line : CommandLines(config)) {
            if (!line.empty() && line[0] != ' ')
                inLine = line.rfind("line ", 0) == 0;
            if (line.rfind("username ", 0) == 0)
                held.users.push_back(line.substr(9, line.find(' ', 9) - 9));
            else if (inLine && line.rfind(" password", 0) == 0)
                ++held.linePasswords;
            else if (line.rfind("enable ", 0) == 0)
                ++held.enables;
        }
        std::sort(held.users.begin(), held.users.end());
        return held;
    }

    // What the router runs, and after it was switched off and on what it saved, holds the user
    // typed as its local user with the password typed (beside the users given), the
    // enable secret typed and no line password.
    void ExpectOnlyTheTypedSecrets(const std::string& router, std::vector<std::string> users)
    {
        users.push_back(router);
        std::sort(users.begin(), users.end());
        for (const bool saved : {false, true}) {
            SCOPED_TRACE(saved ? "saved" : "running");
            if (saved)
                m_sim->SwitchOffAndOn();
            const std::string config = saved ? m_sim->StartupConfig() : m_sim->RunningConfig();
            const Held held = Secrets(config);
            EXPECT_EQ(held.users, users) << config;
            EXPECT_EQ(held.linePasswords, 0) << config;
            EXPECT_EQ(held.enables, 1) << config;
            EXPECT_TRUE(m_sim->CheckUserPassword(router, kTypedPassword)) << config;
            EXPECT_TRUE(m_sim->CheckEnablePassword(kTypedEnable)) << config;
        }
    }
};

class SecretsRoadTest : public SecretsRun, public ::testing::WithParamInterface<Road> {};

TEST_P(SecretsRoadTest, TheRouterEndsWithOnlyTheSecretsTheUserTyped)
{
    const Road& road = GetParam();
    const Shape shape = RouterShapes()[2];
    ASSERT_EQ(shape.name, "FrameRelayToCorporate");
    if (road.console)
        ConsoleRouter(shape);
    else
        FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    // the router's own users before the run (a console router's login): this program never wrote
    // them, so an Append run keeps them
    const std::vector<std::string> own = Secrets(m_sim->RunningConfig()).users;
    for (const auto& [name, text] : road.files)
        hub_test::WriteFile(Cwd(name), text);
    const std::vector<Step> steps = road.steps(shape, Cwd());
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    auto at = steps.begin();
    if (!road.leaveOn.empty()) {
        at = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.state == road.leaveOn; });
        ASSERT_NE(at, steps.end());
        WalkSeen({steps.begin(), at});
        if (HasFatalFailure()) {
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(LeaveAndStartAgain());
    }
    WalkSeen({at, steps.end()});
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    ASSERT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
    EXPECT_NE(View().find("successfully setup"), std::string::npos) << View();
    EXPECT_GE(m_sim->SaveCount(), 1);
    const std::string router = road.files.empty() ? shape.router : "Tmpl-1";
    ExpectOnlyTheTypedSecrets(router, own);
}

// A configuration file of the same router chosen on the setup-type page, as a first run saved it
// (its secrets sealed in it) or without the router's passwords: one that gives them may skip the
// screens and the router gets them; one that does not lets no screen be skipped, and the security
// page asks for them.
struct FileRoad {
    std::string name;
    bool withSecrets;
};
void PrintTo(const FileRoad& road, std::ostream* out) { *out << road.name; }

class FileRoadTest : public SecretsRun, public ::testing::WithParamInterface<FileRoad> {};

TEST_P(FileRoadTest, TheRouterEndsWithTheFilesSecretsOrTheOnesTyped)
{
    const FileRoad& road = GetParam();
    const Shape shape = RouterShapes()[2];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    MoveClock();
    // The first run saves the router's configuration file.
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(Shared::Steps(shape, false));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
    std::string file;
    for (const std::string& line : CommandLines(hub_test::ReadFile(Cwd(shape.router + ".CFG")))) {
        const std::string key = line.substr(0, line.find('='));
        if (road.withSecrets || (key != "Password" && key != "ReadonlyPassword" && key != "EnablePassword"))
            file += line + "\r\n";
    }
    ASSERT_NE(file.find("RouterModel="), std::string::npos) << file;
    hub_test::WriteFile(Cwd("chosen.cfg"), file);
    EndProgram();
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    host->ClearRouterList(0);
    CHostPC::ReleaseInstance();

    // The same router factory-fresh again, set up from the file.
    FreshRouter(shape);
    if (HasFatalFailure())
        return;
    std::vector<Step> steps;
    for (const Step& step : Shared::Steps(shape, false)) {
        if (step.state == kTypeOfSetup) {
            steps.push_back({kTypeOfSetup, {endtoend::Check(kFileChoice), Type(kFileName, Cwd("chosen.cfg"))}});
            steps.push_back({kReviewPopUp, {Click(road.withSecrets ? kSkip : kReview)}, Step::Wait});
            continue;
        }
        // the screens skipped: on from the start of the setup
        const bool skipped = road.withSecrets && !steps.empty() && steps.back().state == kReviewPopUp;
        if (skipped && step.state != "SetupTest\\StartSetup")
            continue;
        steps.push_back(step);
    }
    ASSERT_EQ(StartWizard(), S_OK);
    const auto review = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kReviewPopUp; });
    WalkSeen({steps.begin(), review});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), kReviewPopUp) << View();
    EXPECT_EQ(page_view::DescribeControl(kSkip).find("(disabled)") == std::string::npos, road.withSecrets)
        << page_view::DescribeControl(kSkip);
    WalkSeen({review, steps.end()});
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    ASSERT_TRUE(SettleUntil([&] { return !Model() || Model()->GetOutstandingRequests() == 0; }));
    EXPECT_NE(View().find("successfully setup"), std::string::npos) << View();
    ExpectOnlyTheTypedSecrets(shape.router, {});
}

INSTANTIATE_TEST_SUITE_P(Files, FileRoadTest,
                         ::testing::Values(FileRoad{"HoldingTheSecrets", true}, FileRoad{"WithoutTheSecrets", false}),
                         [](const ::testing::TestParamInfo<FileRoad>& info) { return info.param.name; });

// On a template's road the security page stands alone in its folder: Back goes to the template's
// fields, and Next from there comes back to it.
class TemplateSecurityPageTest : public SecretsRun {};

TEST_F(TemplateSecurityPageTest, BackGoesToTheFieldsAndNextComesBackToIt)
{
    const Shape shape = RouterShapes()[2];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    hub_test::WriteFile(Cwd("branch.tpl"), kTemplate);
    const std::vector<Step> steps = ChosenTemplate(shape, Cwd());
    const auto security = std::find_if(steps.begin(), steps.end(),
                                       [](const Step& s) { return s.state == "SetupMisc\\RouterSecurity"; });
    ASSERT_NE(security, steps.end());
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen({steps.begin(), security});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), security->state) << View();
    void* window = nullptr;
    ASSERT_TRUE(SUCCEEDED(m_app->get_MainWindow(&window)) && window);
    ASSERT_TRUE(window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kBack));
    Settle();
    EXPECT_EQ(Current(), kFieldsPage) << View();
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), security->state) << View();
}

INSTANTIATE_TEST_SUITE_P(Roads, SecretsRoadTest, ::testing::ValuesIn(Roads()),
                         [](const ::testing::TestParamInfo<Road>& info) { return info.param.name; });

}  // namespace
}  // namespace endtoend
