// The WAN link test against a discovered router: left half-way and started again, after the router
// was switched off and on, and what it leaves on the router; the exit question's words against
// what leaving keeps.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/StartedAgain.h"
#include "Endtoend/tests/WizardRun.h"

#include "Hubcore/Model.h"
#include "Parcelo/MessageTarget.h"
#include "Localsys/HostPC.h"
#include "Platform/Clock.h"
#include "Platform/Resource.h"
#include "Stagekind/SetupFileName.h"
#include "Stagemain/StagemainShared.h"
#include "Trellan/PageView.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace endtoend {
namespace {

constexpr const char* kLinkTest = "SetupWAN\\TestingConnPState";
constexpr int kStartStop = 1007, kSkipAll = 1008, kDiscoverAddress = 1041;

// The lines the test puts on the router for its own use alone.
const std::vector<std::string> kTestOnly = {"no logging console", "logging buffered", "debug "};

class LinkTestRun : public StartedAgainRun {
protected:
    void SetUp() override
    {
        StartedAgainRun::SetUp();
        if (HasFatalFailure())
            return;
        FreshRouter(m_shape);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_steps = Steps(m_shape, false);
        const auto test = std::find_if(m_steps.begin(), m_steps.end(), [](const Step& s) { return s.state == kLinkTest; });
        ASSERT_NE(test, m_steps.end());
        m_test = static_cast<size_t>(test - m_steps.begin());
        MoveClock();
    }

    std::vector<Step> Part(size_t from, size_t to) const
    {
        return {m_steps.begin() + static_cast<std::ptrdiff_t>(from), m_steps.begin() + static_cast<std::ptrdiff_t>(to)};
    }

    // The user presses Exit; the exit question's text is kept in m_question and answered with
    // answer. The program ends when Yes was answered.
    void Exit(int answer = IDOK, const std::function<void()>& asked = {})
    {
        void* window = nullptr;
        ASSERT_TRUE(m_app && SUCCEEDED(m_app->get_MainWindow(&window)) && window);
        m_question.clear();
        m_session.backend.PushModalScript([&](CDialog& dialog) {
            CString text;
            if (CWnd* control = dialog.GetDlgItem(1508))
                control->GetWindowText(text);
            m_question = text.Str();
            if (asked)
                asked();
            dialog.EndDialog(answer);
        });
        const bool clicked = window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kExit);
        Settle();
        ASSERT_TRUE(clicked);
        if (answer != IDOK)
            return;
        ASSERT_TRUE(m_app->ExitRequested()) << View();
        EndProgram();
    }

    // Starts the wizard and walks to the page before the test, its answers given (Next starts the
    // test).
    void UpToTheTest()
    {
        ASSERT_EQ(StartWizard(), S_OK);
        std::vector<Step> steps = Part(0, m_test);
        steps.back().then = Step::Stay;
        WalkSeen(steps);
    }

