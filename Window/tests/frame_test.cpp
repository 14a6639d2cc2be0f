// The multi-document frame: menu commands routed to the current state, then the root state, then
// the frame, with update handlers; accelerators; child frames, documents and views from a
// template; the status bar; the tray icon, shell links, help and beeps.
#include "WindowTest.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// Outlives every test, so SetUp and TearDown must set and clear its main window. OnHelpContents
// reaches it through AfxGetApp.
CWinApp g_app("Trellan Monitor");
// Shared by the states, the frame and the views, so that one list shows the order in which they
// were asked.
std::vector<std::string> g_log;

// A state of the host's state machine as the frame asks it: commands it takes and item states.
struct State {
    std::string name;
    std::set<UINT> handles;
    // An id that is missing here is left to the next in the route; an id mapped to false is
    // answered, and greyed.
    std::map<UINT, bool> enables;
    // Logs before it decides, so a command that the state refuses still leaves an entry.
    bool OnCommand(UINT id)
    {
        g_log.push_back(name + " " + std::to_string(id));
        return handles.count(id) > 0;
    }
    bool OnUpdate(CCmdUI* ui)
    {
        auto it = enables.find(ui->m_nID);
        if (it == enables.end())
            return false;
        ui->Enable(it->second);
        return true;
    }
};

class MainFrame : public CMDIFrameWnd {
public:
    // Neither state is owned by the frame, and either may be null, as both are while the window is
    // being created.
    State* current = nullptr;
    State* root = nullptr;
    bool listVisible = true;
    CStatusBar status;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const UINT id = LOWORD(wParam);
        if (current && current->OnCommand(id))
            return TRUE;
        // When both pointers name the same state, the comparison keeps it from being asked twice.
        if (root && root != current && root->OnCommand(id))
            return TRUE;
        // Reached when no state took the command: the base class goes on to the active child's
        // view and this frame's own message map.
        return CMDIFrameWnd::OnCommand(wParam, lParam);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        // The base class goes first, and -1 from here makes the creation of the window fail.
        if (CMDIFrameWnd::OnCreate(cs) == -1)
            return -1;
        // A single separator gives the bar one pane, index 0, which is where the message text
        // appears.
        static const UINT indicators[] = {ID_SEPARATOR};
        if (!status.Create(this) || !status.SetIndicators(indicators, 1))
            return -1;
        return 0;
    }
    afx_msg void OnUpdateCmdUI(CCmdUI* ui)
    {
        if (current && current->OnUpdate(ui))
            return;
        if (root && root != current && root->OnUpdate(ui))
            return;
        // This handler covers the whole range of ids, so without this call the search would end
        // here and the later entry for 3758 would never set its check mark.
        ui->ContinueRouting();
    }
    afx_msg void OnRoutersList()
    {
        g_log.push_back("frame 3758");
        listVisible = !listVisible;
    }
    afx_msg void OnUpdateRoutersList(CCmdUI* ui) { ui->SetCheck(listVisible); }
    afx_msg void OnHelpContents() { AfxGetApp()->WinHelp(403, HELP_CONTEXT); }
    DECLARE_MESSAGE_MAP()
};

// Order matters for update handlers: the range entry comes first, so the states are asked before
// the frame's own entry for 3758.
BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_UPDATE_COMMAND_UI_RANGE(0, 0xFFFF, OnUpdateCmdUI)
    ON_COMMAND(3758, OnRoutersList)
    ON_UPDATE_COMMAND_UI(3758, OnUpdateRoutersList)
    ON_COMMAND(3768, OnHelpContents)
END_MESSAGE_MAP()

class RouterDoc : public CDocument {
    // Lets the document template create the class from its RUNTIME_CLASS; the same holds for the
    // view.
    DECLARE_DYNCREATE(RouterDoc)
public:
    // Constructed minus destroyed documents, which shows whether closing a child really frees its
    // document.
    static int live;
    RouterDoc() { ++live; }
    ~RouterDoc() override { --live; }
};
IMPLEMENT_DYNCREATE(RouterDoc, CDocument)
int RouterDoc::live = 0;

class RouterView : public CView {
    DECLARE_DYNCREATE(RouterView)
public:
    int initialUpdates = 0;
    int updates = 0;
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        // The base class calls OnUpdate, so the first display counts in both counters.
        CView::OnInitialUpdate();
    }
    void OnUpdate(CView*, LPARAM, CObject*) override { ++updates; }
    void OnDraw(CDC* dc) override { dc->TextOut(0, 0, GetDocument()->GetTitle()); }

protected:
    // The title tells which child's view received the command.
    afx_msg void OnProperties() { g_log.push_back("view " + std::string(GetDocument()->GetTitle())); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouterView, CView)

