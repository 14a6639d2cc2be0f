// The wizard frame on the Qt display, drawn offscreen: a page holding the history graph with two
// tracks and the bar gauge. The picture is kept under the build folder for a person to look at.
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTreeWidget>
#include <QWidget>

#include "Widgetry/AboutDlg.h"
#include "Widgetry/ExitConfirmDlg.h"
#include "Widgetry/GaugeCtrl.h"
#include "Widgetry/MonitorCtrl.h"
#include "Widgetry/TaskListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "WidgetryTest.h"
#include "WindowQt/Backend.h"
#include "WindowQt/Fonts.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/QtBackend.h"
#include "WindowQt/tests/QtDisplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new qt_test::DisplayEnvironment("widgetry_display_test"));

class Page : public CWizardTopic {
public:
    explicit Page(CWnd* parent) : CWizardTopic(parent) {}
};

class DisplayTest : public widgetry_test::WidgetryTest {
protected:
    DisplayTest() : WidgetryTest(false) {}

    // Runs the Qt loop until the core and the mirrors are idle.
    static void Settle() { qt_test::RunDisplayUntil(); }
    static QImage Picture(CWnd& wnd)
    {
        QWidget* w = window::qt::Current()->WidgetOf(wnd.m_hWnd);
        return w ? w->grab().toImage() : QImage();
    }
    // The colours met going down the column x, each once, in order.
    static std::vector<QRgb> ColoursDown(const QImage& image, int x, int top, int bottom)
    {
        std::vector<QRgb> seen;
        for (int y = top; y < bottom; ++y) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            if (std::find(seen.begin(), seen.end(), c) == seen.end())
                seen.push_back(c);
        }
        return seen;
    }
    static long IndexOf(const std::vector<QRgb>& colours, COLORREF c)
    {
        const QRgb rgb = qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
        auto at = std::find(colours.begin(), colours.end(), rgb);
        return at == colours.end() ? -1 : at - colours.begin();
    }
};