    // Walks to the page before the test, holds the router at prefix and starts the test; the test
    // is seen running.
    void IntoTheTest(const std::string& prefix)
    {
        UpToTheTest();
        if (HasFatalFailure())
            return;
        m_sim->HoldAtCommand(prefix);
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), kLinkTest) << View();
        ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << LastLines();
    }

    // The test page shown again waits for the user's Start: nothing goes to the router.
    void ExpectWaiting()
    {
        ASSERT_EQ(Current(), kLinkTest) << View();
        const size_t received = m_sim->ReceivedLines().size();
        EXPECT_NE(page_view::DescribeControl(kStartStop).find("Start Test"), std::string::npos) << View();
        EXPECT_EQ(Model() ? Model()->GetOutstandingRequests() : -1, 0);
        Settle();
        EXPECT_EQ(Current(), kLinkTest) << View();
        EXPECT_EQ(m_sim->ReceivedLines().size(), received) << LastLines();
    }

    // Neither the saved nor the running configuration holds a line the test made for itself; the
    // owner's own lines of the kind stay there.
    void ExpectNothingOfTheTest(const std::vector<std::string>& owners = {})
    {
        for (const std::string& config : {m_sim->StartupConfig(), m_sim->RunningConfig()}) {
            std::vector<std::string> left, kept;
            for (const std::string& line : CommandLines(config)) {
                if (std::find(owners.begin(), owners.end(), line) != owners.end()) {
                    kept.push_back(line);
                    continue;
                }
                for (const std::string& own : kTestOnly)
                    if (line.rfind(own, 0) == 0)
                        left.push_back(line);
            }
            EXPECT_EQ(left, std::vector<std::string>{}) << config << "\nthe router's last lines:\n" << LastLines();
            EXPECT_EQ(kept, owners) << config << "\nthe router's last lines:\n" << LastLines();
        }
    }

    // From the page shown on to the end of the run, the link test skipped wherever its page shows;
    // tests skipped, the last page's Next starts the setup, and the provider's address is typed on
    // the WAN's address page.
    void WalkOn()
    {
        const auto skip = [&] {
            ASSERT_EQ(Do(Click(kSkipAll)), "");
            m_sim->ReleaseHeld();
            ASSERT_TRUE(SettleUntil([&] { return Current() != kLinkTest; })) << View();
        };
        const auto find = [&](std::vector<Step>::iterator from) {
            const std::string at = Current();
            return std::find_if(from, m_steps.end(), [&](const Step& s) { return s.state == at; });
        };
        if (Current() == kLinkTest)
            skip();
        if (HasFatalFailure())
            return;
        auto from = find(m_steps.begin());
        ASSERT_NE(from, m_steps.end()) << View();
        const auto test = std::find_if(from, m_steps.end(), [](const Step& s) { return s.state == kLinkTest; });
        if (test != m_steps.end() && test != from) {
            std::vector<Step> before(from, test);
            before.back().then = Step::Stay;
            WalkSeen(before);
            if (HasFatalFailure())
                return;
            // skipped before it changes anything, where it shows again
            m_sim->HoldAtCommand("configure terminal");
            ASSERT_TRUE(Next());
            if (Current() == kLinkTest) {
                ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << LastLines();
                skip();
            }
            m_sim->ReleaseHeld();
            if (HasFatalFailure())
                return;
            from = find(test);
            ASSERT_NE(from, m_steps.end()) << View();
        }
        std::vector<Step> rest;
        std::copy_if(from, m_steps.end(), std::back_inserter(rest), [](const Step& s) {
            return s.state != kLinkTest && s.state != "SetupTest\\StartSetup";
        });
        const auto address = std::find_if(rest.begin(), rest.end(), [](const Step& s) { return s.state == "SetupLayer3\\IPD"; });
        if (address != rest.end())
            address->actions.insert(address->actions.begin(), UncheckIfShown(kDiscoverAddress));
        WalkSeen(rest);
        if (HasFatalFailure())
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
    }

    // From the test on to the end of the run; the router ends set up with the user's secrets.
    void FinishAndCheck(size_t from)
    {
        WalkSeen(Part(from, m_steps.size()));
        if (HasFatalFailure()) {
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
            return;
        }
        Check(m_shape);
        CheckSecrets(m_shape);
        ExpectNothingOfTheTest();
    }

    // The text of the last message box told ("" when none).
    std::string LastBox() const
    {
        const auto& boxes = m_session.backend.messageBoxes;
        return boxes.empty() ? std::string() : std::string(boxes.back().text);
    }

    const Shape m_shape = RouterShapes()[0];  // an ISDN line: the test changes the router's logging
    std::vector<Step> m_steps;
    size_t m_test = 0;
    std::string m_question;
};

// Where the test is left: the line the router holds as the wizard goes.
struct TestLeave {
    std::string name;
    std::string held;
};
void PrintTo(const TestLeave& leave, std::ostream* out) { *out << leave.name; }

class TestLeftTest : public LinkTestRun, public ::testing::WithParamInterface<std::tuple<TestLeave, bool>> {};

