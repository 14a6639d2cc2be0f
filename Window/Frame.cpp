/*
 * Runs the frame windows: creates them from resources, lays out status bar and main pane, and
 * routes menus, keys and commands. Creation hands a context down to the view, which joins its
 * document; layout then gives the pane what the status bar leaves. Commands go to the active view,
 * then the frame, then the application, and an MDI frame first runs that chain on its active
 * child. Which child is active is kept with the MDI client window and reached mostly by WM_MDI
 * messages. Auto-delete frames vanish with their window, so their pointers must not be used after
 * destruction.
 */
#include "Window/Frame.h"

#include "Platform/Resource.h"
#include "Window/App.h"
#include "Window/Backend.h"
#include "Window/DC.h"
#include "Window/WindowImpl.h"

#include <algorithm>

using namespace window;

namespace window {
namespace {

// The MDI client: keeps the active child and the frame's menu.
struct MdiClientState : ControlState {
    // Can still hold the handle of a destroyed child, so readers test it with IsWindow first.
    HWND active = nullptr;
    // Set by WM_MDIMAXIMIZE and cleared by CMDIFrameWnd::MDIRestore; showing a child by other
    // means does not change it.
    bool maximized = false;
};

// Creates the state on first use and returns null for a handle that names no window, so callers
// that may hold a stale client handle must check.
MdiClientState* Mdi(HWND h)
{
    WindowData* w = Lookup(h);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<MdiClientState>();
    return w->State<MdiClientState>();
}

// Makes child the active one, or none when child is null. A request for the child already active,
// or for a window that is not directly inside this client, is ignored, so no messages are sent
// twice.
void Activate(HWND client, HWND child)
{
    MdiClientState* s = Mdi(client);
    if (!s || s->active == child || (child && ::GetParent(child) != client))
        return;
    HWND old = ::IsWindow(s->active) ? s->active : nullptr;
    // Stored before the messages go out, so a handler that asks for the active child already gets
    // the new one.
    s->active = child;
    if (child)
        ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The old child hears first, then the new one. Both messages carry the same pair of handles,
    // and the receiver tells its role by comparing them with itself.
    if (old)
        ::SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // Tested again because the old child's handler may have destroyed the new one.
    if (child && ::IsWindow(child))
        ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
}

LRESULT MdiClientProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    MdiClientState* s = Mdi(w.hwnd);
    switch (m) {
    case WM_MDIACTIVATE:
        Activate(w.hwnd, reinterpret_cast<HWND>(wp));
        return 0;
    case WM_MDIGETACTIVE:
        if (lp)
            *reinterpret_cast<BOOL*>(lp) = s->maximized;
        // A destroyed child is reported as none.
        return reinterpret_cast<LRESULT>(::IsWindow(s->active) ? s->active : nullptr);
    case WM_MDIMAXIMIZE:
        s->maximized = true;
        ::ShowWindow(reinterpret_cast<HWND>(wp), SW_SHOWMAXIMIZED);
        return 0;
    case WM_MDISETMENU: {
        HWND frame = w.parent;
        HMENU old = ::GetMenu(frame);
        // A null menu leaves the frame's menu as it is, and the result is the menu shown before
        // the call. The window menu in lp is not used.
        if (wp)
            ::SetMenu(frame, reinterpret_cast<HMENU>(wp));
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
        return reinterpret_cast<LRESULT>(::GetMenu(w.parent));
    case WM_MDIDESTROY:
        ::DestroyWindow(reinterpret_cast<HWND>(wp));
        return 0;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

// Registration runs while globals are initialised, so the class name is known by the time
// CreateClient asks for it.
const bool g_registered = [] {
    RegisterWindowClass({"MDIClient", &MdiClientProc, []() -> CWnd* { return new CWnd; }, 0});
    return true;
}();

}  // namespace
}  // namespace window

// ---- Status bar ----

IMPLEMENT_DYNAMIC(CStatusBar, CWnd)

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!parent)
        return FALSE;
    // Only the height matters here; position and width come from the frame's layout below.
    CRect r(0, 0, 0, Height());
    // The CBRS bits describe docking and are not window styles, so they are taken out before the
    // window is made.
    if (!CWnd::Create(nullptr, nullptr, (style & ~(CBRS_BOTTOM | CBRS_TOP)) | WS_CHILD, r, parent, id))
        return FALSE;
    // A bar is often created after the frame's own OnCreate has laid out the pane, so the frame
    // must make room for it now.
    if (auto* f = dynamic_cast<CFrameWnd*>(parent))
        f->RecalcLayout();
    return TRUE;
}