BEGIN_MESSAGE_MAP(RouterView, CView)
    ON_COMMAND(3766, OnProperties)
END_MESSAGE_MAP()

class FrameTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        g_log.clear();
        // Not deleted anywhere in the fixture: an MFC frame window deletes itself when its window
        // is destroyed.
        frame = new MainFrame;
        ASSERT_TRUE(frame->LoadFrame(3200, WS_OVERLAPPEDWINDOW));
        // New child frames take the application's main window as their parent, so this must be set
        // before a template opens a document.
        g_app.m_pMainWnd = frame;
        frame->current = &current;
        frame->root = &root;
        frame->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        // Keeps the global application from pointing at this test's frame once the test is over.
        g_app.m_pMainWnd = nullptr;
    }
    MainFrame* frame = nullptr;
    // Takes 3767, which the root also takes, so the tests can see that the current state wins.
    State current{"current", {3767, 3759}, {{3767, true}, {3759, true}}};
    State root{"root", {3767, 1248}, {{1248, true}}};
    window::ScriptedUser user;
};

TEST_F(FrameTest, MenuCommandsGoToTheCurrentStateThenTheRootThenTheFrame)
{
    EXPECT_TRUE(user.ChooseMenuCommand(frame, 3767));
    EXPECT_TRUE(user.ChooseMenuCommand(frame, 1248));
    EXPECT_TRUE(user.ChooseMenuCommand(frame, 3758));
    // 3767 stops at the first state, 1248 is refused once, and 3758 is refused twice before the
    // frame's handler toggles the list.
    EXPECT_EQ(g_log, (std::vector<std::string>{"current 3767", "current 1248", "root 1248", "current 3758", "root 3758",
                                               "frame 3758"}));
    // Update handlers: the root greys its item; a command nobody handles is greyed; the frame checks.
    root.enables[1248] = false;
    EXPECT_TRUE(user.MenuItemState(frame, 1248) & MF_GRAYED);
    g_log.clear();
    // A greyed item sends no command at all, so not even the current state leaves an entry in the
    // log.
    EXPECT_FALSE(user.ChooseMenuCommand(frame, 1248));
    EXPECT_TRUE(g_log.empty());
    // Neither state has an entry for this id and no command handler exists for it, which is what
    // greys it.
    EXPECT_TRUE(user.MenuItemState(frame, 57664) & MF_GRAYED);
    EXPECT_FALSE(user.MenuItemState(frame, 3767) & MF_GRAYED);  // the current state enables it
    EXPECT_EQ(user.MenuItemState(frame, 3758) & MF_CHECKED, 0u);  // toggled off above
    // Changed directly, without a command: the next query runs the update handler again and sees
    // the new value.
    frame->listVisible = true;
    EXPECT_EQ(user.MenuItemState(frame, 3758) & MF_CHECKED, MF_CHECKED);
}

TEST_F(FrameTest, AcceleratorsAndHelpReachTheRoute)
{
    ::SetFocus(frame->m_hWnd);
    user.PressKey('N', MK_CONTROL);
    // The key becomes an ordinary command and takes the same route as a menu choice; the current
    // state takes it, so the root is not asked.
    EXPECT_EQ(g_log, (std::vector<std::string>{"current 3759"}));
    user.PressKey('N');  // without Ctrl: no command
    EXPECT_EQ(g_log.size(), 1u);
    user.PressKey(VK_F1);
    ASSERT_EQ(backend->helpCalls.size(), 1u);
    EXPECT_EQ(backend->helpCalls[0].command, HELP_CONTEXT);
    // 403 is the context that OnHelpContents passes, so F1 went past both states to the frame's
    // handler.
    EXPECT_EQ(backend->helpCalls[0].data, 403u);
}

