// The console view of the headless host: the page the user sees, read from the window tree, and
// the commands that work its controls, driven through the host's input as a person would type them.
#include "Trellan/Console.h"
#include "Trellan/PageView.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Window.h"

#include "Wizcore/tests/ToyHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Whether text holds piece (the whole text is shown when it does not).
::testing::AssertionResult Has(const std::string& text, const std::string& piece)
{
    if (text.find(piece) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no\n" << piece << "\nin\n" << text;
}

class ConsoleViewTest : public toy_test::ToyTest {
protected:
    void SetUp() override
    {
        ToyTest::SetUp();
        m_ui = LoadLibrary((std::string(TRELLAN_BIN_DIR) + "/Uiassets.so").c_str());
        ASSERT_NE(m_ui, nullptr);
        AfxSetResourceHandle(m_ui);
        // A wizard in its frame whose first page is the form.
        Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Page2", .frame = 1});
        Script("Toy\\Page1", {.form = 1});
    }
    void TearDown() override
    {
        if (m_app)
            m_app->EndTree();
        AfxSetResourceHandle(nullptr);
        if (m_ui)
            FreeLibrary(m_ui);
        ToyTest::TearDown();
    }

    // Runs the wizard with a headless loop that reads the lines as console commands, the pages
    // shown as the headless host shows them; the console's output.
    // later: a line the test takes itself (not typed at the console): it posts its own work.
    std::string RunWithInput(const std::string& input, std::function<void(CHeadlessLoop&)> later = nullptr)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(fds[1]);
        CHeadlessLoop loop(fds[0]);
        auto* app = new CTrellanApplication(loop);
        app->AddRef();
        std::FILE* out = std::tmpfile();
        {
            CConsoleCommands console(*app, out, true);
            loop.SetLineHandler([&](const std::string& line) {
                if (line == "later" && later)
                    later(loop);
                else
                    console.Handle(line);
            });
            loop.SetIdleHandler([&console] { console.Idle(); });
            loop.SetEndHandler([app, &console] {
                console.Idle();
                app->Exit();
            });
            EXPECT_EQ(app->Run("SetupMainState"), 0);
        }
        app->Release();
        std::string output;
        std::rewind(out);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
            output.append(buf, n);
        std::fclose(out);
        close(fds[0]);
        return output;
    }

    window::HeadlessSession session;
    HMODULE m_ui = nullptr;
};

constexpr const char* kButtons = "Buttons: 1502 \"< Back\", 1503 \"Next >\", 1504 \"Exit\", 9 \"Help\"\n";
const std::string kFirstView = std::string("== Router login ==  (Toy\\Page1)\n"
                                   "Page:\n"
                                   "  1001 edit \"Router name\": \"kolvex1\"\n"
                                   "  1002 password \"Password\": ****\n"
                                   "  1003 check \"Use DHCP\": [ ]\n"
                                   "  1004 list \"Routers\":\n"
                                   "      * Router A\n"
                                   "        Router B\n"
                                   "  1005 button \"Test\"\n"
                                   "  1006 button \"Disabled\" (disabled)\n"
                                   "Help: Type the router's name.\n") +
                              kButtons;

TEST_F(ConsoleViewTest, ThePageIsShownAfterEachMoveAndItsControlsTakeTheUsersAnswers)
{
    const std::string output = RunWithInput("set 1001 kolvex 2\n"
                                            "set 1002 hunter2\n"
                                            "check 1003\n"
                                            "uncheck 1003\n"
                                            "check 1003\n"
                                            "select 1004 router b\n"
                                            "click 1005\n"
                                            "next\n"
                                            "where\n");
    // The first page as the wizard starts, then each control as the command left it.
    EXPECT_EQ(output.substr(0, kFirstView.size()), kFirstView);
    EXPECT_TRUE(Has(output, "  1001 edit \"Router name\": \"kolvex 2\"\n"
                                  "  1002 password \"Password\": ****\n"
                                  "  1003 check \"Use DHCP\": [x]\n"
                                  "  1003 check \"Use DHCP\": [ ]\n"
                                  "  1003 check \"Use DHCP\": [x]\n"
                                  "  1004 list \"Routers\":\n"
                                  "        Router A\n"
                                  "      * Router B\n"));
    // The button ran the page's check: the page again, with its error text.
    EXPECT_TRUE(Has(output, "Error: The router name is missing.\n"));
    EXPECT_EQ(Events("click"), std::vector<std::string>{"Toy\\Page1"});
    // Next shows the next page; it has no title of its own.
    EXPECT_TRUE(Has(output, std::string("== Toy\\Page2 ==\nPage:\n  (no controls)\n") + kButtons + "Toy\\Page2\n"));
    EXPECT_EQ(output.find("secret"), std::string::npos);
    EXPECT_EQ(output.find("hunter2"), std::string::npos);
}

