/*
 * Draws and runs a scrolling bar of icon items. Create comes first, since InsertItem measures
 * captions on the window's device context. GetItemRect turns the measured size and the first
 * visible index into a cell, and painting, hit testing, the hover frame and the arrow buttons all
 * work from that cell. The mouse handlers share the hovered and pressed indices, and a release
 * sends the click to the parent. Arrow commands move the first visible index, then refresh the
 * arrows.
 */
#include "Widgetry/ToolCtrl.h"

#include "Widgetry/FrameMessages.h"
#include "Window/DC.h"
#include "Window/ImageList.h"
#include "Window/Resources.h"

#include <algorithm>
#include <new>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0), kLightGrey = RGB(192, 192, 192);
constexpr UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS;

// Selects the control's font unless the context's font is of another character set.
CFont* SelectAnsiFont(CDC& dc, CFont& font)
{
    TEXTMETRIC tm{};
    if (dc.GetTextMetrics(&tm) && tm.tmCharSet == ANSI_CHARSET && font.m_hObject)
        return dc.SelectObject(&font);
    return nullptr;
}

// The 2-pixel sunken frame around the client area.
void SunkenFrame(CDC& dc, CRect r)
{
    dc.Draw3dRect(&r, kBlack, ::GetSysColor(COLOR_3DHILIGHT));
    r.left += 1;
    r.top += 1;
    dc.Draw3dRect(&r, kBlack, ::GetSysColor(COLOR_3DHILIGHT));
}

}  // namespace

BEGIN_MESSAGE_MAP(CToolCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SIZE()
    ON_COMMAND(CToolCtrl::kUpButtonId, OnUp)
    ON_COMMAND(CToolCtrl::kDownButtonId, OnDown)
END_MESSAGE_MAP()

CToolCtrl::~CToolCtrl()
{
    for (HBITMAP b : {m_hUp, m_hDown, m_hLeft, m_hRight})
        if (b)
            ::DeleteObject(b);
}

BOOL CToolCtrl::Create(CRect rect, CWnd* parent, UINT id, int border)
{
    if (!m_font.CreatePointFont(80, "MS Sans Serif"))
        return FALSE;
    m_bBorder = border ? TRUE : FALSE;
    const BOOL created = CWnd::Create(nullptr, "", WS_CHILD, rect, parent, id);
    if (created)
        m_nTimer = SetTimer(kTimerId, 1000);
    m_hUp = ::LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_UPARROW));
    m_hDown = ::LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_DNARROW));
    m_hLeft = ::LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_LFARROW));
    m_hRight = ::LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_RGARROW));
    const int cx = ::GetSystemMetrics(SM_CXHSCROLL), cy = ::GetSystemMetrics(SM_CYHSCROLL);
    const CPoint up = GetUpButtonPos(rect.Width(), rect.Height());
    const CPoint down = GetDownButtonPos(rect.Width(), rect.Height());
    if (!m_btnUp.Create(CRect(up, CSize(cx, cy)), this, kUpButtonId) ||
        !m_btnDown.Create(CRect(down, CSize(cx, cy)), this, kDownButtonId))
        return FALSE;
    // FixupBtns changes the arrow images only when the orientation differs from m_bVertical, so
    // both are set here first.
    m_bVertical = GetVertical(rect.Width(), rect.Height());
    m_btnUp.SetBitmap(m_bVertical ? m_hUp : m_hLeft);
    m_btnDown.SetBitmap(m_bVertical ? m_hDown : m_hRight);
    FixupBtns(rect.Width(), rect.Height());
    return created;
}

// In automatic layout a square area counts as a row: 100 x 100 gives FALSE, 100 x 101 gives TRUE.
BOOL CToolCtrl::GetVertical(int cx, int cy) const
{
    switch (m_layout) {
    case TOOL_LAYOUT_AUTO:
        return cy > cx;
    case TOOL_LAYOUT_VERTICAL:
        return TRUE;
    default:
        return FALSE;
    }
}

// Upper right in a column, lower left in a row. With 17-pixel buttons, 100 x 400 gives (75, 17)
// and 400 x 100 gives (8, 75).
CPoint CToolCtrl::GetUpButtonPos(int cx, int cy) const
{
    const int bx = ::GetSystemMetrics(SM_CXHSCROLL), by = ::GetSystemMetrics(SM_CYHSCROLL);
    return GetVertical(cx, cy) ? CPoint(cx - bx - bx / 2, by) : CPoint(bx / 2, cy - by - by / 2);
}

