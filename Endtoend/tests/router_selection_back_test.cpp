// Back to the router selection page by the frame's Back button, from the pages after it on each
// road (a configuration file, a router found by discovery on loopback): the task list highlights
// that page's own "Router Selection" entry (the model page's entry has the same name), and the
// router list has the keyboard, so the arrow keys move in it at once.
#include "Endtoend/tests/SimulatorRun.h"

#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/TaskListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <string>
#include <vector>

namespace endtoend {
namespace {

class RouterSelectionBackTest : public SimulatorRunTest {
protected:
    CWizardFrame* Frame()
    {
        void* window = nullptr;
        return m_app && SUCCEEDED(m_app->get_MainWindow(&window)) ? static_cast<CWizardFrame*>(window) : nullptr;
    }

    bool Back()
    {
        CWizardFrame* frame = Frame();
        const bool clicked = frame && window::ScriptedUser(frame).Click(CWizardNavBar::kBack);
        Settle();
        return clicked;
    }

    // The highlighted entry of the task list: its heading's name and its place under it.
    std::string Highlighted()
    {
        CTaskListCtrl* tasks = nullptr;
        if (!Frame() || FAILED(Frame()->GetTaskListControl(&tasks)) || !tasks)
            return "no task list";
        HTREEITEM selected = tasks->GetSelectedItem();
        if (!selected)
            return "none";
        HTREEITEM heading = tasks->CTreeCtrl::GetParentItem(selected);
        int place = 0;
        for (HTREEITEM i = heading ? tasks->GetChildItem(heading) : nullptr; i && i != selected; i = tasks->GetNextSiblingItem(i))
            ++place;
        return (heading ? std::string(tasks->GetItemText(heading).GetString()) : std::string("-")) + " #" +
               std::to_string(place) + " " + tasks->GetItemText(selected).GetString();
    }

    // On the router selection page: its own task highlighted, the list with the keyboard; Down
    // moves the list's choice one entry on.
    void ExpectRouterSelection()
    {
        ASSERT_EQ(Current(), "SelectRouterState") << View();
        EXPECT_EQ(Highlighted(), "Find and Connect #0 Router Selection") << View();
        CWnd* page = page_view::ShownWindow();
        ASSERT_NE(page, nullptr);
        auto* list = static_cast<CListCtrl*>(page->GetDlgItem(CRouterListCtrl::kControlId));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(::GetFocus(), list->m_hWnd) << "the router list has not the keyboard";
        const int before = list->GetNextItem(-1, LVNI_SELECTED);
        ASSERT_TRUE(window::ScriptedUser(page).PressKey(VK_DOWN));
        Settle();
        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), before + 1) << View();
        ASSERT_TRUE(window::ScriptedUser(page).PressKey(VK_UP));
        Settle();
        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), before) << View();
    }
};

TEST_F(RouterSelectionBackTest, OnTheFileRoadBackFromTheModelPage)
{
    ASSERT_EQ(StartWizard(), S_OK);
    Walk({{"SplashState", {}},
          {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Create File for Heron Router")}},
          {"SetupType\\TypeOfSetup", {}},
          {"SetupType\\QueryModel", {}, Step::Stay}});
    if (HasFatalFailure())
        return;
    for (const char* state : {"SetupType\\TypeOfSetup", "SelectRouterState"}) {
        ASSERT_TRUE(Back());
        ASSERT_EQ(Current(), state) << View();
    }
    ExpectRouterSelection();
    // Once more from the page after it.
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "SetupType\\TypeOfSetup") << View();
    ASSERT_TRUE(Back());
    ExpectRouterSelection();
}

TEST_F(RouterSelectionBackTest, OnTheRoadOfARouterFoundByDiscoveryBackFromTheSetupType)
{
    const Shape shape = RouterShapes()[0];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    std::vector<Step> steps = RouterSteps(shape, false);
    steps.resize(5);
    steps.back().then = Step::Stay;
    ASSERT_EQ(steps.back().state, "SetupType\\TypeOfSetup");
    WalkSeen(steps);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Back());
    ASSERT_TRUE(SettleUntil([&] { return Current() != "SetupType\\TypeOfSetup"; }));
    for (int i = 0; i < 3 && Current() != "SelectRouterState"; ++i) {
        ASSERT_TRUE(Back()) << View();
        ASSERT_TRUE(SettleUntil([&] { return !page_view::ShownWindow() || Current() != "QorvConnect\\Connect"; }));
    }
    ExpectRouterSelection();
}

}  // namespace
}  // namespace endtoend