// Replaces all panes. Separators start with empty text, the others with the string of their id. It
// also works before the window exists, since the panes are kept in the object.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (count < 0 || (count > 0 && !ids))
        return FALSE;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        Pane p{ids[i], {}};
        if (ids[i] != ID_SEPARATOR)
            platform::LoadModuleString(AfxGetResourceHandle(), ids[i], p.text);
        m_panes.push_back(p);
    }
    if (WindowData* w = Data())
        Changed(*w, ChangeContent);
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= static_cast<int>(m_panes.size()))
        return FALSE;
    m_panes[static_cast<size_t>(index)].text = text ? text : "";
    if (WindowData* w = Data()) {
        Changed(*w, ChangeContent);
        // With update false the new text is stored and announced, but no repaint is requested from
        // here.
        if (update)
            Invalidate(FALSE);
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < static_cast<int>(m_panes.size()) ? CString(m_panes[static_cast<size_t>(index)].text) : CString();
}

// Returns the first match, or -1. Separators share one id, so only the first of them can be found
// this way.
int CStatusBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < static_cast<int>(m_panes.size()) ? m_panes[static_cast<size_t>(index)].id : 0;
}

// Font height plus 8 pixels, so a 13 pixel font gives 21. Create and ClientWorkArea both use it
// and therefore agree.
int CStatusBar::Height() const
{
    return Backend().Metrics(FontOf(GetStockObject(DEFAULT_GUI_FONT))).tmHeight + 8;
}

// ---- CFrameWnd ----

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
{
    m_bAutoDelete = true;
}

CFrameWnd::~CFrameWnd()
{
    // The frame owns this table. Tables and menus loaded by a document template belong to the
    // template and are freed there.
    if (m_hAccelTable)
        DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    HINSTANCE module = AfxGetResourceHandle();
    std::string title;
    platform::LoadModuleString(module, id, title);
    // Keeps what precedes the first newline: "Editor\nDoc" gives "Editor". Without a newline find
    // returns npos and the whole string is kept.
    m_strTitle = title.substr(0, title.find('\n'));
    m_nIDHelp = id;
    HMENU menu = ::LoadMenu(module, MAKEINTRESOURCE(id));
    // Must be set before CreateEx, because OnCreateClient runs inside that call and CMDIFrameWnd
    // reads the default menu there.
    m_hMenuDefault = menu;
    CRect r(0, 0, 640, 480);
    // The FWS bits are framework flags, not window styles. A child gets no menu, since for child
    // windows that argument is the control id.
    if (!CreateEx(0, nullptr, m_strTitle, style & ~(FWS_ADDTOTITLE | FWS_PREFIXTITLE), r.left, r.top, r.Width(),
                  r.Height(), parent ? parent->m_hWnd : nullptr, (style & WS_CHILD) ? nullptr : menu, context))
        return FALSE;
    // A main window opens in the middle of the screen, at the size it chose while it was made.
    if (!(style & WS_CHILD))
        CenterWindow();
    // A table that was already set during creation is kept.
    if (!m_hAccelTable)
        m_hAccelTable = ::LoadAccelerators(module, MAKEINTRESOURCE(id));
    // A missing icon is no failure; the frame just goes without.
    if (HICON icon = ::LoadIcon(module, MAKEINTRESOURCE(id)))
        SetIcon(icon, TRUE);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR menuName,
                       DWORD exStyle, CCreateContext* context)
{
    HMENU menu = nullptr;
    if (menuName) {
        menu = ::LoadMenu(AfxGetResourceHandle(), menuName);
        // A menu asked for by name must exist, whereas LoadFrame carries on without one.
        if (!menu)
            return FALSE;
    }
    m_hMenuDefault = menu;
    m_strTitle = title ? title : "";
    return CreateEx(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, (style & WS_CHILD) ? nullptr : menu,
                    context);
}

