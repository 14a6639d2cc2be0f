// The wizard frame in the host: made when the root state asks for it and ended with the tree;
// pages shown and pop-ups put up through it by the Wizcore bases; the end of the wizard when its
// state could not be saved; the loop running the frame's window messages.
#include "Platform/Resource.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Window.h"
#include "Wizcore/PopupState.h"
#include "Wizcore/TopicState.h"

#include "Wizcore/tests/ToyHarness.h"

#include <gtest/gtest.h>

namespace {

class WizardFrameHostTest : public toy_test::ToyTest {
protected:
    void SetUp() override
    {
        ToyTest::SetUp();
        m_ui = LoadLibrary((std::string(TRELLAN_BIN_DIR) + "/Uiassets.so").c_str());
        ASSERT_NE(m_ui, nullptr);
        AfxSetResourceHandle(m_ui);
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
    CWizardFrame* Frame()
    {
        void* window = nullptr;
        return SUCCEEDED(m_app->get_MainWindow(&window)) ? static_cast<CWizardFrame*>(window) : nullptr;
    }
    CString Caption()
    {
        CString text;
        Frame()->GetWindowText(text);
        return text;
    }

    window::HeadlessSession session;
    HMODULE m_ui = nullptr;
};

TEST_F(WizardFrameHostTest, TheFrameIsMadeWhenTheRootAsksAndEndsWithTheTree)
{
    Script("SetupMainState", {.children = "Toy\\Page1"});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    EXPECT_EQ(Frame(), nullptr);
    m_app->EndTree();

    Script("SetupMainState", {.children = "Toy\\Page1", .frame = 1});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    CWizardFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    const HWND hwnd = frame->m_hWnd;
    m_app->EndTree();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(WizardFrameHostTest, PagesShowInTheFrameAndPopUpsOverIt)
{
    Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Popup1|Toy\\Page2", .frame = 1});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    session.Pump();
    CWizardFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    auto* page1 = static_cast<CTopicState*>(static_cast<CTrellanState*>(State("Toy\\Page1")))->GetTopic();
    EXPECT_EQ(frame->GetTopic(), page1);
    EXPECT_TRUE(page1->IsWindowVisible());
    EXPECT_EQ(Caption(), "Kolvex Trellan Setup - Toy\\Page1");

    // Next on the frame: the pop-up's dialog is put up over the frame.
    window::ScriptedUser user(frame);
    user.Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), "Toy\\Popup1");
    CDialog* dialog = static_cast<CPopupState*>(static_cast<CTrellanState*>(State("Toy\\Popup1")))->GetPopupDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    CRect owner, mine;
    frame->GetWindowRect(&owner);
    dialog->GetWindowRect(&mine);
    EXPECT_EQ(mine.CenterPoint().x, owner.left + (owner.Width() - mine.Width()) / 2 + mine.Width() / 2);

    user.Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), "Toy\\Page2");
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_FALSE(page1->IsWindowVisible());
    EXPECT_EQ(Caption(), "Kolvex Trellan Setup - Toy\\Page2");
    user.Click(CWizardNavBar::kBack);
    EXPECT_EQ(Current(), "Toy\\Popup1");
}

TEST_F(WizardFrameHostTest, AnExitThatCouldNotSaveTellsTheUserAndStillEndsTheWizard)
{
    // The root hears 20001 and does not end the host, as when its state cannot be written.
    Script("SetupMainState", {.children = "Toy\\Page1", .handles = MT_WIZARD_EXIT, .frame = 1});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    session.backend.PushModalScript([](CDialog& question) { question.EndDialog(IDOK); });
    window::ScriptedUser(Frame()).Click(CWizardNavBar::kExit);
    EXPECT_TRUE(m_app->ExitRequested());
    ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
    EXPECT_EQ(session.backend.messageBoxes[0].text,
              "Your settings could not be saved.\n\nKolvex Trellan Setup will close now.");
    m_app->EndTree();

    // A root that ends the wizard itself: nobody is told anything.
    session.backend.ClearRecords();
    Script("SetupMainState", {.children = "Toy\\Page1", .onExit = "exit", .frame = 1});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    session.backend.PushModalScript([](CDialog& question) { question.EndDialog(IDOK); });
    window::ScriptedUser(Frame()).Click(CWizardNavBar::kExit);
    EXPECT_TRUE(m_app->ExitRequested());
    EXPECT_TRUE(session.backend.messageBoxes.empty());
}

TEST_F(WizardFrameHostTest, TheLoopRunsTheFramesWindowMessages)
{
    Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Page2", .onExit = "exit", .frame = 1});
    // Posted, not pumped: only the loop delivers them.
    m_loop.Post([this] {
        session.backend.PushModalScript([](CDialog& question) { question.EndDialog(IDOK); });
        ::PostMessage(Frame()->m_hWnd, WM_COMMAND, CWizardNavBar::kNext, 0);
        ::PostMessage(Frame()->m_hWnd, WM_COMMAND, CWizardNavBar::kExit, 0);
    });
    EXPECT_EQ(m_app->Run("SetupMainState"), 0);
    EXPECT_EQ(Events("exit").front(), "Toy\\Page1");
}

}  // namespace