TEST_F(ConsoleViewTest, AFailedNextKeepsThePageAndShowsWhatFailedInItsErrorArea)
{
    // The next page cannot open; then the form itself cannot be left.
    Script("Toy\\Page2", {.enterAnswer = E_FAIL});
    const std::string opening = RunWithInput("next\nwhere\n");
    EXPECT_TRUE(Has(opening, std::string("Error: The wizard could not go to \"Toy\\Page2\": opening it failed (error "
                                         "0x80004005).\n") + kButtons + "Toy\\Page1\n"));
    EXPECT_TRUE(Has(opening, "== Router login ==  (Toy\\Page1)\n"));
    Script("Toy\\Page2");
    Script("Toy\\Page1", {.exitAnswer = E_ABORT, .form = 1});
    const std::string leaving = RunWithInput("next\n");
    EXPECT_TRUE(Has(leaving, "Error: The wizard could not leave \"Router login\": checking it failed (error 0x80004004).\n"));
    // When the page shows an error of its own, that is what the user reads.
    const std::string own = RunWithInput("click 1005\nnext\n");
    EXPECT_TRUE(Has(own, std::string("Help: Type the router's name.\n") + kButtons +
                             "== Router login ==  (Toy\\Page1)\n"));
    EXPECT_TRUE(own.ends_with(std::string("Error: The router name is missing.\n") + kButtons)) << own;
    EXPECT_EQ(own.find("could not"), std::string::npos) << own;
}

TEST_F(ConsoleViewTest, AnErrorThePageTakesAfterTheCommandIsPrintedWhenTheProgramWaits)
{
    // A result that comes in after the command (as a router's answer does) marks the name wrong.
    const std::string output = RunWithInput("where\nlater\n", [](CHeadlessLoop& loop) {
        loop.Post([] { window::ScriptedUser(page_view::ShownWindow()).Click(kToyFormTest); });
    });
    EXPECT_TRUE(output.ends_with(std::string("Help: Type the router's name.\n") + kButtons +
                                 "Toy\\Page1\nError: The router name is missing.\n"))
        << output;
}

TEST_F(ConsoleViewTest, ACommandTheControlCannotTakeIsRefusedAndChangesNothing)
{
    const std::string output = RunWithInput("set 1099 x\n"
                                            "set 1003 x\n"
                                            "check 1001\n"
                                            "select 1001 kolvex1\n"
                                            "click 1001\n"
                                            "click 1006\n"
                                            "select 1004 Router Z\n"
                                            "select 1004\n"
                                            "set abc x\n"
                                            "show\n");
    EXPECT_TRUE(Has(output, "no control 1099 on this page\n"
                                  "control 1003 is not a text field\n"
                                  "control 1001 is not a check box or radio button\n"
                                  "control 1001 is not a list\n"
                                  "control 1001 is not a button\n"
                                  "control 1006 is disabled\n"
                                  "no item \"Router Z\" in control 1004\n"
                                  "usage: select ID ITEM\n"
                                  "usage: set ID TEXT (ID: the number the page shows)\n"));
    // The page as it was.
    EXPECT_TRUE(Has(output, "(ID: the number the page shows)\n" + kFirstView));
    EXPECT_TRUE(Events("click").empty());
}