// Runs inside CreateEx, and -1 makes the creation fail. The client comes before the layout, so
// there is a pane to place.
int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_pCreateContext = static_cast<CCreateContext*>(cs ? cs->lpCreateParams : nullptr);
    if (!OnCreateClient(cs, m_pCreateContext))
        return -1;
    RecalcLayout();
    return 0;
}

// A frame without a view class is valid and starts with an empty client area.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (context && context->m_pNewViewClass)
        return CreateView(context) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context || !context->m_pNewViewClass)
        return nullptr;
    CObject* obj = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(obj);
    if (!view) {
        delete obj;
        return nullptr;
    }
    view->m_bAutoDelete = true;
    // Created with no size; RecalcLayout gives it one, but only if its id is AFX_IDW_PANE_FIRST.
    if (!view->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), context)) {
        delete view;
        return nullptr;
    }
    // The first view becomes the active one without a notification. The class may also make a
    // plain CWnd, which is never the active view.
    if (auto* v = dynamic_cast<CView*>(view); v && !m_pViewActive)
        m_pViewActive = v;
    return view;
}

// Answers null once the view's window is gone, even if the pointer is still set.
CView* CFrameWnd::GetActiveView() const
{
    return m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd) ? m_pViewActive : nullptr;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = GetActiveView();
    if (old == view)
        return;
    // The new view is stored before the callbacks, so an OnActivateView that asks the frame sees
    // it. The old view is told first, then the new one, and focus moves last.
    m_pViewActive = view;
    if (notify) {
        if (old)
            old->OnActivateView(FALSE, view, old);
        if (view)
            view->OnActivateView(TRUE, view, old);
    }
    if (view && ::IsWindow(view->m_hWnd))
        view->SetFocus();
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

// Has a side effect: visible status bars are moved to the bottom while the remaining area is
// worked out. With a 640 by 480 client and a bar 21 high, the bar goes to y 459 and the result is
// 640 by 459. Hidden bars take no room.
CRect CFrameWnd::ClientWorkArea()
{
    CRect r;
    GetClientRect(&r);
    WindowData* self = Data();
    if (!self)
        return r;
    for (HWND h : self->children) {
        WindowData* c = Lookup(h);
        if (!c || !(c->style & WS_VISIBLE) || c->id != static_cast<int>(AFX_IDW_STATUS_BAR))
            continue;
        auto* bar = dynamic_cast<CStatusBar*>(c->object);
        const int height = bar ? bar->Height() : c->rect.Height();
        ::SetWindowPos(h, nullptr, r.left, r.bottom - height, r.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
        r.bottom -= height;
    }
    return r;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    CRect r = ClientWorkArea();
    // The pane is found by its id, so a frame without one only has its status bar placed.
    if (HWND pane = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST)))
        ::SetWindowPos(pane, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // A visible window keeps its present size and state, while a hidden one is shown in its normal
    // state.
    if (cmdShow == -1)
        cmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
    ShowWindow(cmdShow);
    SetActiveWindow();
}

// Runs after the document has its content. Views are updated and the title set before the frame is
// shown, so its first appearance is complete.
void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    // A document can have views in several frames; only those inside this frame are touched.
    if (doc)
        for (CView* v : doc->Views())
            if (v->GetParentFrame() == this) {
                if (!GetActiveView())
                    SetActiveView(v, FALSE);
                v->OnInitialUpdate();
            }
    OnUpdateFrameTitle(TRUE);
    if (makeVisible)
        ActivateFrame();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    // Title "Editor" and document "a.txt" give "Editor - a.txt"; a frame without a title of its
    // own shows the document's alone. Without a document or its title, the frame's stands by
    // itself.
    if (addToTitle && doc && !doc->GetTitle().IsEmpty())
        title = m_strTitle.IsEmpty() ? doc->GetTitle() : m_strTitle + " - " + doc->GetTitle();
    // Only a change is set, so the idle update does not repaint the caption every time.
    CString now;
    GetWindowText(now);
    if (now != title)
        SetWindowText(title);
}

