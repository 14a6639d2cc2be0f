// The whole wizard on Qt's display (offscreen) at its normal size, and with each smaller font a
// smaller screen brings: on every page of a road with NAT, walked forward to the file page and then
// back to the first, the task list's current row shows whole in the list. A picture of each page at
// the normal size goes to build-test/screenshots/Endtoend/.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/WizardRun.h"

#include "Trellan/DisplayLoop.h"
#include "Widgetry/TaskListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"
#include "WindowQt/Fonts.h"
#include "WindowQt/tests/QtDisplay.h"
#include "Wizcore/StateText.h"

#include <QPixmap>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace endtoend {
namespace {

[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(
    new qt_test::DisplayEnvironment("task_row_display_test", CDisplayLoop::Open, CDisplayLoop::Close));

// The parameter: a road with NAT.
class TaskRowDisplayTest : public hub_test::IsolatedTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override
    {
        m_system.SetSystemType(ST_WIN2000);
        IsolatedTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(m_root, m_libs));
    }
    void TearDown() override
    {
        EndWizard();
        window::qt::FitFontsToScreen(1 << 20, 1 << 20);
        EndProgram(m_libs);
        IsolatedTest::TearDown();
    }
    void EndWizard()
    {
        if (!m_app)
            return;
        m_app->EndTree();
        Settle();
        m_app->Release();
        m_app = nullptr;
    }
    // Runs the display until done holds and it is idle (a hang guard of 60 s).
    bool Settle(const std::function<bool()>& done = [] { return true; })
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do
            qt_test::RunDisplayUntil(done);
        while (!done() && std::chrono::steady_clock::now() < deadline);
        return done();
    }
    std::string Current()
    {
        ITLState* state = nullptr;
        m_app->Machine().GetCurrentState(&state);
        return state ? StateNameText(state) : "(none)";
    }
    CWizardFrame* Frame()
    {
        void* window = nullptr;
        return SUCCEEDED(m_app->get_MainWindow(&window)) ? static_cast<CWizardFrame*>(window) : nullptr;
    }
    // Back or Next on the frame's bar, and the page that follows shown.
    ::testing::AssertionResult Press(int button)
    {
        const std::string from = Current();
        if (!window::ScriptedUser(Frame()).Click(button))
            return ::testing::AssertionFailure() << "the button is not usable on " << from;
        if (!Settle([&] { return Current() != from; }))
            return ::testing::AssertionFailure() << "the wizard stays on " << from;
        return ::testing::AssertionSuccess();
    }
    // Where the current row shows on the page shown: "" when whole (or when the page shows no list).
    std::string CurrentRowCut()
    {
        CTaskListCtrl* list = nullptr;
        if (!Frame() || FAILED(Frame()->GetTaskListControl(&list)) || !list)
            return "no task list";
        if (!list->IsWindowVisible())
            return "";
        auto* view = qobject_cast<QTreeWidget*>(window::qt::Current()->WidgetOf(list->m_hWnd));
        if (!view)
            return "no view of the task list";
        const HTREEITEM selected = list->GetSelectedItem();
        QTreeWidgetItem* current = view->currentItem();
        if (!selected || !current)
            return "no current row";
        const std::string name = list->GetItemText(selected).Str();
        if (current->text(0).toStdString() != name || !current->isSelected())
            return "the view highlights \"" + current->text(0).toStdString() + "\", not \"" + name + "\"";
        const QRect row = view->visualItemRect(current);
        const QRect room = view->viewport()->rect();
        if (row.isValid() && row.top() >= room.top() && row.bottom() <= room.bottom())
            return "";
        return "\"" + name + "\" at " + std::to_string(row.top()) + ".." + std::to_string(row.bottom()) + " of a list " +
               std::to_string(room.height()) + " high";
    }
    // The page's row checked (a cut one noted in cut); at the normal size, its picture.
    void Look(const std::string& way, int number, std::vector<std::string>& cut)
    {
        Settle();
        const std::string state = Current();
        if (const std::string where = CurrentRowCut(); !where.empty())
            cut.push_back(m_size + " " + way + " " + state + ": " + where);
        if (window::qt::FontScale() != 1.0)
            return;
        std::string name = state.substr(state.find('\\') + 1);
        char prefix[96];
        std::snprintf(prefix, sizeof prefix, "task-row-%s-%s-%02d-", GetParam().name.c_str(), way.c_str(), number);
        const std::string folder = std::string(TRELLAN_BIN_DIR) + "/../screenshots/Endtoend";
        std::filesystem::create_directories(folder);
        QWidget* frame = window::qt::Current()->WidgetOf(Frame()->m_hWnd);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->grab().save(QString::fromStdString(folder + "/" + prefix + name + ".png")));
    }
    // The wizard started with the fonts of now, walked forward on the road to the file page and back
    // to the first; every page's row checked.
    void Walk(std::vector<std::string>& cut)
    {
        m_app = new CTrellanApplication(m_loop);
        m_app->AddRef();
        ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
        ASSERT_TRUE(Settle([this] { return Frame() != nullptr; }));
        const QWidget* shown = window::qt::Current()->WidgetOf(Frame()->m_hWnd);
        ASSERT_NE(shown, nullptr);
        m_size = "(" + std::to_string(shown->width()) + " x " + std::to_string(shown->height()) + ")";
        int pages = 0;
        for (const Step& step : FileSteps(GetParam(), Cwd("copy.qorv"))) {
            ASSERT_EQ(Current(), step.state);
            ASSERT_NO_FATAL_FAILURE(Look("forward", ++pages, cut));
            for (const Action& action : step.actions) {
                ASSERT_EQ(DoAction(action), "") << "on " << step.state;
                Settle();
            }
            if (step.state == "SetupTest\\SaveToFile")
                break;
            ASSERT_TRUE(Press(CWizardNavBar::kNext));
        }
        ASSERT_EQ(Current(), "SetupTest\\SaveToFile");
        for (int back = 1; Current() != "SplashState"; ++back) {
            ASSERT_TRUE(Press(CWizardNavBar::kBack));
            ASSERT_NO_FATAL_FAILURE(Look("back", back, cut));
        }
        EndWizard();
    }

    platform::TestSystem m_system;
    platform::ScopedSystem m_useSystem{&m_system};
    CDisplayLoop m_loop;
    CTrellanApplication* m_app = nullptr;
    std::vector<void*> m_libs;
    std::string m_size;  // the frame's, for a failure's message
};

// At the normal size, and at each smaller font size a narrower screen brings (those the layout
// check tries).
TEST_P(TaskRowDisplayTest, TheCurrentTaskRowShowsWholeOnEveryPageOfARoadWithNatBothWays)
{
    std::set<int> widths = {1 << 20};
    std::set<double> scales = {1.0};
    for (int width = 720; width >= 200; width -= 4) {
        window::qt::FitFontsToScreen(width, 1 << 20);
        if (scales.insert(window::qt::FontScale()).second)
            widths.insert(width);
    }
    ASSERT_GE(widths.size(), 3u);
    std::vector<std::string> cut;
    for (const int width : widths) {
        window::qt::FitFontsToScreen(width, 1 << 20);
        SCOPED_TRACE("fonts at " + std::to_string(window::qt::FontScale()));
        ASSERT_NO_FATAL_FAILURE(Walk(cut));
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Roads, TaskRowDisplayTest, ::testing::Values(FirewallWithServers(), AllShapes()[0]),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
}  // namespace endtoend
