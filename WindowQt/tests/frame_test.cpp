// The monitor's multi-document frame with Qt: a main window with the frame's menus (their states
// from the update handlers, their commands posted to the frame), the status bar, two child frames
// in an MDI area, and a tray icon.
#include "QtWindowTest.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>

#include <vector>

namespace {

// Runs an MDI frame under Qt and checks that state set on the core's side shows in the Qt widgets
// and that actions on the widgets come back to the core. The fixture builds the frame, makes it
// the application's main window and then opens two documents from a task posted to the loop. Menu
// commands and tray clicks both end in the frame's one list of recorded numbers, which the tests
// compare whole. Work passes through the loop, so the tests call Settle between an action and the
// check of its result.
CWinApp g_app("Trellan Monitor");

class MonitorFrame : public CMDIFrameWnd {
public:
    CStatusBar status;
    std::vector<UINT> commands;

protected:
    // A return of -1 makes the creation fail, so a status bar that can't be made shows up as the
    // failed LoadFrame assertion in SetUp.
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        if (CMDIFrameWnd::OnCreate(cs) == -1)
            return -1;
        // Two separators give two text panes. The frame's message text goes into the first, and
        // the test counts both.
        static const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR};
        if (!status.Create(this) || !status.SetIndicators(indicators, 2))
            return -1;
        return 0;
    }
    afx_msg void OnRouters() { commands.push_back(3758); }
    afx_msg void OnMail() { commands.push_back(3767); }
    afx_msg void OnUpdateMail(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnUpdateRouters(CCmdUI* ui) { ui->SetCheck(TRUE); }
    // The second parameter carries the mouse message, which is recorded in the same list as the
    // command ids.
    afx_msg LRESULT OnTray(WPARAM, LPARAM mouse)
    {
        commands.push_back(static_cast<UINT>(mouse));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Each menu id has a command handler and an update handler. The tray message must be the same
// number that the tray test puts in its NOTIFYICONDATA, or the click finds no handler.
BEGIN_MESSAGE_MAP(MonitorFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(3758, OnRouters)
    ON_COMMAND(3767, OnMail)
    ON_UPDATE_COMMAND_UI(3767, OnUpdateMail)
    ON_UPDATE_COMMAND_UI(3758, OnUpdateRouters)
    ON_MESSAGE(WM_USER + 1004, OnTray)
END_MESSAGE_MAP()

class RouterDoc : public CDocument {
    DECLARE_DYNCREATE(RouterDoc)
};
IMPLEMENT_DYNCREATE(RouterDoc, CDocument)

class RouterView : public CView {
    DECLARE_DYNCREATE(RouterView)
public:
    void OnDraw(CDC* dc) override
    {
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, RGB(255, 255, 240));
        // Transparent mode leaves the fill visible behind the letters.
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(6, 6, CString("Router ") + GetDocument()->GetTitle());
    }
};
IMPLEMENT_DYNCREATE(RouterView, CView)

class FrameTest : public QtWindowTest {
protected:
    void SetUp() override
    {
        QtWindowTest::SetUp();
        frame = new MonitorFrame;
        ASSERT_TRUE(frame->LoadFrame(3200, WS_OVERLAPPEDWINDOW));
        // As in MFC, a child frame made without a parent goes into the application's main window,
        // so this must be set before the template opens a document.
        g_app.m_pMainWnd = frame;
        frame->m_strTitle = "Trellan Monitor";
        frame->MoveWindow(0, 0, 720, 480);
        frame->ShowWindow(SW_SHOW);
        // As the program does, on the window thread's loop.
        window::qt::PostToLoop([this] {
            int at = 0;
            for (const char* title : {"rtr1", "rtr2"}) {
                CDocument* doc = templ.OpenDocumentFile(nullptr);
                // A failure here leaves only the lambda, so the remaining steps are skipped.
                // GoogleTest still counts it as a fatal failure in SetUp and doesn't run the test
                // body.
                ASSERT_NE(doc, nullptr);
                doc->SetTitle(title);
                // The child just opened is the active one. The offset puts rtr1 at (0, 0) and rtr2
                // at (60, 60), the positions the test expects.
                frame->MDIGetActive()->MoveWindow(at, at, 360, 240);
                at += 60;
            }
            frame->SetMessageText("Connected to rtr2");
        });
        Settle();
    }
    void TearDown() override
    {
        QtWindowTest::TearDown();
        // The application object outlives the single test, so it must not keep pointing at this
        // test's frame.
        g_app.m_pMainWnd = nullptr;
    }
    QMainWindow* Main() { return qobject_cast<QMainWindow*>(WidgetOf(frame->m_hWnd)); }
    // The title is compared with its ampersand, as in "&Tools". The result is null when no menu
    // matches; Main() must not be null here.
    QMenu* MenuNamed(const QString& title)
    {
        for (QAction* a : Main()->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }

    MonitorFrame* frame = nullptr;
    // The template creates the document, child frame and view from their runtime classes, which is
    // why the two classes above need the DYNCREATE macros.
    CMultiDocTemplate templ{3200, RUNTIME_CLASS(RouterDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(RouterView)};
};

TEST_F(FrameTest, MenusStatusBarAndTwoChildWindowsShow)
{
    QMainWindow* main = Main();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    // The frame's own title is joined with that of the active document, and rtr2 was opened last.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Trellan Monitor - rtr2"));
    QStringList titles;
    for (QAction* a : main->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Tools", "&Help"}));

    // The menu takes its states from the update handlers as it opens.
    QMenu* tools = MenuNamed(QStringLiteral("&Tools"));
    ASSERT_NE(tools, nullptr);
    // popup() returns at once, where exec() would hold the test until an entry was chosen.
    tools->popup(main->mapToGlobal(QPoint(40, 0)));
    Settle();
    QAction* routers = nullptr;
    QAction* mail = nullptr;
    for (QAction* a : tools->actions()) {
        if (a->text() == QStringLiteral("&Routers List"))
            routers = a;
        if (a->text() == QStringLiteral("&E-Mail Settings..."))
            mail = a;
    }
    ASSERT_NE(routers, nullptr);
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(routers->isEnabled());
    EXPECT_TRUE(routers->isChecked());
    EXPECT_FALSE(mail->isEnabled());
    routers->trigger();
    tools->hide();
    Settle();
    // Comparing the whole list also catches a command delivered twice.
    EXPECT_EQ(frame->commands, std::vector<UINT>{3758});

    // The status bar below the client area, with its pane's text.
    auto* status = qobject_cast<QStatusBar*>(WidgetOf(frame->status.m_hWnd));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    const QList<QLabel*> panes = status->findChildren<QLabel*>(QStringLiteral("pane"));
    ASSERT_EQ(panes.size(), 2);
    EXPECT_EQ(panes[0]->text(), QStringLiteral("Connected to rtr2"));
    // QRect::bottom() is top + height - 1, so a bar that ends flush with a central widget 400
    // pixels high has its bottom at 399.
    EXPECT_EQ(status->geometry().bottom(), main->centralWidget()->height() - 1);

    // Two child frames in the MDI area; the core's active one is Qt's.
    auto* area = qobject_cast<QMdiArea*>(WidgetOf(frame->m_hWndMDIClient));
    ASSERT_NE(area, nullptr);
    // Creation order keeps rtr1 at index 0 whichever window is active.
    const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(subs[i]->isVisible());
        EXPECT_EQ(subs[i]->windowTitle(), QStringLiteral("rtr%1").arg(i + 1));
        EXPECT_EQ(subs[i]->pos(), QPoint(60 * i, 60 * i));
    }
    EXPECT_EQ(area->activeSubWindow(), WidgetOf(frame->MDIGetActive()->m_hWnd));
    EXPECT_TRUE(main->grab().save(QString::fromStdString(ScreenshotPath("monitor.png"))));

    // The user's activation and closing go to the core.
    area->setActiveSubWindow(subs[0]);
    Settle();
    EXPECT_EQ(WidgetOf(frame->MDIGetActive()->m_hWnd), subs[0]);
    subs[1]->close();
    Settle();
    EXPECT_EQ(frame->Children().size(), 1u);
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST_F(FrameTest, TheTrayIconTellsItsOwnerOfClicks)
{
    // The flags tell which members are filled in: the callback message, the icon and the tip.
    NOTIFYICONDATA nid{sizeof(NOTIFYICONDATA), frame->m_hWnd, 1000, NIF_MESSAGE | NIF_ICON | NIF_TIP, WM_USER + 1004,
                       ::LoadIcon(nullptr, MAKEINTRESOURCE(2501)), "rtr1: connected"};
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
    Settle();
    const auto icons = backend->TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->toolTip(), QStringLiteral("rtr1: connected"));
    EXPECT_FALSE(icons[0]->icon().isNull());
    // Emitting Qt's signal stands in for the user's double click; the owner should get it as
    // WM_LBUTTONDBLCLK.
    Q_EMIT icons[0]->activated(QSystemTrayIcon::DoubleClick);
    Settle();
    EXPECT_EQ(frame->commands, std::vector<UINT>{WM_LBUTTONDBLCLK});
    // The window and the id 1000 name the icon to remove, so the same structure serves again.
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
    Settle();
    EXPECT_TRUE(backend->TrayIcons().empty());
}

}  // namespace