// Null brings back the menu the frame was created with.
void CFrameWnd::OnUpdateFrameMenu(HMENU alternate)
{
    ::SetMenu(m_hWnd, alternate ? alternate : m_hMenuDefault);
}

CWnd* CFrameWnd::GetMessageBar()
{
    return GetDlgItem(static_cast<int>(AFX_IDW_STATUS_BAR));
}

// Messages go to the first pane; without a status bar the text is dropped.
void CFrameWnd::SetMessageText(LPCSTR text)
{
    if (auto* bar = dynamic_cast<CStatusBar*>(GetMessageBar()))
        bar->SetPaneText(0, text);
}

void CFrameWnd::UpdateMenuItems(CMenu* popup)
{
    if (!popup)
        return;
    const int n = popup->GetMenuItemCount();
    for (int i = 0; i < n; ++i) {
        const UINT id = popup->GetMenuItemID(i);
        // Separators report id 0 and items that open a submenu report -1; neither has a command to
        // update.
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nIndexMax = static_cast<UINT>(n);
        ui.m_pMenu = popup;
        ui.DoUpdate(this, TRUE);
    }
}

LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(static_cast<uintptr_t>(lParam)))
        return 0;  // the system menu
    UpdateMenuItems(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
    return 0;
}

// Keeps the caption in step with the active document, whose title may change at any time.
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    OnUpdateFrameTitle(TRUE);
    return 0;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // Read directly instead of through GetActiveView, which CMDIFrameWnd redefines to give the
    // child's view; by now that child has already had its turn.
    CView* view = m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd) ? m_pViewActive : nullptr;
    if (view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The application is asked last, so it serves as the default for commands that neither view
    // nor frame handles.
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // A key that matches becomes a command for this frame and must not be translated further,
    // hence TRUE.
    if (msg && msg->message == WM_KEYDOWN && m_hAccelTable && ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// Closing takes one of three ways. The main window is destroyed and ends the message loop; the
// last frame of a document closes the document; another frame just destroys its own window,
// leaving the document to the remaining frames.
void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // The main window test has to come first, since OnDestroy clears m_pMainWnd. After this
        // call the frame may be deleted, so no member is used.
        DestroyWindow();
        ::PostQuitMessage(0);
        return;
    }
    CDocument* doc = GetActiveDocument();
    if (doc) {
        int frames = 0;
        // Counts the views shown in other frames; views sharing this frame do not keep the
        // document open.
        for (CView* v : doc->Views())
            if (v->GetParentFrame() && v->GetParentFrame() != this)
                ++frames;
        if (frames == 0) {
            // This destroys the frame as well, so returning at once avoids destroying it a second
            // time.
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT, int, int)
{
    RecalcLayout();
}

// Drops the pointers that would otherwise outlive the window: the view it shows and the
// application's reference to this frame.
void CFrameWnd::OnDestroy()
{
    m_pViewActive = nullptr;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

// Runs once the window is gone, which makes it the place where the object can be freed.
void CFrameWnd::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

// ---- CMDIFrameWnd ----

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    return CFrameWnd::LoadFrame(id, style, parent, context);
}

// An MDI frame has no view of its own: the context is ignored and the client window, which will
// hold the children, is made instead.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*)
{
    CMenu* menu = CMenu::FromHandle(m_hMenuDefault);
    return CreateClient(cs, menu ? CMenu::FromHandle(GetWindowMenuPopup(m_hMenuDefault)) : nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu*)
{
    auto* client = new CWnd;
    client->m_bAutoDelete = true;
    CRect r;
    GetClientRect(&r);
    if (!client->CreateEx(WS_EX_CLIENTEDGE, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r.left, r.top,
                          r.Width(), r.Height(), m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)),
                          nullptr)) {
        delete client;
        return FALSE;
    }
    // OnCreate lays out right after this, and RecalcLayout finds the client by this handle.
    m_hWndMDIClient = client->m_hWnd;
    return TRUE;
}

// Sizes the client by handle; before it exists the IsWindow test fails and only the status bar is
// placed.
void CMDIFrameWnd::RecalcLayout(BOOL)
{
    CRect r = ClientWorkArea();
    if (::IsWindow(m_hWndMDIClient))
        ::SetWindowPos(m_hWndMDIClient, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    // Preset because nobody else writes the value when there is no client; otherwise the client
    // fills it in while handling the message.
    if (maximized)
        *maximized = FALSE;
    if (!::IsWindow(m_hWndMDIClient))
        return nullptr;
    HWND h = reinterpret_cast<HWND>(::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    return dynamic_cast<CMDIChildWnd*>(FromHandle(h));
}

// The client does the work in Activate; a null child leaves none active.
void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child ? child->m_hWnd : nullptr), 0);
}