TEST_F(FrameTest, ChildFramesDocumentsAndViewsComeFromTheTemplate)
{
    CMultiDocTemplate templ(2050, RUNTIME_CLASS(RouterDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(RouterView));
    // A null path creates a new, empty document together with its child frame and view.
    CDocument* first = templ.OpenDocumentFile(nullptr);
    ASSERT_NE(first, nullptr);
    first->SetTitle("rtr1");
    CDocument* second = templ.OpenDocumentFile(nullptr);
    ASSERT_NE(second, nullptr);
    second->SetTitle("rtr2");
    EXPECT_EQ(RouterDoc::live, 2);
    ASSERT_EQ(frame->Children().size(), 2u);
    CMDIChildWnd* active = frame->MDIGetActive();
    ASSERT_NE(active, nullptr);
    // The child opened last becomes the active one.
    EXPECT_EQ(active->GetActiveDocument(), second);
    auto* view = static_cast<RouterView*>(active->GetActiveView());
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(view->GetDocument(), second);

    // Commands reach the active child's view after the states.
    frame->SendMessage(WM_COMMAND, 3766);
    // The first child in the list is the first one opened, as the "view rtr1" entry below
    // confirms.
    frame->MDIActivate(frame->Children().front());
    frame->SendMessage(WM_COMMAND, 3766);
    EXPECT_EQ(g_log, (std::vector<std::string>{"current 3766", "root 3766", "view rtr2", "current 3766", "root 3766",
                                               "view rtr1"}));
    // A null sender means that no view is left out of the update.
    second->UpdateAllViews(nullptr);
    EXPECT_EQ(view->updates, 2);  // the initial update and this one

    // Closing a child closes its document; the other child stays active.
    CMDIChildWnd* child = frame->Children().back();
    user.Close(child);
    EXPECT_EQ(RouterDoc::live, 1);
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_EQ(frame->MDIGetActive(), frame->Children().front());
    user.Close(frame->Children().front());
    EXPECT_EQ(RouterDoc::live, 0);
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
}

TEST_F(FrameTest, TheStatusBarSitsBelowTheClientArea)
{
    frame->SetMessageText("Connected");
    EXPECT_EQ(frame->status.GetPaneText(0), "Connected");
    CRect client, bar, mdi;
    frame->GetClientRect(&client);
    frame->status.GetWindowRect(&bar);
    // The bar's rectangle comes in screen coordinates and must be converted before it can be
    // compared with the client area.
    frame->ScreenToClient(&bar);
    ::GetWindowRect(frame->m_hWndMDIClient, &mdi);
    frame->ScreenToClient(&mdi);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.Height(), frame->status.Height());
    // The client rectangle includes the bar; the MDI client window gives up that height and ends
    // where the bar begins.
    EXPECT_EQ(mdi.bottom, bar.top);
    // Resizing has to lay out the bar again, or it would stay at the old bottom edge.
    frame->MoveWindow(0, 0, 800, 600);
    frame->GetClientRect(&client);
    frame->status.GetWindowRect(&bar);
    frame->ScreenToClient(&bar);
    EXPECT_EQ(bar.bottom, client.bottom);
}

TEST_F(FrameTest, TheMainWindowOpensInTheMiddleOfTheScreen)
{
    CRect r;
    frame->GetWindowRect(&r);
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(r.Size(), CSize(640, 480));
    // On a screen of 1024 by 768 this would be (192, 144).
    EXPECT_EQ(r.TopLeft(), CPoint((width - 640) / 2, (height - 480) / 2));
}

TEST_F(FrameTest, AMaximizedChildFillsTheClientAreaFollowsItAndComesBackRestored)
{
    CMultiDocTemplate templ(2050, RUNTIME_CLASS(RouterDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(RouterView));
    ASSERT_NE(templ.OpenDocumentFile(nullptr), nullptr);
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    CRect before;
    child->GetWindowRect(&before);
    // Compares the child's client area, not its window rectangle, with the MDI client's, both in
    // screen coordinates. The corners can be converted as points because left and top, and right
    // and bottom, lie next to each other in the structure.
    auto expectFilled = [&](const char* when) {
        CRect area, inside;
        ::GetClientRect(frame->m_hWndMDIClient, &area);
        ::ClientToScreen(frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&area.left));
        ::ClientToScreen(frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&area.right));
        child->GetClientRect(&inside);
        child->ClientToScreen(&inside);
        EXPECT_EQ(inside, area) << when;
    };
    child->ShowWindow(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(child->IsZoomed());
    expectFilled("maximized");
    frame->MoveWindow(10, 10, 900, 700);
    expectFilled("the main window larger");
    // The child is already maximized; asking again through the client must leave it following the
    // main window.
    frame->MDIMaximize(child);
    frame->MoveWindow(10, 10, 700, 500);
    expectFilled("maximized through the client, the main window smaller");
    child->ShowWindow(SW_RESTORE);
    CRect after;
    child->GetWindowRect(&after);
    // The size from before maximizing comes back, although the main window has been resized twice
    // since. The position is not compared.
    EXPECT_EQ(after.Size(), before.Size());
}

// A main window that asks for a smallest size larger than the one it is created at.
class SmallestSizeFrame : public CMDIFrameWnd {
protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        // Below the 600 by 390 asked for in OnGetMinMaxInfo, so opening the window already puts
        // the limit to use.
        cs.cx = 566;
        cs.cy = 300;
        return CMDIFrameWnd::PreCreateWindow(cs);
    }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi)
    {
        mmi->ptMinTrackSize.x = 600;
        mmi->ptMinTrackSize.y = 390;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SmallestSizeFrame, CMDIFrameWnd)
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