TEST_F(DisplayTest, TheFrameShowsAPageWithTheGraphAndTheGauge)
{
    RegisterPackages({0});
    CWizardFrame frame;
    ASSERT_TRUE(::IsWindow(frame.m_hWnd));
    Page page(&frame);
    ASSERT_TRUE(CreatePage(page, 3004, &frame));
    CWizardTopic* topic = &page;
    ASSERT_EQ(frame.NewTopic(&topic), S_OK);
    ASSERT_EQ(frame.AddTaskListTitle("Watch the router", 1, 0, 0), S_OK);
    ASSERT_EQ(frame.AddTaksListDlg("Choose the router", 2, 1, 0, 1), S_OK);
    ASSERT_EQ(frame.AddTaksListDlg("Line traffic", 3, 1, 1, 0), S_OK);
    frame.ShowWindow(SW_SHOW);

    // The graph and the gauge where the page's labels leave room for them.
    CRect graphRect(10, 38, 190, 162), gaugeRect(200, 38, 290, 162);
    page.MapDialogRect(&graphRect);
    page.MapDialogRect(&gaugeRect);
    const int step = 4;
    CMonitorCtrl graph;
    ASSERT_TRUE(graph.Create(graphRect, &page, 1100, step, 12, graphRect.Width() / step + 2, 100));
    const COLORREF sent = RGB(255, 255, 0), received = RGB(0, 255, 255);
    ASSERT_TRUE(graph.AddTrack(sent));
    ASSERT_TRUE(graph.AddTrack(received));
    CGaugeCtrl gauge;
    ASSERT_TRUE(gauge.Create(gaugeRect, &page, 1101));
    const int use[] = {45, 92, -1};
    const COLORREF useColours[] = {RGB(0, 0, 255), RGB(255, 0, 255)};
    ASSERT_EQ(gauge.SetValue(use, useColours, 1), S_OK);

    // Most samples at once, the last ones tick by tick (the picture scrolled, the new strip
    // painted); the last three level.
    const int ticks = graphRect.Width() / step;
    auto sample = [&](int i) {
        const bool level = i >= ticks - 3;
        const int a = level ? 60 : 50 + static_cast<int>(30 * std::sin(i / 5.0));
        const int b = level ? 25 : 20 + static_cast<int>(12 * std::cos(i / 3.0));
        return std::vector<int>{a, b};
    };
    for (int i = 0; i < ticks - 12; ++i)
        graph.AddTick(sample(i).data(), 0);
    graph.Invalidate();
    Settle();
    for (int i = ticks - 12; i < ticks; ++i) {
        graph.AddTick(sample(i).data(), 1);
        Settle();
    }
    const QImage scrolled = Picture(graph);
    graph.Invalidate();
    Settle();

    const QImage shot = Picture(frame);
    ASSERT_FALSE(shot.isNull());
    const QString folder = QStringLiteral(TRELLAN_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/wizard-frame.png")));

    // The graph: inside its edge, the picture built tick by tick is the one painted whole (a
    // steep last segment may touch the edge, which scrolling leaves alone); each track's last
    // level at the right, the grid behind.
    const QImage whole = Picture(graph);
    ASSERT_FALSE(whole.isNull());
    const int w = whole.width(), h = whole.height();
    EXPECT_TRUE(scrolled.copy(1, 1, w - 2, h - 2) == whole.copy(1, 1, w - 2, h - 2));
    auto y = [h](int value) { return (h - 2) - (h - 3) * value / 100; };
    EXPECT_EQ(QColor(whole.pixel(w - 1 - step, y(60))), QColor(255, 255, 0));
    EXPECT_EQ(QColor(whole.pixel(w - 1 - step, y(25))), QColor(0, 255, 255));
    int traced = 0, grid = 0;
    for (int py = 1; py < h - 1; ++py)
        for (int px = 1; px < w - 1; ++px) {
            const QColor c(whole.pixel(px, py));
            traced += c == QColor(255, 255, 0) || c == QColor(0, 255, 255);
            grid += c == QColor(0, 128, 0);
        }
    EXPECT_GT(traced, w);  // both tracks cross the whole graph
    EXPECT_GT(grid, w);

    // The gauge: going down each bar, the empty part (green) above the value; the second bar
    // red above 85 %, light yellow above 70 %, its colour below.
    const QImage bars = Picture(gauge);
    ASSERT_FALSE(bars.isNull());
    const int inner = bars.width() - 2, barWidth = (inner - (5 + 20)) / 2;
    const int top = 1, bottom = bars.height() - 1;
    const auto first = ColoursDown(bars, 1 + 10 + barWidth / 2, top, bottom);
    const auto second = ColoursDown(bars, 1 + 10 + barWidth + 5 + barWidth / 2, top, bottom);
    EXPECT_GE(IndexOf(first, RGB(0, 128, 0)), 0);
    EXPECT_LT(IndexOf(first, RGB(0, 128, 0)), IndexOf(first, RGB(0, 0, 255)));
    EXPECT_EQ(IndexOf(first, RGB(255, 0, 0)), -1);
    EXPECT_GE(IndexOf(second, RGB(0, 128, 0)), 0);
    EXPECT_LT(IndexOf(second, RGB(0, 128, 0)), IndexOf(second, RGB(255, 0, 0)));
    EXPECT_LT(IndexOf(second, RGB(255, 0, 0)), IndexOf(second, RGB(255, 255, 128)));
    EXPECT_LT(IndexOf(second, RGB(255, 255, 128)), IndexOf(second, RGB(255, 0, 255)));

    // Both controls lie inside the page shown in the frame's page area.
    QWidget* shownPage = window::qt::Current()->WidgetOf(page.m_hWnd);
    ASSERT_NE(shownPage, nullptr);
    EXPECT_TRUE(shownPage->isVisible());
    for (CWnd* control : {static_cast<CWnd*>(&graph), static_cast<CWnd*>(&gauge)}) {
        QWidget* cw = window::qt::Current()->WidgetOf(control->m_hWnd);
        ASSERT_NE(cw, nullptr);
        EXPECT_TRUE(cw->isVisible());
        EXPECT_TRUE(shownPage->rect().contains(QRect(cw->mapTo(shownPage, QPoint(0, 0)), cw->size())));
    }
}

// The frame's dialogs with pictures: the about box (the logo, the product and its icon) and the
// question before the wizard ends (its warning sign); each picture shows and fits, and the icon
// shows the dialog's face around its drawing, not a square of its own.
TEST_F(DisplayTest, TheAboutBoxAndTheExitQuestionShowTheirPictures)
{
    RegisterPackages({0});
    const QString folder = QStringLiteral(TRELLAN_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    CAboutDlg about;
    CExitConfirmDlg question;
    const struct {
        CDialog& dialog;
        UINT id;
        const char* name;
        int icon;
    } dialogs[] = {{about, CAboutDlg::kTemplateId, "about", 3102},
                   {question, CExitConfirmDlg::kTemplateId, "exit-question", 1509}};
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(d.dialog.Create(d.id, nullptr));
        d.dialog.ShowWindow(SW_SHOW);
        Settle();
        const auto problems = window::qt::CheckLayout(d.dialog, d.name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const QImage shown = Picture(d.dialog);
        const QString file = folder + QStringLiteral("/") + QString::fromLatin1(d.name) + QStringLiteral(".png");
        EXPECT_TRUE(shown.save(file));
        QWidget* icon = window::qt::Current()->WidgetOf(d.dialog.GetDlgItem(d.icon)->m_hWnd);
        ASSERT_NE(icon, nullptr);
        const QPoint at = icon->mapTo(window::qt::Current()->WidgetOf(d.dialog.m_hWnd), QPoint(0, 0));
        for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
            EXPECT_EQ(shown.pixel(at + corner) & 0xFFFFFF, qRgb(GetRValue(face), GetGValue(face), GetBValue(face)) & 0xFFFFFF)
                << "the icon at " << corner.x() << ", " << corner.y();
        d.dialog.DestroyWindow();
    }
}

// Every name in the task list is shown whole beside its tick, wrapped where it is long, at the
// program's font size and at the smaller one a screen of twice the scale gets.
TEST_F(DisplayTest, TheTaskListShowsEveryNameWholeBesideItsTick)
{
    RegisterPackages({0});
    const struct {
        const char* heading;
        std::vector<const char*> entries;
    } tasks[] = {
        {"WAN Connection",
         {"Connection Information Type", "Connection Selection", "PPP User name and Password",
          "Your ISDN Phone Numbers"}},
        {"Security",
         {"Local Internet Servers", "Server Publishing", "Server Type", "Server Addressing", "LAN Traffic Selection"}},
        {"Setup and Test", {"Router Setup and Test", "Save File Copy", "Start Monitoring"}},
    };
    const struct {
        const char* name;
        int width, height;
    } screens[] = {{"task-list", 1 << 20, 1 << 20}, {"task-list-twice-the-scale", 640, 512}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        window::qt::FitFontsToScreen(screen.width, screen.height);
        CWizardFrame frame;
        ASSERT_TRUE(::IsWindow(frame.m_hWnd));
        Page page(&frame);
        ASSERT_TRUE(CreatePage(page, 3004, &frame));
        CWizardTopic* topic = &page;
        ASSERT_EQ(frame.NewTopic(&topic), S_OK);
        CTaskListCtrl* list = nullptr;
        ASSERT_EQ(frame.GetTaskListControl(&list), S_OK);
        long id = 0;
        for (const auto& task : tasks) {
            const long heading = ++id;
            ASSERT_EQ(frame.AddTaskListTitle(task.heading, heading, 0, 0), S_OK);
            for (const char* entry : task.entries)
                ASSERT_EQ(frame.AddTaksListDlg(entry, ++id, heading, 0, 1), S_OK);
            list->Expand(list->Find(heading)->hItem, TVE_EXPAND);
        }
        frame.ShowWindow(SW_SHOW);
        Settle();
        auto* tree = qobject_cast<QTreeWidget*>(window::qt::Current()->WidgetOf(list->m_hWnd));
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->isVisible());
        ASSERT_FALSE(tree->topLevelItem(0)->child(0)->icon(0).isNull()) << "the entries show their ticks";
        std::vector<window::qt::LayoutProblem> cut;
        for (const window::qt::LayoutProblem& problem : window::qt::CheckLayout(frame, screen.name))
            if (problem.control == CWizardFrame::kTaskListId)
                cut.push_back(problem);
        EXPECT_TRUE(cut.empty()) << window::qt::Describe(cut);
        const QString folder = QStringLiteral(TRELLAN_BIN_DIR "/../screenshots");
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + QString::fromLatin1(screen.name) + QStringLiteral(".png");
        EXPECT_TRUE(Picture(frame).save(file));
        frame.DestroyWindow();
    }
    window::qt::FitFontsToScreen(1 << 20, 1 << 20);
}

}  // namespace