// Walks the children in creation order and wraps round: with A, B and C and C active, A is next.
// With none active the first is chosen, and with fewer than two nothing happens.
void CMDIFrameWnd::MDINext()
{
    auto kids = Children();
    if (kids.size() < 2)
        return;
    CMDIChildWnd* cur = MDIGetActive();
    auto it = std::find(kids.begin(), kids.end(), cur);
    MDIActivate(it == kids.end() || std::next(it) == kids.end() ? kids.front() : *std::next(it));
}

void CMDIFrameWnd::MDIMaximize(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child ? child->m_hWnd : nullptr), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* child)
{
    if (child)
        child->ShowWindow(SW_RESTORE);
    // Showing the child does not reset the client's flag, so it is cleared here and MDIGetActive
    // stops reporting a maximized child.
    if (MdiClientState* s = Mdi(m_hWndMDIClient))
        s->maximized = false;
}

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* frameMenu, CMenu* windowMenu)
{
    HMENU old = reinterpret_cast<HMENU>(::SendMessage(m_hWndMDIClient, WM_MDISETMENU,
                                                      reinterpret_cast<WPARAM>(frameMenu ? frameMenu->m_hMenu : nullptr),
                                                      reinterpret_cast<LPARAM>(windowMenu ? windowMenu->m_hMenu : nullptr)));
    return CMenu::FromHandle(old);
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar)
{
    // The pop-up whose items include the window commands, else the last pop-up.
    const int n = ::GetMenuItemCount(menuBar);
    HMENU last = nullptr;
    for (int i = 0; i < n; ++i) {
        HMENU sub = ::GetSubMenu(menuBar, i);
        if (!sub)
            continue;
        last = sub;
        for (int k = 0; k < ::GetMenuItemCount(sub); ++k) {
            UINT id = ::GetMenuItemID(sub, k);
            if (id >= 0xE130 && id <= 0xE13F)
                return sub;
        }
    }
    (void)last;
    return nullptr;
}

// Falls back to this frame, so callers get a frame even with no child open.
CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

// The main frame holds no view itself, so the answer comes from the active child.
CView* CMDIFrameWnd::GetActiveView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

// The active child decides which menu appears; with none the frame's default applies.
void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alternate)
{
    if (CMDIChildWnd* child = MDIGetActive())
        child->OnUpdateFrameMenu(TRUE, child, alternate);
    else
        ::SendMessage(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(alternate ? alternate : m_hMenuDefault), 0);
}

// The child's chain ends at the application, so a command the application handles does not reach
// this frame's own handlers. Those run only when the child's whole chain declined.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (CMDIChildWnd* child = MDIGetActive())
        if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The child's accelerators take precedence over the frame's. The command is still sent to this
// frame, whose OnCmdMsg passes it back to the child.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN)
        if (CMDIChildWnd* child = MDIGetActive())
            if (child->m_hAccelTable && ::TranslateAccelerator(m_hWnd, child->m_hAccelTable, msg))
                return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}

// Sorting makes the order independent of how the client lists its windows, and windows that are
// not MDI children are left out.
std::vector<CMDIChildWnd*> CMDIFrameWnd::Children() const
{
    std::vector<CMDIChildWnd*> out;
    WindowData* c = Lookup(m_hWndMDIClient);
    if (!c)
        return out;
    std::vector<HWND> kids = c->children;
    std::sort(kids.begin(), kids.end());  // handles grow with creation
    for (HWND h : kids)
        if (auto* child = dynamic_cast<CMDIChildWnd*>(FromHandle(h)))
            out.push_back(child);
    return out;
}