CPoint CToolCtrl::GetDownButtonPos(int cx, int cy) const
{
    const int bx = ::GetSystemMetrics(SM_CXHSCROLL), by = ::GetSystemMetrics(SM_CYHSCROLL);
    return CPoint(cx - bx - bx / 2, cy - by - by / 2);
}

void CToolCtrl::ClientSize(int& cx, int& cy) const
{
    CRect r;
    GetClientRect(&r);
    cx = r.Width();
    cy = r.Height();
}

int CToolCtrl::InsertItem(int index, const char* caption, int image)
{
    if (index < 0 || index > GetItemCount())
        return -1;
    auto item = std::unique_ptr<Item>(new (std::nothrow) Item);
    if (!item)
        return -1;
    item->caption = caption ? caption : "";
    item->image = image;
    {
        CClientDC dc(this);
        SIZE extent{0, 0};
        ::GetTextExtentPoint32(dc.m_hDC, item->caption, item->caption.GetLength(), &extent);
        // The one-line size, capped at 100 x 75, sets the wrapping width: a caption 180 pixels
        // wide is wrapped at 100, and DT_CALCRECT finds its height without drawing.
        m_sizeLastText = CSize(std::min<LONG>(extent.cx, 100), std::min<LONG>(extent.cy, 75));
        CRect wrapped(0, 0, m_sizeLastText.cx, 200);
        dc.DrawText(item->caption, &wrapped, DT_CALCRECT | DT_WORDBREAK);
        m_sizeText.cx = std::max<LONG>(m_sizeText.cx, wrapped.Width());
        m_sizeText.cy = std::max<LONG>(m_sizeText.cy, wrapped.Height());
        if (m_sizeText.cx > m_sizeLastText.cx)
            m_sizeText = m_sizeLastText;
    }
    m_aItems.insert(m_aItems.begin() + index, std::move(item));
    Invalidate(TRUE);
    return index;
}

BOOL CToolCtrl::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    m_aItems.erase(m_aItems.begin() + index);
    Invalidate(TRUE);
    return TRUE;
}

BOOL CToolCtrl::DeleteAllItems()
{
    m_aItems.clear();
    Invalidate(TRUE);
    return TRUE;
}

BOOL CToolCtrl::SetItemData(int index, long data)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    m_aItems[static_cast<size_t>(index)]->data = data;
    return TRUE;
}

// 0 stands both for an index out of range and for data never set.
long CToolCtrl::GetItemData(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_aItems[static_cast<size_t>(index)]->data : 0;
}

CString CToolCtrl::GetItemText(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_aItems[static_cast<size_t>(index)]->caption : CString();
}

// The index is stored unchecked; OnPaint compares it with the items it draws, so one out of range
// highlights nothing.
void CToolCtrl::SetCurSel(int index)
{
    m_bSelShown = TRUE;
    m_nSel = index;
    Invalidate(TRUE);
}

COLORREF CToolCtrl::SetBkColor(COLORREF color)
{
    const COLORREF old = m_crBk;
    m_crBk = color;
    return old;
}

COLORREF CToolCtrl::SetTextColor(COLORREF color)
{
    const COLORREF old = m_crText;
    m_crText = color;
    return old;
}

void CToolCtrl::SetMode(BOOL large, BOOL redraw)
{
    m_bLarge = large;
    if (redraw)
        Invalidate(TRUE);
}

_TOOL_LAYOUT CToolCtrl::SetLayout(_TOOL_LAYOUT layout)
{
    const _TOOL_LAYOUT old = m_layout;
    m_layout = layout;
    int cx = 0, cy = 0;
    ClientSize(cx, cy);
    FixupBtns(cx, cy);
    Invalidate(TRUE);
    return old;
}

// Drawing uses the handle copied here, so a list whose handle changes later must be set again. The
// bar does not delete the list, which must outlive its use here.
CImageList* CToolCtrl::SetImageList(CImageList* list, int type)
{
    CImageList*& pointer = type == 0 ? m_pSmall : m_pLarge;
    HIMAGELIST& handle = type == 0 ? m_hSmall : m_hLarge;
    CImageList* old = pointer;
    pointer = list;
    handle = list ? list->m_hImageList : nullptr;
    return old;
}

HIMAGELIST CToolCtrl::SetImageList(HIMAGELIST list, int type)
{
    HIMAGELIST& handle = type == 0 ? m_hSmall : m_hLarge;
    const HIMAGELIST old = handle;
    handle = list;
    (type == 0 ? m_pSmall : m_pLarge) = nullptr;
    return old;
}