// Left while it runs and started again (the router switched off and on in between, or not), the
// test waits for the user's Start; started, it finds the router and the run ends with nothing of
// the test kept on the router.
TEST_P(TestLeftTest, TheTestStartedAgainWaitsForStartAndLeavesNothingOfItsOwn)
{
    const auto& [leave, switched] = GetParam();
    IntoTheTest(leave.held);
    if (HasFatalFailure())
        return;
    // the router answers the held line while the user reads the exit question
    Exit(IDOK, [&] { m_sim->ReleaseHeld(); });
    if (HasFatalFailure())
        return;
    // what the wizard left on its way out is on the router before it comes back
    ASSERT_TRUE(SettleUntil([&] { return m_sim->OpenSessions() == 0; }));
    ExpectNothingOfTheTest();
    if (switched)
        m_sim->SwitchOffAndOn();
    ASSERT_EQ(StartWizard(), S_OK);
    ExpectWaiting();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Do(Click(kStartStop)), "");
    FinishAndCheck(m_test);
}

INSTANTIATE_TEST_SUITE_P(Points, TestLeftTest,
                         ::testing::Combine(::testing::Values(TestLeave{"AsItConfiguresTheLink", "configure terminal"},
                                                              TestLeave{"WithItsLoggingChanged", "clear interface"}),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<TestLeave, bool>>& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_SwitchedOffAndOn" : "");
                         });

// The router falls silent while the test's lines go out and the user clicks Skip All Testing:
// the loss is told at once, on the page of the settings the test sent, not at the apply.
TEST_F(LinkTestRun, SilenceAsSkipAllIsClickedIsToldWhereItHappened)
{
    IntoTheTest("configure terminal");
    if (HasFatalFailure())
        return;
    m_sim->SetSilent(true);
    const size_t boxes = m_session.backend.messageBoxes.size();
    const uint64_t clicked = platform::CurrentClock()->MonotonicMs();
    const RequestWatch watch(Model());
    ASSERT_EQ(Do(Click(kSkipAll)), "");
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kLinkTest; }));
    const double seconds = static_cast<double>(watch.LastBusyMs() - clicked) / 1000.0;
    // told on the test page, before it is left; the wizard goes back to the connection's pages
    ASSERT_EQ(m_session.backend.messageBoxes.size(), boxes + 1) << View();
    EXPECT_NE(m_session.backend.messageBoxes.back().text.find("does not answer"), std::string::npos)
        << m_session.backend.messageBoxes.back().text;
    const auto at = std::find_if(m_steps.begin(), m_steps.end(), [&](const Step& s) { return s.state == Current(); });
    EXPECT_LT(static_cast<size_t>(at - m_steps.begin()), m_test) << View();
    // within the apply's bound for a fault (a router is taken as silent after a generous wait)
    EXPECT_LE(seconds, 15.0);
}

// Every answer of the router comes 3 s late on the program's clock (which runs five times as fast as
// real time while the test runs), so the test outlasts its budget: it is not cut off while the
// router answers, the pop-up then tells the commands sent rather than a time that is no bound, and
// the test passes; the wizard goes on, nothing of the test left on the router.
TEST_F(LinkTestRun, ARouterAnsweringEveryLineLateIsTestedToTheEnd)
{
    constexpr int kRate = 5, kLateMs = 3000, kOldBudget = 240;
    UpToTheTest();
    if (HasFatalFailure())
        return;
    const std::string from = Current();
    const size_t boxes = m_session.backend.messageBoxes.size();
    SetClockRate(kRate);
    m_sim->SetAnswerDelayMs(kLateMs / kRate);
    const uint64_t began = platform::CurrentClock()->MonotonicMs();
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), kLinkTest) << View();
    std::string told, last;
    // a hang guard of real time, well past what the late answers take
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (Current() == kLinkTest && std::chrono::steady_clock::now() < guard)
        SettleUntil([&] {
            const std::string view = page_view::Describe(Current());
            if (view.find("commands sent") != std::string::npos)
                told = view;
            else if (Current() == kLinkTest)
                last = view;
            return Current() != kLinkTest || std::chrono::steady_clock::now() >= guard;
        });
    const double seconds = static_cast<double>(platform::CurrentClock()->MonotonicMs() - began) / 1000.0;
    m_sim->SetAnswerDelayMs(0);
    SetClockRate(1);
    ASSERT_NE(Current(), kLinkTest) << View();
    EXPECT_GT(seconds, kOldBudget) << "the test ended within its old budget";
    // passed: on to the page after the test, nothing told
    EXPECT_EQ(Current(), m_steps[m_test + 1].state) << View() << "\nthe router's last lines:\n" << LastLines();
    EXPECT_NE(Current(), from) << "back on the page before the test";
    EXPECT_EQ(m_session.backend.messageBoxes.size(), boxes) << LastBox();
    EXPECT_NE(told.find("still answers"), std::string::npos) << "last shown: " << last;
    ASSERT_TRUE(SettleUntil([&] { return Model() && Model()->GetOutstandingRequests() == 0; }));
    ExpectNothingOfTheTest();
}

