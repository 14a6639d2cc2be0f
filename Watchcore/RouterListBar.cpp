/*
 * Shows the host's routers as an icon list in a resizable pane to the left of the MDI client. The
 * subclassed client gives up its left part whenever it is positioned and places the pane there;
 * the pane in turn fits the bar beside its sizing strip, and the bar fits the tab that holds the
 * list. Rows carry raw pointers to records owned by the list, and the list's context index says
 * which router commands act on. A click travels from list to tab to bar, which sets that index and
 * sends the main window a command.
 */
#include "Watchcore/RouterListBar.h"

#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Widgetry/FrameMessages.h"
#include "Window/App.h"
#include "Window/DC.h"
#include "Window/Frame.h"
#include "Window/Menu.h"
#include "Window/Resources.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Ignores case, so "Lab" and "LAB" are one router. The length limit stops the comparison at the
// end of the array.
bool SameName(const char* a, const char* b)
{
    return ::strncasecmp(a, b, sizeof(_ROUTER_INFO::szName)) == 0;
}

HICON MonitorIcon(UINT id, int size)
{
    return static_cast<HICON>(
        ::LoadImage(watchcore::ResourceModule(), MAKEINTRESOURCE(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

// ---- the list ----

BEGIN_MESSAGE_MAP(CRouterListPane, CToolCtrl)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CRouterListPane::~CRouterListPane()
{
    for (_ROUTER_ITEM* item : m_aRouters)
        delete item;
    for (_PACKAGE_ITEM* item : m_aPackages)
        delete item;
}

// Must succeed before Refresh is called, which looks up each router's package and picture among
// the records made here. A package that cannot be read ends the creation, while one without a
// usable icon just keeps the default picture.
HRESULT CRouterListPane::Create(const CRect& rect, CWnd* parent, UINT id)
{
    if (!CToolCtrl::Create(rect, parent, id, 0))
        return E_FAIL;
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    int count = 0;
    if (FAILED(hr = host->GetNumberOfPackages(&count)))
        return hr;
    // The initial room is for the package icons alone. With 3 packages that all bring an icon the
    // list needs 4 images, as the default router picture comes first, and it grows one at a time.
    if (!m_imlLarge.Create(32, 32, ILC_MASK, count, 1))
        return E_FAIL;
    HICON router = MonitorIcon(IDI_MONITOR_ROUTER, 32);
    if (!router)
        return E_FAIL;
    m_nDefaultImage = m_imlLarge.Add(router);
    for (int i = 0; i < count; ++i) {
        const _PACKAGE_INFO* info = nullptr;
        if (FAILED(hr = host->GetPackage(i, &info)))
            return hr;
        auto* item = new (std::nothrow) _PACKAGE_ITEM{info, m_nDefaultImage};
        if (!item)
            return E_OUTOFMEMORY;
        if (info && info->pProductManager) {
            IUnknown* unknown = nullptr;
            if (SUCCEEDED(info->pProductManager->get_ResourceManager(&unknown)) && unknown) {
                IResourceManager* resources = nullptr;
                if (SUCCEEDED(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources))) &&
                    resources) {
                    HINSTANCE module = nullptr;
                    UINT group = 0;
                    // Only S_OK counts: another success code, such as S_FALSE, leaves the default
                    // picture in place.
                    if (resources->GetResource(PR_ROUTER_ICON, &module, &group, nullptr) == S_OK) {
                        auto icon = static_cast<HICON>(::LoadImage(module, MAKEINTRESOURCE(group), IMAGE_ICON, 32, 32, 0));
                        const int index = icon ? m_imlLarge.Add(icon) : -1;
                        if (index >= 0)
                            item->nImage = index;
                    }
                    resources->Release();
                }
                unknown->Release();
            }
        }
        m_aPackages.push_back(item);
    }
    SetImageList(&m_imlLarge, 1);
    return S_OK;
}

// Rebuilds the rows from the host's routers while reusing the records of those already known,
// matched by name.
HRESULT CRouterListPane::Refresh()
{
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    int count = 0;
    if (FAILED(hr = host->GetNumberOfRouters(&count)))
        return hr;
    // Each old record can be claimed once. If the host returns the same name twice, the second one
    // cannot take the first one's record and gets another.
    std::vector<bool> marked(m_aRouters.size(), false);
    std::vector<_ROUTER_ITEM*> order;
    for (int i = 0; i < count; ++i) {
        _ROUTER_INFO info{};
        info.cbSize = sizeof info;
        // A router that cannot be read is left out; its old record stays unmarked and is deleted
        // below.
        if (FAILED(host->GetRouter(i, &info)))
            continue;
        _ROUTER_ITEM* record = nullptr;
        for (size_t k = 0; k < m_aRouters.size(); ++k) {
            if (!marked[k] && SameName(m_aRouters[k]->info.szName, info.szName)) {
                marked[k] = true;
                record = m_aRouters[k];
                break;
            }
        }
        if (!record) {
            record = new (std::nothrow) _ROUTER_ITEM;
            if (!record)
                return E_OUTOFMEMORY;
        }
        // Only the host's data and the package are replaced. A reused record keeps its
        // pChildState, so an open router stays tied to its state across a refresh.
        record->info = info;
        record->pPackage = nullptr;
        for (_PACKAGE_ITEM* package : m_aPackages)
            if (package->pPackage == info.pPackage)
                record->pPackage = package;
        order.push_back(record);
    }
    // Records nobody claimed are freed here, so a _ROUTER_ITEM pointer obtained from
    // GetSelectedRouter must not be kept across a refresh.
    for (size_t k = m_aRouters.size(); k-- > 0;)
        if (!marked[k])
            delete m_aRouters[k];
    m_aRouters = order;

    DeleteAllItems();
    for (size_t i = 0; i < m_aRouters.size(); ++i) {
        _ROUTER_ITEM* record = m_aRouters[i];
        const int image = record->pPackage ? record->pPackage->nImage : m_nDefaultImage;
        const int index = InsertItem(static_cast<int>(i), record->info.szName, image);
        // This pointer is how SelectRouterByState, GetSelectedRouter and RemoveRouter get from a
        // row back to its record.
        if (index >= 0)
            SetItemData(index, reinterpret_cast<long>(record));
    }
    // The context index is kept by position, not by router. With index 2 and only 2 rows left it
    // becomes -1 and then 0; with no rows it stays -1.
    if (m_nContextItem >= GetItemCount())
        m_nContextItem = -1;
    if (m_nContextItem == -1 && GetItemCount() > 0)
        m_nContextItem = 0;
    SetCurSel(m_nContextItem);
    return S_OK;
}

// Makes the row whose record holds this state both the selected row and the one commands act on.
// E_INVALIDARG means that no row has it.
HRESULT CRouterListPane::SelectRouterByState(ITLState* state)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* record = reinterpret_cast<_ROUTER_ITEM*>(GetItemData(i));
        if (!record)
            return E_UNEXPECTED;
        if (record->pChildState == state) {
            SetCurSel(i);
            m_nContextItem = i;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// Detaches a state from its router but keeps the row and the record, so the router can still be
// chosen.
HRESULT CRouterListPane::ClearRouterState(ITLState* state)
{
    for (_ROUTER_ITEM* record : m_aRouters) {
        if (record->pChildState == state) {
            record->pChildState = nullptr;
            // the router the commands act on stays marked
            SetCurSel(m_nContextItem);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

void CRouterListPane::OnContextMenu(CWnd*, CPoint point)
{
    CPoint at = point;
    // Windows passes (-1, -1) when the menu is asked for from the keyboard. It then opens at the
    // pane's top left corner for the current context item; with the mouse, the row under the
    // pointer becomes the context item first.
    if (point.x == -1 && point.y == -1) {
        at = CPoint(0, 0);
        ClientToScreen(&at);
    } else {
        CPoint local = point;
        ScreenToClient(&local);
        SetContextItem(ItemFromPoint(local));
    }
    CMenu menu;
    {
        // The inner block limits the resource switch to loading the menu, so it has ended before
        // the menu is tracked.
        platform::ScopedResourceHandle use(watchcore::ResourceModule());
        if (!menu.LoadMenu(IDR_MONITOR_LIST_MENU))
            return;
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    popup->SetDefaultItem(ID_MON_MONITOR);
    CWnd* main = AfxGetMainWnd();
    // The main window owns the menu and so receives the chosen command; the list stands in only
    // when there is none.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, main ? main : this);
}

// ---- the caption tab ----

BEGIN_MESSAGE_MAP(CRouterListHeader, CHeaderTab)
    ON_MESSAGE(WM_TOOL_ITEMCLICK, OnItemClick)
END_MESSAGE_MAP()

LRESULT CRouterListHeader::OnItemClick(WPARAM wParam, LPARAM lParam)
{
    // The list is a child of the tab, so its clicks arrive here first and have to be passed up to
    // the bar.
    if (CWnd* parent = GetParent())
        return parent->SendMessage(WM_TOOL_ITEMCLICK, wParam, lParam);
    return 0;
}

// ---- the bar ----

BEGIN_MESSAGE_MAP(CRouterListBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_TOOL_ITEMCLICK, OnItemClick)
END_MESSAGE_MAP()

CRouterListBar::CRouterListBar() : m_strCaption(watchcore::LoadText(3775)) {}

CRouterListBar::~CRouterListBar() = default;

// The order matters: the tab is the list's parent, the list must exist before it is inserted as
// the tab's page, and Refresh needs the packages loaded by the list's Create. Returning -1 makes
// the creation of the window fail.
int CRouterListBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_crBk = ::GetSysColor(COLOR_BTNFACE);
    if (!m_imlSmall.Create(16, 16, ILC_MASK, 1, 1))
        return -1;
    if (HICON small = MonitorIcon(IDI_MONITOR_ROUTER, 16))
        m_imlSmall.Add(small);
    if (!m_tab.Create(CRect(5, 5, 5, 5), this, kTabId, 1))
        return -1;
    if (FAILED(m_list.Create(CRect(), &m_tab, kListId)))
        return -1;
    m_list.SetBkColor(m_crBk);
    m_list.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    if (m_tab.InsertItem(0, m_strCaption.GetString(), &m_list) < 0)
        return -1;
    m_list.SetLayout(TOOL_LAYOUT_VERTICAL);
    if (FAILED(m_list.Refresh()))
        return -1;
    m_tab.ShowWindow(SW_SHOW);
    m_list.ShowWindow(SW_SHOW);
    ShowWindow(SW_SHOW);
    return 0;
}

void CRouterListBar::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_crBk);
    dc.Draw3dRect(&r, ::GetSysColor(COLOR_BTNHIGHLIGHT), RGB(0, 0, 0));
}

void CRouterListBar::OnSize(UINT, int cx, int cy)
{
    // The tab sits at (5, 5), so taking 10 off leaves a margin of 5 on every side: 200 by 300
    // gives 190 by 290. Sizes can arrive before the tab exists, hence the window check.
    if (::IsWindow(m_tab.GetSafeHwnd()))
        m_tab.SetWindowPos(nullptr, 0, 0, std::max(0, cx - 10), std::max(0, cy - 10), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CRouterListBar::OnItemClick(WPARAM wParam, LPARAM)
{
    const int item = static_cast<int>(wParam);
    // The index is set before the command goes out, since the command carries no row and its
    // handler can learn the router only from the context item.
    m_list.SetContextItem(item);
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_MON_MONITOR, 0);
    return 0;
}

// An index of -1, for no context row, is still returned with S_OK, so callers have to test the
// value.
HRESULT CRouterListBar::GetSelectedIndex(int* index)
{
    if (!index)
        return E_POINTER;
    *index = m_list.GetContextItem();
    return S_OK;
}

// The record stays owned by the list. Without a valid context row the result is E_UNEXPECTED and
// *item is null.
HRESULT CRouterListBar::GetSelectedRouter(_ROUTER_ITEM** item)
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    const int index = m_list.GetContextItem();
    if (index < 0 || index >= m_list.GetItemCount())
        return E_UNEXPECTED;
    *item = reinterpret_cast<_ROUTER_ITEM*>(m_list.GetItemData(index));
    return *item ? S_OK : E_UNEXPECTED;
}

HRESULT CRouterListBar::RemoveRouter(int item)
{
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    auto* record = item >= 0 && item < m_list.GetItemCount() ? reinterpret_cast<_ROUTER_ITEM*>(m_list.GetItemData(item))
                                                               : nullptr;
    if (!record)
        return E_INVALIDARG;
    // The host goes first: if it refuses, the row and its record are left untouched.
    if (FAILED(hr = host->ClearRouter(record->info.szName)))
        return hr;
    // The record goes with the next refresh; the item goes now.
    if (!m_list.DeleteItem(item))
        return E_UNEXPECTED;
    // With -1, Refresh marks the first remaining router and not the one that has moved up into the
    // removed position.
    m_list.SetContextItem(-1);
    return m_list.Refresh();
}

// ---- the pane with its sizing strip ----

BEGIN_MESSAGE_MAP(CClientSplitter, CWnd)
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CClientSplitter::CClientSplitter()
    : m_crHighlight(::GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_crFace(::GetSysColor(COLOR_BTNFACE)),
      m_crShadow(::GetSysColor(COLOR_BTNSHADOW))
{
    m_strClass = AfxRegisterWndClass(CS_DBLCLKS | CS_CLASSDC | CS_PARENTDC | CS_SAVEBITS);
    m_hSizeCursor = ::LoadCursor(watchcore::ResourceModule(), MAKEINTRESOURCE(IDC_MONITOR_SPLIT));
    if (!m_hSizeCursor)
        m_hSizeCursor = ::LoadCursor(nullptr, IDC_SIZEWE);
}

CClientSplitter::~CClientSplitter() = default;

// Create calls this last, after the pane and the bar exist; a failure here makes the whole
// creation fail.
BOOL CClientSplitter::CreatePens()
{
    return m_penHighlight.CreatePen(PS_SOLID, 1, m_crHighlight) && m_penShadow.CreatePen(PS_SOLID, 1, m_crShadow);
}

void CClientSplitter::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    CRect strip(r.right - kStripWidth, r.top, r.right, r.bottom);
    dc.Draw3dRect(&strip, m_crHighlight, m_crShadow);
    strip.DeflateRect(1, 1);
    dc.FillSolidRect(&strip, m_crFace);
    // The highlight and shadow lines form a two-pixel edge at the top and bottom, in exactly the
    // rows that OnWindowPosChanging leaves free of the bar.
    CPen* old = dc.SelectObject(&m_penHighlight);
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right - kStripWidth, r.top);
    dc.MoveTo(r.left, r.bottom - 2);
    dc.LineTo(r.right - kStripWidth, r.bottom - 2);
    dc.SelectObject(&m_penShadow);
    dc.MoveTo(r.left, r.top + 1);
    dc.LineTo(r.right - kStripWidth, r.top + 1);
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.right - kStripWidth, r.bottom - 1);
    // The old pen goes back because a pen still selected into a device context cannot be deleted,
    // and OnDestroy deletes both.
    dc.SelectObject(old);
}

BOOL CClientSplitter::OnSetCursor(CWnd*, UINT, UINT)
{
    // WM_SETCURSOR comes ahead of the matching mouse move, so this relies on the hover flag from
    // the previous move. TRUE stops further processing from setting another cursor.
    if (m_bHover || m_bDragging) {
        ::SetCursor(m_hSizeCursor);
        return TRUE;
    }
    return FALSE;
}

void CClientSplitter::OnLButtonDown(UINT, CPoint point)
{
    if (!m_bHover)
        return;
    // Capture keeps the moves and the button release coming here once the pointer leaves the pane,
    // as it must when the pane is widened.
    SetCapture();
    m_bDragging = true;
    DrawTracker(point.x);
}

void CClientSplitter::OnMouseMove(UINT, CPoint point)
{
    // Ignores a move that arrives while another is still being handled, so that erasing and
    // drawing of the tracker stay paired.
    if (m_bInMove)
        return;
    m_bInMove = true;
    if (!m_bDragging) {
        CRect r;
        GetClientRect(&r);
        // In a pane 200 wide this is true for x from 193 to 199.
        m_bHover = point.x > r.Width() - 8 && point.x < r.right;
    } else {
        // The old tracker must go first, because DrawTracker overwrites the rectangle needed to
        // erase it.
        EraseTracker();
        DrawTracker(std::max(10, static_cast<int>(point.x)));
    }
    m_bInMove = false;
}

// Takes x in the pane's coordinates but draws on the frame, so the tracker can pass beyond the
// pane. The rectangle is remembered in frame coordinates for EraseTracker.
void CClientSplitter::DrawTracker(int x)
{
    CWnd* frame = m_pOwnerFrame;
    if (!frame)
        return;
    CRect client;
    frame->GetClientRect(&client);
    CPoint at(x, 0);
    MapWindowPoints(frame, &at, 1);
    m_rectTracker = CRect(at.x, client.top, at.x + 4, client.bottom);
    CDC* dc = frame->GetDC();
    if (dc) {
        CRect a(m_rectTracker.left, m_rectTracker.top, m_rectTracker.left + 2, m_rectTracker.bottom);
        CRect b(m_rectTracker.left + 2, m_rectTracker.top, m_rectTracker.right, m_rectTracker.bottom);
        // DrawFocusRect works by XOR: drawing the same two rectangles again restores what was
        // beneath, which is how EraseTracker removes them.
        dc->DrawFocusRect(&a);
        dc->DrawFocusRect(&b);
        frame->ReleaseDC(dc);
    }
}

void CClientSplitter::EraseTracker()
{
    if (m_rectTracker.IsRectEmpty() || !m_pOwnerFrame)
        return;
    if (CDC* dc = m_pOwnerFrame->GetDC()) {
        CRect a(m_rectTracker.left, m_rectTracker.top, m_rectTracker.left + 2, m_rectTracker.bottom);
        CRect b(m_rectTracker.left + 2, m_rectTracker.top, m_rectTracker.right, m_rectTracker.bottom);
        dc->DrawFocusRect(&a);
        dc->DrawFocusRect(&b);
        m_pOwnerFrame->ReleaseDC(dc);
    }
    // An empty rectangle means that no tracker is showing; a second erase would otherwise draw it
    // again.
    m_rectTracker.SetRectEmpty();
}

void CClientSplitter::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    ::ReleaseCapture();
    m_bDragging = false;
    EraseTracker();
    int x = point.x;
    if (m_pOwnerFrame) {
        CRect main;
        m_pOwnerFrame->GetClientRect(&main);
        // The frame's right edge, in the pane's coordinates, limits the drag to 10 pixels short of
        // it. If that edge is at 800, a release at 900 counts as 790.
        CPoint right(main.right, 0);
        m_pOwnerFrame->MapWindowPoints(this, &right, 1);
        x = std::min(x, static_cast<int>(right.x) - 10);
    }
    // The 4 added is the tracker's width, so the pane ends where the tracker did: 150 gives 154,
    // and anything below 10 gives 14.
    const int width = x >= 10 ? x + 4 : 14;
    CRect r;
    GetWindowRect(&r);
    SetWindowPos(nullptr, 0, 0, width, r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    // The pane was resized without a redraw; the new layout positions the MDI client again, whose
    // handler then fits it beside the pane.
    if (m_pOwnerFrame)
        m_pOwnerFrame->RecalcLayout();
}

// Fits the bar to the size the pane is about to have. Nothing happens until SetBar has been
// called, or while the pane is hidden and not just being shown.
void CClientSplitter::OnWindowPosChanging(WINDOWPOS* wp)
{
    if (!wp || !m_pBar || !::IsWindow(m_pBar->GetSafeHwnd()))
        return;
    if (!(GetStyle() & WS_VISIBLE) && !(wp->flags & SWP_SHOWWINDOW))
        return;
    // With SWP_NOSIZE the cx and cy of the structure are not meaningful, so the current window
    // size is used instead.
    const int cx = (wp->flags & SWP_NOSIZE) ? [this] { CRect r; GetWindowRect(&r); return static_cast<int>(r.Width()); }() : wp->cx;
    const int cy = (wp->flags & SWP_NOSIZE) ? [this] { CRect r; GetWindowRect(&r); return static_cast<int>(r.Height()); }() : wp->cy;
    // A height of 300 puts the bar from 2 to 298, clear of the edge lines; the strip's width stays
    // free on the right.
    CRect want(0, 2, std::max(0, cx - kStripWidth), std::max(2, cy - 2));
    CRect now;
    m_pBar->GetWindowRect(&now);
    ScreenToClient(&now);
    if (now != want) {
        Invalidate();
        m_pBar->MoveWindow(&want);
    }
}

void CClientSplitter::OnDestroy()
{
    m_penHighlight.DeleteObject();
    m_penShadow.DeleteObject();
    CWnd::OnDestroy();
}

// ---- the MDI client ----

BEGIN_MESSAGE_MAP(CMDIClientSplitterWnd, CWnd)
    ON_WM_WINDOWPOSCHANGING()
    ON_MESSAGE(WM_MDIREFRESHMENU, OnMDIRefreshMenu)
END_MESSAGE_MAP()

CMDIClientSplitterWnd::~CMDIClientSplitterWnd() = default;

// Needs an MDI frame whose client window already exists, and a bar that is not null. The frame
// becomes the pane's parent, which makes pane and client siblings that share one coordinate
// system.
BOOL CMDIClientSplitterWnd::Create(CFrameWnd* frame, CRouterListBar* bar, int width, void*, BOOL visible)
{
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(frame);
    if (!mdi || !SubclassWindow(mdi->m_hWndMDIClient))
        return FALSE;
    m_pFrame = frame;
    m_pane.SetOwnerFrame(frame);
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
    // The width given is the bar's, so the strip is added to it. The height of 0 is replaced when
    // the client is next positioned.
    if (!m_pane.CreateEx(0, m_pane.ClassName().GetString(), "", style, CRect(0, 0, width + CClientSplitter::kStripWidth, 0),
                         frame, 0))
        return FALSE;
    if (!bar->CreateEx(0, nullptr, "", style, CRect(), &m_pane, 1000))
        return FALSE;
    m_pane.SetBar(bar);
    return m_pane.CreatePens();
}

void CMDIClientSplitterWnd::ShowPane()
{
    m_pane.ShowWindow(SW_SHOW);
    if (CWnd* bar = m_pane.Bar())
        bar->ShowWindow(SW_SHOW);
    // All zeros without SWP_NOMOVE or SWP_NOSIZE is a signal to OnWindowPosChanging, which puts
    // the client's real position back in and makes room for the pane.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    if (m_pFrame)
        m_pFrame->RecalcLayout();
}

void CMDIClientSplitterWnd::HidePane()
{
    m_pane.ShowWindow(SW_HIDE);
    if (CWnd* bar = m_pane.Bar())
        bar->ShowWindow(SW_HIDE);
    // With the pane hidden, OnWindowPosChanging changes nothing, so this layout gives the client
    // the whole area.
    if (m_pFrame)
        m_pFrame->RecalcLayout();
}

BOOL CMDIClientSplitterWnd::IsPaneVisible() const
{
    // The pane's own flag: the frame may not be shown yet.
    return ::IsWindow(m_pane.GetSafeHwnd()) && (m_pane.GetStyle() & WS_VISIBLE) != 0;
}

// Changes the position before Windows applies it, so the client never covers the pane. Moving the
// pane from here also runs its own handler, which fits the bar.
void CMDIClientSplitterWnd::OnWindowPosChanging(WINDOWPOS* wp)
{
    if (!wp || !IsPaneVisible())
        return;
    CRect pane;
    m_pane.GetWindowRect(&pane);
    const int width = pane.Width();
    if (wp->x == 0 && wp->y == 0 && wp->cx == 0 && wp->cy == 0) {
        CRect client;
        GetWindowRect(&client);
        if (CWnd* parent = GetParent())
            parent->ScreenToClient(&client);
        m_pane.SetWindowPos(nullptr, 0, client.top, width, pane.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        // Keep the client where it is: only the pane moved.
        wp->x = client.left;
        wp->y = client.top;
        wp->cx = client.Width();
        wp->cy = client.Height();
        // The client already clears the pane and must not be shifted twice. Otherwise, with a pane
        // 200 wide, a client at 0 and 1000 wide moves to 200 and shrinks to 800.
        if (client.left >= width)
            return;
        wp->x = client.left + width;
        wp->cx = std::max(0, client.Width() - width);
        return;
    }
    // The pane takes the left end of the area meant for the client, at its full height. If the
    // area is narrower than the pane, the client's width stops at 0.
    m_pane.SetWindowPos(nullptr, wp->x, wp->y, width, wp->cy, SWP_NOZORDER | SWP_NOACTIVATE);
    wp->x += width;
    wp->cx = std::max(0, wp->cx - width);
}

// Answers the message itself, so it does not reach the MDI client's own window procedure.
LRESULT CMDIClientSplitterWnd::OnMDIRefreshMenu(WPARAM, LPARAM) { return TRUE; }