TEST_F(ConsoleViewTest, NextBackAndJumpAreTheFramesButtonsAndRefuseWhileThePageDisablesThem)
{
    // The page greys Back and Next (as a page waiting for a result does), later gives them back.
    int turn = 0;
    const std::string output = RunWithInput("later\nshow\nnext\nback\njump Toy\\Page2\nclick 1503\nwhere\n"
                                            "later\nclick 1503\nwhere\nback\nwhere\njump Toy\\Page2\nwhere\n",
                                            [&turn](CHeadlessLoop&) {
                                                auto* frame = dynamic_cast<CWizardFrame*>(AfxGetApp()->m_pMainWnd);
                                                ASSERT_NE(frame, nullptr);
                                                for (int id : {CWizardNavBar::kBack, CWizardNavBar::kNext})
                                                    frame->GetNavBar()->GetDlgItem(id)->EnableWindow(turn > 0);
                                                ++turn;
                                            });
    EXPECT_TRUE(Has(output, "Buttons: 1502 \"< Back\" (disabled), 1503 \"Next >\" (disabled), 1504 \"Exit\", "
                            "9 \"Help\"\n"
                            "next: the \"Next >\" button is disabled on this page\n"
                            "back: the \"< Back\" button is disabled on this page\n"
                            "jump: the \"Next >\" button is disabled on this page\n"
                            "control 1503 is disabled\n"
                            "Toy\\Page1\n"));
    // Given back: the button clicked at the console moves on; Back and a jump forward follow.
    EXPECT_TRUE(Has(output, "== Toy\\Page2 ==\n"));
    std::vector<std::string> where;
    for (size_t at = 0; (at = output.find("\nToy\\Page", at)) != std::string::npos; ++at)
        where.push_back(output.substr(at + 1, output.find('\n', at + 1) - at - 1));
    EXPECT_EQ(where, (std::vector<std::string>{"Toy\\Page1", "Toy\\Page2", "Toy\\Page1", "Toy\\Page2"})) << output;
}

TEST_F(ConsoleViewTest, TheControlsOfADisabledWindowAreShownDisabledAndRefuseTheCommands)
{
    const std::string output =
        RunWithInput("later\nset 1001 x\nclick 1005\nshow\n", [](CHeadlessLoop&) {
            page_view::ShownWindow()->EnableWindow(FALSE);
        });
    EXPECT_TRUE(Has(output, "control 1001 is disabled (the window it is in is disabled)\n"
                            "control 1005 is disabled (the window it is in is disabled)\n"));
    EXPECT_TRUE(Has(output, "  1001 edit \"Router name\": \"kolvex1\" (disabled)\n"));
    EXPECT_TRUE(Events("click").empty());
}

TEST_F(ConsoleViewTest, TheViewShowsTheTaskListAndAPopUpOverThePage)
{
    Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Popup1", .frame = 1});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    auto* frame = dynamic_cast<CWizardFrame*>(AfxGetApp()->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->AddTaskListTitle("Connect", 1, 0, 0), S_OK);
    ASSERT_EQ(frame->AddTaksListDlg("Welcome", 2, 1, 0, 1), S_OK);
    ASSERT_EQ(frame->AddTaksListDlg("Router login", 3, 1, 1, 0), S_OK);
    EXPECT_TRUE(Has(page_view::Describe("Toy\\Page1"), "Tasks:\n"
                                                             "    Connect\n"
                                                             "      [x] Welcome\n"
                                                             "  >   [ ] Router login\n"
                                                             "Page:\n"));
    // The pop-up is what the user works in while it is up.
    ASSERT_EQ(m_app->Machine().MoveNext(), S_OK);
    ASSERT_EQ(Current(), "Toy\\Popup1");
    CWnd* popup = page_view::ShownWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup, static_cast<CWnd*>(frame->GetTopic()));
    EXPECT_TRUE(Has(page_view::Describe("Toy\\Popup1"), "Page:\n  1 button \"Yes\"\n  2 button \"No\"\n"));
    EXPECT_EQ(page_view::SetText(kToyFormName, "x"), "no control 1001 on this page");
}

}  // namespace