// Stop Test while every answer of the router comes 3 s late (on the program's clock, five times as
// fast as real time), after the test changed its logging: while the test puts that back, the pop-up
// says so and shows no time left, which it could not keep; then the wizard goes back, nothing of
// the test left on the router.
TEST_F(LinkTestRun, StoppedOnALateRouterThePopupShowsThePutBackAndNoTimeLeft)
{
    constexpr int kRate = 5, kLateMs = 3000;
    IntoTheTest("clear interface");  // its logging changed by then
    if (HasFatalFailure())
        return;
    const std::string before = m_steps[m_test - 1].state;
    EXPECT_NE(page_view::Describe(Current()).find("Remaining"), std::string::npos) << View();
    SetClockRate(kRate);
    m_sim->SetAnswerDelayMs(kLateMs / kRate);
    ASSERT_EQ(Do(Click(kStartStop)), "");
    m_sim->ReleaseHeld();
    // every look at the pop-up while it stops
    std::vector<std::string> stopping;
    const bool left = SettleUntil([&] {
        if (Current() != kLinkTest)
            return true;
        const std::string view = page_view::Describe(Current());
        if (view.find("Stopping the test.") != std::string::npos &&
            (stopping.empty() || stopping.back() != view))
            stopping.push_back(view);
        return false;
    });
    m_sim->SetAnswerDelayMs(0);
    SetClockRate(1);
    ASSERT_TRUE(left) << View();
    ASSERT_FALSE(stopping.empty()) << "the pop-up never said it stops";
    for (const std::string& view : stopping) {
        EXPECT_EQ(view.find("Remaining"), std::string::npos) << view;
        EXPECT_EQ(view.find("commands sent"), std::string::npos) << view;
        EXPECT_NE(view.find("Putting back the settings the test changed on the router."), std::string::npos) << view;
    }
    EXPECT_EQ(Current(), before) << View();
    ExpectNothingOfTheTest();
}

// The pop-up's budget ends (as it does once the router has sent nothing for a while) while the
// test waits for the router: the end is told in words, what the test changed is put back before the
// wizard goes back, and Next right after runs the test again.
TEST_F(LinkTestRun, ABudgetThatRanOutIsToldPutBackAtOnceAndNextTestsAgain)
{
    constexpr DWORD kProgressTimeout = 500012;  // the pop-up's message at its budget's end
    IntoTheTest("clear interface");  // its logging changed by then
    if (HasFatalFailure())
        return;
    const std::string before = m_steps[m_test - 1].state;
    const size_t boxes = m_session.backend.messageBoxes.size();
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, kProgressTimeout, 0, 0);
    ASSERT_TRUE(SettleUntil([&] {
        return Current() != kLinkTest || page_view::Describe(Current()).find("Stopping the test.") != std::string::npos;
    })) << View();
    // the router answers the line it held
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kLinkTest; })) << View();
    EXPECT_EQ(m_session.backend.messageBoxes.size(), boxes + 1) << View();
    EXPECT_NE(LastBox().find("The test took too long"), std::string::npos) << LastBox();
    EXPECT_EQ(Current(), before) << View();
    // put back before the page was left
    ExpectNothingOfTheTest();
    // Next at once: the test runs again, and passes
    ASSERT_TRUE(Next());
    EXPECT_EQ(m_session.backend.messageBoxes.size(), boxes + 1) << LastBox();
    ASSERT_EQ(Current(), kLinkTest) << View();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kLinkTest; })) << View();
    EXPECT_EQ(Current(), m_steps[m_test + 1].state) << View() << "\nthe router's last lines:\n" << LastLines();
    ExpectNothingOfTheTest();
}

