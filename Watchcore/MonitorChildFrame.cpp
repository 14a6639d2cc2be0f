/*
 * Gives each router an MDI child window with a menu of its own, and a view that shows pages under
 * a button strip. On activation the window reports itself to the monitor's root state. Its menu is
 * merged once from the main frame's and the document's, then reused. Closing takes two steps: the
 * window asks the user and posts a request to the main window, and a separate forced-close message
 * does the closing. The views receive the router model by message; the tabbed one keeps each
 * page's window handle as item data of its strip, and both sizing and switching read it back from
 * there.
 */
#include "Watchcore/MonitorChildFrame.h"

#include "Parcelo/MessageTarget.h"
#include "Watchcore/MainFrame.h"
#include "Watchcore/MonBaseDlg.h"
#include "Widgetry/FrameMessages.h"
#include "Window/DC.h"
#include "Window/Gdi.h"
#include "Window/Menu.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorInterfaces.h"
#include "Watchcore/MonitorModule.h"
#include "Window/App.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

IMPLEMENT_DYNCREATE(CMonitorChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CMonitorChildFrame, CMDIChildWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_MON_FORCE_CLOSE, OnForceClose)
END_MESSAGE_MAP()

CMonitorChildFrame::CMonitorChildFrame() { watchcore::UseResourceModule(); }

CMonitorChildFrame::~CMonitorChildFrame()
{
    // The handle may be the main frame's own menu, borrowed when no new menu could be created. The
    // flag keeps that one from being destroyed here.
    if (m_bOwnsMergedMenu && m_hMergedMenu)
        ::DestroyMenu(m_hMergedMenu);
}

void CMonitorChildFrame::OnUpdateFrameMenu(BOOL activate, CWnd* activeWnd, HMENU alternate)
{
    // The menu to merge is looked for in order: the caller's alternate, on activation the template
    // menu of the active document, then the window's own shared menu.
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame)
        return;
    HMENU menu = alternate;
    if (!menu && activate) {
        if (CDocument* doc = GetActiveDocument(); doc && doc->GetDocTemplate())
            menu = doc->GetDocTemplate()->m_hMenuShared;
    }
    if (!menu)
        menu = m_hMenuShared;
    if (!menu) {
        // The main menu stays.
        ::SendMessage(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
        return;
    }
    // Merging happens on the first call that finds a menu. Later calls install the same merged
    // handle, even when they pass a different alternate.
    if (!m_hMergedMenu)
        MergeMenus(menu);
    ::SendMessage(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(m_hMergedMenu),
                  reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(m_hMergedMenu)));
    (void)activeWnd;
}

void CMonitorChildFrame::MergeMenus(HMENU childMenu)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    HMENU frameMenu = frame ? frame->m_hMenuDefault : nullptr;
    HMENU merged = ::CreateMenu();
    // Falls back to the main frame's menu and leaves m_bOwnsMergedMenu FALSE, so the destructor
    // doesn't touch it.
    if (!merged) {
        m_hMergedMenu = frameMenu;
        return;
    }
    m_hMergedMenu = merged;
    m_bOwnsMergedMenu = TRUE;
    // The frame's items go in first and so set the basic order; the child's items are then matched
    // against them or placed among them.
    if (frameMenu)
        CopyMenu(merged, frameMenu);
    if (childMenu)
        CopyMenu(merged, childMenu);
    if (frame && frame->GetWindowMenuPopup(merged))
        return;
    HINSTANCE module = watchcore::ResourceModule();
    HMENU list = module ? ::LoadMenu(module, MAKEINTRESOURCE(IDR_MONITOR_LIST_MENU)) : nullptr;
    if (!list)
        return;
    if (HMENU router = ::GetSubMenu(list, 1)) {
        char text[128] = {};
        ::GetMenuString(list, 1, text, sizeof text, MF_BYPOSITION);
        // The pop-up is copied because destroying the loaded menu below also destroys its pop-ups,
        // while the copy lives on inside the merged menu.
        HMENU copy = ::CreatePopupMenu();
        if (copy) {
            CopyMenu(copy, router);
            // Goes in just before the last item: with 4 items it is inserted at position 3 and the
            // former last one moves to 4.
            const int count = ::GetMenuItemCount(merged);
            if (count > 0)
                ::InsertMenu(merged, static_cast<UINT>(count - 1), MF_BYPOSITION | MF_POPUP,
                             reinterpret_cast<UINT_PTR>(copy), text);
            else
                ::AppendMenu(merged, MF_POPUP, reinterpret_cast<UINT_PTR>(copy), text);
        }
    }
    ::DestroyMenu(list);
}