// ---- CMDIChildWnd ----

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Forced here so that a child frame stays inside the client whichever style its creator asked
    // for.
    cs.style |= WS_CHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

// Without a parent the main window is used, which must then be an MDI frame with a living client.
// On success the child becomes active at once, and its OnMDIActivate brings up its menu.
BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context)
{
    if (!parent)
        parent = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!parent || !::IsWindow(parent->m_hWndMDIClient))
        return FALSE;
    m_strTitle = title ? title : "";
    if (!CreateEx(0, className, title, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent->m_hWndMDIClient, nullptr, context))
        return FALSE;
    ::SendMessage(parent->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    HINSTANCE module = AfxGetResourceHandle();
    std::string title;
    platform::LoadModuleString(module, id, title);
    m_nIDHelp = id;
    if (context && context->m_pNewDocTemplate) {
        // The menu is borrowed from the template, which frees it. The accelerator table stays
        // null, so the destructor has nothing of the template's to destroy.
        m_hMenuShared = context->m_pNewDocTemplate->m_hMenuShared;
        m_hAccelTable = nullptr;
    }
    auto* frame = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
    CRect r(0, 0, 400, 300);
    // No menu is loaded for the child itself, because its menu appears on the main frame while it
    // is active.
    if (!Create(nullptr, title.substr(0, title.find('\n')).c_str(), (style & ~(FWS_ADDTOTITLE | FWS_PREFIXTITLE)) | WS_CHILD,
                r, frame, context))
        return FALSE;
    if (HICON icon = ::LoadIcon(module, MAKEINTRESOURCE(id)))
        SetIcon(icon, TRUE);
    return TRUE;
}

// The main frame is two levels up: a child's parent is the client, and the client's parent is the
// frame.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    CWnd* client = GetParent();
    return client ? dynamic_cast<CMDIFrameWnd*>(client->GetParent()) : nullptr;
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* f = GetMDIFrame())
        f->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy()
{
    DestroyWindow();
}

void CMDIChildWnd::MDIMaximize()
{
    if (CMDIFrameWnd* f = GetMDIFrame())
        f->MDIMaximize(this);
}

void CMDIChildWnd::MDIRestore()
{
    if (CMDIFrameWnd* f = GetMDIFrame())
        f->MDIRestore(this);
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd*, HMENU alternate)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame)
        return;
    // An alternate menu wins, then the shared menu when activating. When neither gives one,
    // including a template without a menu, the frame's default is shown.
    HMENU menu = alternate ? alternate : (activate ? m_hMenuShared : nullptr);
    if (!menu)
        menu = frame->m_hMenuDefault;
    ::SendMessage(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                  reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(menu)));
}

// When activation passes to another child, the one losing it does nothing, as the new one sets its
// own menu. Only when no child follows does it put the frame's menu back.
void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd*)
{
    if (activate)
        OnUpdateFrameMenu(TRUE, activateWnd, nullptr);
    else if (!activateWnd)
        OnUpdateFrameMenu(FALSE, nullptr, nullptr);
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    if (cmdShow == -1)
        cmdShow = SW_SHOW;
    // Shown first, then made active in the client, which raises it and switches the menu.
    ShowWindow(cmdShow);
    MDIActivate();
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG*)
{
    return FALSE;  // the MDI frame translates the keys
}

void CMDIChildWnd::OnClose()
{
    CMDIFrameWnd* frame = GetMDIFrame();
    // Taken before the base call, which may delete this child; afterwards only these locals are
    // used.
    const HWND client = frame ? frame->m_hWndMDIClient : nullptr;
    const HWND self = m_hWnd;
    CFrameWnd::OnClose();
    // The next child becomes active when the active one closed.
    if (frame && !::IsWindow(self) && ::IsWindow(client)) {
        MdiClientState* s = Mdi(client);
        // Closing a child that was not active leaves the active one alone. Otherwise the dead
        // handle is cleared and the oldest remaining child takes over, or the frame's default menu
        // returns when none is left.
        if (s && !::IsWindow(s->active)) {
            s->active = nullptr;
            auto kids = frame->Children();
            if (!kids.empty())
                frame->MDIActivate(kids.front());
            else
                frame->OnUpdateFrameMenu(nullptr);
        }
    }
}