// A resizable main window is never smaller than the smallest size it asks for: not when it opens,
// not when it is moved or sized; the display then shows the same size as the window has.
TEST_F(FrameTest, AResizableMainWindowKeepsItsSmallestSize)
{
    // A second frame next to the fixture's, which remains the application's main window.
    auto* small = new SmallestSizeFrame;
    ASSERT_TRUE(small->LoadFrame(3200, WS_OVERLAPPEDWINDOW));
    CRect r;
    small->GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(600, 390)) << "when it opens";
    // Each direction is limited on its own: 700 by 300 keeps its width and has its height raised
    // to 390.
    const struct {
        int cx, cy;
        CSize expected;
    } cases[] = {{500, 200, {600, 390}}, {700, 300, {700, 390}}, {800, 600, {800, 600}}};
    for (const auto& c : cases) {
        small->MoveWindow(10, 10, c.cx, c.cy);
        small->GetWindowRect(&r);
        EXPECT_EQ(r.Size(), c.expected) << c.cx << " x " << c.cy;
    }
    // Also frees the frame object, so the pointer is dead afterwards.
    small->DestroyWindow();
}

class TrayOwner : public CWnd {
public:
    std::vector<LPARAM> events;

protected:
    afx_msg LRESULT OnTray(WPARAM, LPARAM l)
    {
        // The second message parameter carries the mouse message that happened on the icon.
        events.push_back(l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// The number must match the callback message given in the icon's data, or the events find no
// handler.
BEGIN_MESSAGE_MAP(TrayOwner, CWnd)
    ON_MESSAGE(WM_USER + 1004, OnTray)
END_MESSAGE_MAP()

TEST_F(FrameTest, TrayIconsLiveInTheNotificationArea)
{
    TrayOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "page", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    // The owner window and the id 1000 together identify the icon in the later calls.
    NOTIFYICONDATA nid{88, owner.m_hWnd, 1000, NIF_MESSAGE | NIF_ICON | NIF_TIP, WM_USER + 1004,
                       ::LoadIcon(nullptr, MAKEINTRESOURCE(2501)), "rtr1"};
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
    // The same window and id cannot be added twice; the second attempt fails and leaves one icon.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
    NOTIFYICONDATA change = nid;
    // The flags choose which fields are applied, so the new icon is taken and the changed tip is
    // not.
    change.uFlags = NIF_ICON;
    change.hIcon = ::LoadIcon(nullptr, IDI_WARNING);
    std::strcpy(change.szTip, "ignored");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &change));
    auto icons = window::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].hIcon, change.hIcon);
    EXPECT_STREQ(icons[0].szTip, "rtr1");
    EXPECT_TRUE(window::TrayIconEvent(owner.m_hWnd, 1000, WM_LBUTTONDBLCLK));
    EXPECT_EQ(owner.events, (std::vector<LPARAM>{WM_LBUTTONDBLCLK}));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &nid));
    // With the icon deleted there is nothing to receive the event, and the call reports that.
    EXPECT_FALSE(window::TrayIconEvent(owner.m_hWnd, 1000, WM_LBUTTONDBLCLK));
}

TEST_F(FrameTest, OnlyWebAndMailLinksOpen)
{
    // The scheme is compared without regard to case, so MAILTO opens, and as a whole, so "httpx"
    // does not pass for "http".
    struct Case {
        const char* link;
        bool opens;
    } cases[] = {{"http://www.example.com/", true},  {"https://example.com/setup", true},
                 {"MAILTO:support@example.com", true}, {"file:///etc/passwd", false},
                 {"C:\\Windows\\notepad.exe", false},  {"javascript:alert(1)", false},
                 {"httpx://a", false},                 {"", false}};
    for (const Case& c : cases) {
        const auto before = backend->openedUrls.size();
        // ShellExecute reports success with a value above 32, dressed as a handle, hence the cast
        // to an integer.
        const auto answer = reinterpret_cast<intptr_t>(ShellExecute(nullptr, "open", c.link, nullptr, nullptr, SW_SHOWNORMAL));
        EXPECT_EQ(answer > 32, c.opens) << c.link;
        // A refused link must not reach the backend at all; an accepted one reaches it exactly
        // once.
        EXPECT_EQ(backend->openedUrls.size(), before + (c.opens ? 1 : 0)) << c.link;
    }
    EXPECT_TRUE(MessageBeep(0));
    EXPECT_TRUE(Beep(0, 0));
    // Both kinds of beep end up in the same list of the backend.
    EXPECT_EQ(backend->beeps.size(), 2u);
}

}  // namespace