namespace {

bool IsSeparator(HMENU menu, int pos) { return (::GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION) & MF_SEPARATOR) != 0; }

CString ItemText(HMENU menu, int pos)
{
    char text[256] = {};
    ::GetMenuString(menu, static_cast<UINT>(pos), text, sizeof text, MF_BYPOSITION);
    return text;
}

// The destination item that a source item matches; -1 when none.
int FindMatch(HMENU dest, HMENU source, int pos)
{
    HMENU popup = ::GetSubMenu(source, pos);
    const UINT id = ::GetMenuItemID(source, pos);
    const CString text = ItemText(source, pos);
    const int count = ::GetMenuItemCount(dest);
    for (int i = 0; i < count; ++i) {
        if (IsSeparator(dest, i))
            continue;
        if (popup) {
            if (::GetSubMenu(dest, i) && ItemText(dest, i).CompareNoCase(text) == 0)
                return i;
        } else if (!::GetSubMenu(dest, i) && ::GetMenuItemID(dest, i) == id) {
            return i;
        }
    }
    return -1;
}

// Inserts after `after` (-1: at the end); answers the new item's place.
int InsertAfter(HMENU dest, int after, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    // With 5 items and after = 2, the new item goes to position 3 and 3 is returned. With after =
    // 4 there is no following item, so it is appended and the new last position is returned.
    if (after < 0 || after + 1 >= ::GetMenuItemCount(dest)) {
        ::AppendMenu(dest, flags, idOrPopup, text);
        return ::GetMenuItemCount(dest) - 1;
    }
    ::InsertMenu(dest, static_cast<UINT>(after + 1), flags | MF_BYPOSITION, idOrPopup, text);
    return after + 1;
}

}  // namespace

// Walks source in order and keeps `last` on the place in dest reached so far, so new items land
// behind their source neighbour. Merging A, separator, B into A, C matches A at 0, inserts the
// separator at 1 and B at 2, giving A, separator, B, C. Until something has matched or been
// inserted, new items go to the end.
void CMonitorChildFrame::CopyMenu(HMENU dest, HMENU source)
{
    if (!dest || !source)
        return;
    const int count = ::GetMenuItemCount(source);
    int last = -1;  // the destination item last matched or inserted
    bool previousSeparator = true;  // nothing before the first item
    for (int pos = 0; pos < count; ++pos) {
        if (IsSeparator(source, pos)) {
            // Leading and doubled source separators are dropped, as previousSeparator starts out
            // true and is cleared by the next real item.
            if (!previousSeparator)
                last = InsertAfter(dest, last, MF_SEPARATOR, 0, nullptr);
            previousSeparator = true;
            continue;
        }
        previousSeparator = false;
        const UINT state = ::GetMenuState(source, static_cast<UINT>(pos), MF_BYPOSITION);
        const int match = FindMatch(dest, source, pos);
        if (HMENU popup = ::GetSubMenu(source, pos)) {
            if (match >= 0) {
                // A pop-up present in both menus is merged recursively, so dest keeps its own
                // pop-up and gains the missing items.
                CopyMenu(::GetSubMenu(dest, match), popup);
                last = match;
            } else if (HMENU fresh = ::CreatePopupMenu()) {
                last = InsertAfter(dest, last, MF_POPUP, reinterpret_cast<UINT_PTR>(fresh), ItemText(source, pos));
                // Filling the new pop-up after inserting it works because the menu item refers to
                // it by handle. From the insertion on it belongs to dest and is destroyed with it.
                CopyMenu(fresh, popup);
            }
        } else if (match >= 0) {
            last = match;
        } else {
            last = InsertAfter(dest, last, MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), ::GetMenuItemID(source, pos),
                               ItemText(source, pos));
        }
    }
}

BOOL CMonitorChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // Without WS_SYSMENU the caption has no system menu and no close button.
    cs.style &= ~WS_SYSMENU;
    return CMDIChildWnd::PreCreateWindow(cs);
}