// Cells run from m_nFirst along the bar and are centred across it. In a bordered column of 100 x
// 400, large mode, text 60 x 13: h = 13 + 35 = 48, x = (100 - 60 - 4) / 2 + 4 = 22, and step 2 has
// y = 6 + 2 * 54 = 114, giving (22, 114, 82, 162).
void CToolCtrl::GetItemRect(int index, CRect& rect) const
{
    rect.SetRectEmpty();
    if (index < m_nFirst)
        return;
    int cx = 0, cy = 0;
    ClientSize(cx, cy);
    const int edge = m_bBorder ? 4 : 0;
    int w = m_sizeText.cx, h = m_sizeText.cy;
    if (m_bLarge) {
        // Room for a 32-pixel icon and a 3-pixel gap; OnPaint starts the caption at the same 35,
        // so change both together.
        h += 35;
        w = std::max(w, 32);
    } else {
        h += 19;
        w = std::max(w, 16);
    }
    const int step = index - m_nFirst;
    int x, y;
    if (GetVertical(cx, cy)) {
        if (w > cx)
            w = cx - 6;
        x = (cx - w - edge) / 2 + edge;
        y = 6 + step * (h + 6);
    } else {
        if (h > cy)
            h = cy - 6;
        x = 2 + step * (w + 1);
        y = (cy - h - edge) / 2 + edge;
    }
    rect.SetRect(x, y, x + w, y + h);
    // A cell that starts below the lower edge ends with bottom above top, so PtInRect cannot match
    // it: with height 400, top 438 gets bottom 399.
    if (rect.bottom >= cy)
        rect.bottom = cy - 1;
}

int CToolCtrl::ItemFromPoint(CPoint& point) const
{
    // Items before m_nFirst have an empty rectangle and cannot match; a point in the gap between
    // cells answers -1.
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect cell;
        GetItemRect(i, cell);
        if (cell.PtInRect(point))
            return i;
    }
    return -1;
}