// How the user goes on while the router is silent, after the test changed its logging.
enum class Away { Stop, SkipAll, Leave };
struct SilentAway {
    std::string name;
    Away away;
};
void PrintTo(const SilentAway& row, std::ostream* out) { *out << row.name; }

class PutBackTest : public LinkTestRun, public ::testing::WithParamInterface<SilentAway> {};

// The router falls silent as the user stops the test, skips all tests or leaves, so what the test
// changed cannot be put back then; it answers again and the user walks on to the end: the setup
// saved holds nothing of the test, and the owner's own buffered logging is as it was.
TEST_P(PutBackTest, TheSavedSetupHoldsNothingOfTheTest)
{
    const std::string owners = "logging buffered 16384";
    m_sim->ConfigLine("", owners);
    IntoTheTest("clear interface");  // its logging changed by then
    if (HasFatalFailure())
        return;
    m_sim->SetSilent(true);
    switch (GetParam().away) {
    case Away::Stop:
        ASSERT_EQ(Do(Click(kStartStop)), "");
        m_sim->ReleaseHeld();
        // the put-back ends, and the wizard goes back
        ASSERT_TRUE(SettleUntil([&] {
            return Model() && Model()->GetOutstandingRequests() == 0 && Current() != kLinkTest;
        })) << View();
        break;
    case Away::SkipAll:
        ASSERT_EQ(Do(Click(kSkipAll)), "");
        m_sim->ReleaseHeld();
        ASSERT_TRUE(SettleUntil([&] { return Current() != kLinkTest; })) << View();
        break;
    case Away::Leave:
        Exit(IDOK, [&] { m_sim->ReleaseHeld(); });
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SettleUntil([&] { return m_sim->OpenSessions() == 0; }));
        break;
    }
    // the router answers again, still holding the test's logging
    m_sim->SetSilent(false);
    ASSERT_TRUE(m_sim->RunningConfig().find("no logging console") != std::string::npos) << m_sim->RunningConfig();
    if (GetParam().away == Away::Leave) {
        ASSERT_EQ(StartWizard(), S_OK);
        ExpectWaiting();
        if (HasFatalFailure())
            return;
    }
    WalkOn();
    if (HasFatalFailure())
        return;
    Check(m_shape);
    CheckSecrets(m_shape);
    ExpectNothingOfTheTest({owners});
}

INSTANTIATE_TEST_SUITE_P(Silent, PutBackTest,
                         ::testing::Values(SilentAway{"AtStop", Away::Stop}, SilentAway{"AtSkipAll", Away::SkipAll},
                                           SilentAway{"AtALeave", Away::Leave}),
                         [](const ::testing::TestParamInfo<SilentAway>& info) { return info.param.name; });

// The exit question says what leaving keeps: half-way, the setup to come back to; once the router
// is set up and tested, nothing.
TEST_F(LinkTestRun, TheExitQuestionSaysWhatLeavingKeeps)
{
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(Part(0, m_test));
    if (HasFatalFailure())
        return;
    ASSERT_NE(Current(), "SplashState");
    Exit(IDCANCEL);
    EXPECT_NE(m_question.find("will be saved"), std::string::npos) << m_question;
    const auto apply = std::find_if(m_steps.begin(), m_steps.end(), [](const Step& s) { return s.state == "SetupTest\\SetupAndTest"; });
    ASSERT_NE(apply, m_steps.end());
    WalkSeen(Part(m_test, static_cast<size_t>(apply - m_steps.begin()) + 1));
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    Exit();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_question.find("saved"), std::string::npos) << m_question;
    EXPECT_NE(m_question.find("Are you sure you want to exit?"), std::string::npos) << m_question;
    EXPECT_FALSE(std::filesystem::exists(Cwd("TRELLAN.STM")));
}

}  // namespace
}  // namespace endtoend