void CMonitorChildFrame::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd)
{
    if (activate) {
        // The message carries the address of this pointer for a receiver to fill in. If nobody
        // answers it stays null, and activation simply goes on to the base class.
        ITLStateMachine* machine = nullptr;
        CMessageTarget::SendMessageEx("MonitorChildFrame", __LINE__, MT_GET_STATE_MACHINE,
                                      reinterpret_cast<LPARAM>(&machine), 0);
        if (machine) {
            ITLState* root = nullptr;
            IMonitorState* state = nullptr;
            if (SUCCEEDED(machine->GetRootState(&root)) && root &&
                SUCCEEDED(root->QueryInterface(IID_IMonitorState, reinterpret_cast<void**>(&state))) && state) {
                state->OnChildFrameActivated(this);
                state->Release();
            }
            machine->Release();
        }
    }
    CMDIChildWnd::OnMDIActivate(activate, activateWnd, deactivateWnd);
}

void CMonitorChildFrame::OnClose()
{
    // Any answer but Yes leaves the window open. After Yes the window is still not destroyed here:
    // the request is posted, so this handler has returned before the main window acts on it.
    if (watchcore::MessageBoxIds(nullptr, 3700, 57344, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_bCloseRequested = true;
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_MON_CLOSE_CHILD, reinterpret_cast<WPARAM>(this), 0);
}

LRESULT CMonitorChildFrame::OnForceClose(WPARAM, LPARAM)
{
    // Calls the base class handler directly, because going through WM_CLOSE would ask the user the
    // question again.
    CMDIChildWnd::OnClose();
    return 0;
}

IMPLEMENT_DYNCREATE(CMonitorView, CView)

BEGIN_MESSAGE_MAP(CMonitorView, CView)
    ON_MESSAGE(WM_MON_ROUTER_READY, OnRouterReady)
END_MESSAGE_MAP()

HRESULT CMonitorView::OnInit(CModel* model)
{
    // Keeps the pointer without taking ownership; the router's state deletes the model. Derived
    // views can override this to set themselves up, since OnRouterReady calls it virtually.
    m_pModel = model;
    return S_OK;
}

LRESULT CMonitorView::OnRouterReady(WPARAM wParam, LPARAM)
{
    OnInit(reinterpret_cast<CModel*>(wParam));
    return 0;
}

IMPLEMENT_DYNCREATE(CTabView, CMonitorView)

BEGIN_MESSAGE_MAP(CTabView, CMonitorView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_TOOL_ITEMCLICK, OnSelect)
END_MESSAGE_MAP()

CTabView::CTabView() = default;
CTabView::~CTabView() = default;

int CTabView::OnCreate(LPCREATESTRUCT cs)
{
    // Returning -1 from any of these steps makes the window's creation fail.
    if (CMonitorView::OnCreate(cs) == -1)
        return -1;
    if (!m_images.Create(32, 32, ILC_COLOR32 | ILC_MASK, 10, 1))
        return -1;
    // The strip starts with zero width; OnSize gives it the width of the view.
    if (!m_strip.Create(CRect(0, 0, 0, kStripHeight), this, kStripId, 1))
        return -1;
    m_strip.SetLayout(TOOL_LAYOUT_HORIZONTAL);
    m_strip.SetImageList(&m_images, 1);
    m_strip.ShowWindow(SW_SHOW);
    return 0;
}

void CTabView::OnSize(UINT type, int cx, int cy)
{
    CMonitorView::OnSize(type, cx, cy);
    // A size message can arrive while the window is still being created, before the strip exists.
    if (!::IsWindow(m_strip.GetSafeHwnd()))
        return;
    m_strip.SetWindowPos(nullptr, 0, 0, cx, kStripHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FixUpPages();
}

BOOL CTabView::OnEraseBkgnd(CDC* dc)
{
    CRect rect;
    GetClientRect(&rect);
    dc->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
    // TRUE tells Windows the background is already erased.
    return TRUE;
}

HRESULT CTabView::AddPage(int index, const char* title, HWND page, HICON icon)
{
    if (!title || !page)
        return E_POINTER;
    CWnd* pageWnd = CWnd::FromHandle(page);
    pageWnd->SetParent(this);
    // Without an icon the strip item gets image index -1.
    const int image = icon ? m_images.Add(icon) : -1;

    CRect pageRect;
    pageWnd->GetWindowRect(&pageRect);
    m_LargestPage.cx = std::max<LONG>(m_LargestPage.cx, pageRect.Width());
    m_LargestPage.cy = std::max<LONG>(m_LargestPage.cy, pageRect.Height());

    CWnd* frame = GetParent();
    const bool maximized = frame && frame->IsZoomed();
    // A maximized window needs no allowance for caption and borders, so these count as 0 then.
    const int caption = maximized ? 0 : ::GetSystemMetrics(SM_CYCAPTION);
    const int frameX = maximized ? 0 : ::GetSystemMetrics(SM_CXFRAME);
    const int frameY = maximized ? 0 : ::GetSystemMetrics(SM_CYFRAME);

    const int item = m_strip.InsertItem(index, title, image);
    if (item < 0)
        return E_FAIL;
    // Where long has 32 bits the handle is narrowed here. Windows handles have no more than 32
    // significant bits, and the readers widen the value through intptr_t, which extends the sign
    // again.
    m_strip.SetItemData(item, static_cast<long>(reinterpret_cast<intptr_t>(page)));
    // A page inserted at index 0 becomes the visible one even if another was showing; pages at
    // other positions start hidden.
    if (index == 0) {
        if (m_hCurrentPage && m_hCurrentPage != page)
            ::ShowWindow(m_hCurrentPage, SW_HIDE);
        m_hCurrentPage = page;
        pageWnd->ShowWindow(SW_SHOW);
        m_strip.SetCurSel(item);
    } else if (page != m_hCurrentPage) {
        pageWnd->ShowWindow(SW_HIDE);
    }

    // For a 400 x 300 page with 4-pixel borders and a 19-pixel caption this gives 400 + 8 + 4 =
    // 412 by 300 + 8 + 4 + 19 + 110 = 441. The frame is only ever enlarged to this, never shrunk.
    CSize needed(m_LargestPage.cx + 2 * frameX + 4, m_LargestPage.cy + 2 * frameY + 4 + caption + kStripHeight);
    if (frame) {
        CRect frameRect;
        frame->GetWindowRect(&frameRect);
        if (frameRect.Width() < needed.cx || frameRect.Height() < needed.cy)
            frame->SetWindowPos(nullptr, 0, 0, std::max<LONG>(frameRect.Width(), needed.cx),
                                std::max<LONG>(frameRect.Height(), needed.cy),
                                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The size is a local variable passed by address, so the message must be sent, not posted.
        if (maximized) {
            if (CWnd* main = AfxGetMainWnd())
                main->SendMessage(WM_MON_FIT_PAGE, reinterpret_cast<WPARAM>(static_cast<SIZE*>(&needed)), 0);
        }
    }
    // Places the page right under the strip. FixUpPages changes sizes and leaves positions alone,
    // so this is what keeps the page clear of the strip.
    pageWnd->SetWindowPos(nullptr, 0, kStripHeight, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

void CTabView::FixUpPages()
{
    CRect client;
    GetClientRect(&client);
    // Hidden pages are resized too, so OnSelect can show one without laying it out first. A view
    // 80 pixels high would leave 80 - 110 = -30 for the page, which is raised to 0.
    for (int i = 0; i < m_strip.GetItemCount(); ++i) {
        const HWND page = reinterpret_cast<HWND>(static_cast<intptr_t>(m_strip.GetItemData(i)));
        if (::IsWindow(page))
            ::SetWindowPos(page, nullptr, 0, 0, client.Width(), std::max<LONG>(0, client.Height() - kStripHeight),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CTabView::OnSelect(WPARAM item, LPARAM)
{
    const int index = static_cast<int>(item);
    // An index outside the strip, an item without a page and the page already showing are all
    // ignored.
    if (index < 0 || index >= m_strip.GetItemCount())
        return 0;
    const HWND page = reinterpret_cast<HWND>(static_cast<intptr_t>(m_strip.GetItemData(index)));
    if (!page || page == m_hCurrentPage)
        return 0;
    ::ShowWindow(page, SW_SHOW);
    if (m_hCurrentPage)
        ::ShowWindow(m_hCurrentPage, SW_HIDE);
    m_hCurrentPage = page;
    m_strip.SetCurSel(index);
    // The help context follows the page only when it is a CMonBaseDlg; for other windows the cast
    // gives null and the previous default stays. The permanent lookup finds the real C++ object,
    // where a temporary wrapper would fail the cast.
    if (auto* dlg = dynamic_cast<CMonBaseDlg*>(CWnd::FromHandlePermanent(page))) {
        UINT help = 0;
        dlg->GetHelpID(help);
        CMainFrame::SetDefaultHelpId(help);
    }
    return 0;
}