void CToolCtrl::FixupBtns(int cx, int cy)
{
    // WM_SIZE can arrive while the bar's own window is being made, before the arrow buttons exist.
    if (!::IsWindow(m_btnUp.m_hWnd) || !::IsWindow(m_btnDown.m_hWnd))
        return;
    const BOOL vertical = GetVertical(cx, cy);
    if (vertical != m_bVertical) {
        m_bVertical = vertical;
        m_btnUp.SetBitmap(vertical ? m_hUp : m_hLeft);
        m_btnDown.SetBitmap(vertical ? m_hDown : m_hRight);
    }
    const int n = GetItemCount();
    bool showUp = m_nFirst > 0, showDown = false;
    if (n > 0) {
        CRect c;
        GetItemRect(m_nFirst, c);
        const int span = vertical ? c.Height() + 6 : c.Width() + 1;
        const int room = vertical ? cy : cx;
        // With span 54 and room 400, 7 items fit. Ten items show the down arrow from index 0 (10 >
        // 7) but not from index 3 (7 > 7 is false). When all fit, the bar returns to index 0, as
        // both arrows are hidden.
        if (room >= span * n) {
            m_nFirst = 0;
            showUp = false;
        } else {
            showDown = n - m_nFirst > room / span;
        }
    }
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    const CPoint up = GetUpButtonPos(cx, cy), down = GetDownButtonPos(cx, cy);
    m_btnUp.SetWindowPos(nullptr, up.x, up.y, 0, 0, flags | (showUp ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    m_btnDown.SetWindowPos(nullptr, down.x, down.y, 0, 0, flags | (showDown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CToolCtrl::OnPaint()
{
    CPaintDC dc(this);
    CFont* old = SelectAnsiFont(dc, m_font);
    dc.SetTextColor(m_crText);
    for (int i = m_nFirst; i < GetItemCount(); ++i) {
        const Item& item = *m_aItems[static_cast<size_t>(i)];
        CRect cell;
        GetItemRect(i, cell);
        if (item.image != -1 && m_bLarge && m_hLarge)
            ::ImageList_Draw(m_hLarge, item.image, dc.m_hDC, cell.left + (cell.Width() - 32) / 2, cell.top,
                             ILD_TRANSPARENT);
        CRect caption(cell.left, cell.top + 35, cell.right, cell.bottom);
        dc.SetBkColor(m_crBk);
        // Measures without drawing; the height found keeps the highlight to the lines of text
        // instead of the whole cell.
        CRect measured = caption;
        dc.DrawText(item.caption, &measured, kCaptionFormat | DT_CALCRECT);
        const bool selected = m_bSelShown && i == m_nSel;
        const CRect highlight(caption.left, caption.top, caption.right, measured.bottom);
        // The selected caption in the caption colours: white on the active caption's blue.
        if (selected) {
            const COLORREF active = ::GetSysColor(COLOR_ACTIVECAPTION);
            dc.FillSolidRect(&highlight, active);
            dc.SetBkColor(active);
            dc.SetTextColor(::GetSysColor(COLOR_CAPTIONTEXT));
        }
        dc.DrawText(item.caption, &caption, kCaptionFormat);
        if (selected) {
            dc.SetTextColor(m_crText);
            dc.DrawFocusRect(&highlight);
        }
    }
    if (m_bBorder) {
        CRect r;
        GetClientRect(&r);
        SunkenFrame(dc, r);
    }
    if (old)
        dc.SelectObject(old);
}

BOOL CToolCtrl::OnEraseBkgnd(CDC* dc)
{
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, m_crBk);
    return TRUE;
}

// Draws straight on the window, outside OnPaint, so a repaint wipes the frame; m_rectHover keeps
// the area to invalidate. A cell at (22, 114), 60 wide, gives the square (36, 114, 68, 146),
// widened to (34, 112, 70, 148).
void CToolCtrl::DrawSel(int index, bool pressed)
{
    CRect cell;
    GetItemRect(index, cell);
    CRect square(cell.left + (cell.Width() - 32) / 2, cell.top, 0, 0);
    square.right = square.left + 32;
    square.bottom = square.top + 32;
    square.InflateRect(2, 2);
    {
        CClientDC dc(this);
        // Light above and left looks raised; a press swaps the colours and looks sunken.
        dc.Draw3dRect(&square, pressed ? kBlack : kLightGrey, pressed ? kLightGrey : kBlack);
    }
    m_rectHover = square;
    // The bar is created without WS_CLIPCHILDREN, so the frame can run over the arrows; they are
    // repainted on top.
    m_btnUp.Invalidate();
    m_btnDown.Invalidate();
}

void CToolCtrl::_OnMouseMove(CPoint point)
{
    // A move cancels a pending click; OnLButtonUp also relies on this to clear the press after
    // notifying the parent.
    m_nPressed = -1;
    const int found = ItemFromPoint(point);
    if (found != -1) {
        if (m_nHover != -1 && m_nHover != found)
            InvalidateRect(&m_rectHover, TRUE);
        DrawSel(found, false);
        m_nHover = found;
    } else if (m_nHover != -1) {
        InvalidateRect(&m_rectHover, TRUE);
        m_nHover = -1;
    }
}

void CToolCtrl::OnMouseMove(UINT, CPoint point)
{
    _OnMouseMove(point);
    Default();
}

void CToolCtrl::OnLButtonDown(UINT, CPoint point)
{
    const int item = ItemFromPoint(point);
    if (item != -1) {
        m_nPressed = item;
        DrawSel(item, true);
    }
    Default();
}

void CToolCtrl::OnLButtonUp(UINT, CPoint point)
{
    // The parent handles the click inside SendMessage and may destroy this window, so the handle
    // is kept in a local and tested before members are used again.
    const HWND self = m_hWnd;
    if (m_nPressed != -1)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_TOOL_ITEMCLICK, static_cast<WPARAM>(m_nPressed), 0);
    if (!::IsWindow(self))
        return;
    _OnMouseMove(point);
    Default();
}

void CToolCtrl::OnTimer(UINT_PTR)
{
    if (m_nHover == -1)
        return;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    CRect window;
    GetWindowRect(&window);
    // Both are in screen coordinates. The arrow buttons lie inside this rectangle, so the hover
    // frame stays while the mouse is on them.
    if (!window.PtInRect(cursor)) {
        InvalidateRect(&m_rectHover, TRUE);
        m_nHover = -1;
        m_nPressed = -1;
    }
}

void CToolCtrl::OnSize(UINT, int cx, int cy)
{
    FixupBtns(cx, cy);
    Default();
}

void CToolCtrl::OnUp()
{
    if (m_nFirst > 0)
        --m_nFirst;
    // Invalidate only marks the area and painting follows later, so a first index that FixupBtns
    // resets to 0 is the one drawn.
    Invalidate(TRUE);
    int cx = 0, cy = 0;
    ClientSize(cx, cy);
    FixupBtns(cx, cy);
}

void CToolCtrl::OnDown()
{
    // Stops once the last item is the first one visible; an empty bar does not move.
    if (m_nFirst < GetItemCount() - 1)
        ++m_nFirst;
    Invalidate(TRUE);
    int cx = 0, cy = 0;
    ClientSize(cx, cy);
    FixupBtns(cx, cy);
}
