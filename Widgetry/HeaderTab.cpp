/*
 * Lays out header strips above and below one visible child window and switches between the
 * children on a click or through SelectItem. All positions derive from the selected index, the
 * item count and a header height that is unknown until the first OnPaint measures the font. That
 * first paint with items therefore places the selected window; later ShowTab does so on a
 * selection change or a resize. Hosted windows are held as plain handles and tested with IsWindow
 * before use.
 */
#include "Widgetry/HeaderTab.h"

#include "Window/DC.h"

#include <new>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// Selects the control's font only when the DC's current font has the ANSI character set; otherwise
// the DC keeps its own font. Null means that nothing was selected, so the caller has nothing to
// restore.
CFont* SelectAnsiFont(CDC& dc, CFont& font)
{
    TEXTMETRIC tm{};
    if (dc.GetTextMetrics(&tm) && tm.tmCharSet == ANSI_CHARSET && font.m_hObject)
        return dc.SelectObject(&font);
    return nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHeaderTab, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONUP()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CHeaderTab::CHeaderTab() : m_crBk(::GetSysColor(COLOR_BTNFACE)), m_crText(::GetSysColor(COLOR_BTNTEXT)) {}

CHeaderTab::~CHeaderTab() = default;

BOOL CHeaderTab::Create(const RECT& rect, CWnd* parent, UINT id, int framed)
{
    // The font comes first, so its failure leaves no window behind.
    if (!m_font.CreatePointFont(80, "MS Sans Serif"))
        return FALSE;
    m_bFramed = framed ? TRUE : FALSE;
    return CWnd::Create(nullptr, "", WS_CHILD, rect, parent, id);
}

int CHeaderTab::InsertItem(int index, const char* caption, CWnd* window)
{
    return InsertItem(index, caption, window ? window->m_hWnd : nullptr);
}

int CHeaderTab::InsertItem(int index, const char* caption, HWND window)
{
    if (index < 0 || index > GetItemCount())
        return -1;
    auto tab = std::unique_ptr<Tab>(new (std::nothrow) Tab);
    if (!tab)
        return -1;
    // A handle that is no window is not reparented but still gets a header; the space for its
    // window then stays bare.
    if (window && ::IsWindow(window))
        if (CWnd* w = CWnd::FromHandle(window))
            w->SetParent(this);
    tab->window = window;
    tab->caption = caption ? caption : "";
    m_aItems.insert(m_aItems.begin() + index, std::move(tab));
    if (m_nSel == -1)
        m_nSel = index;
    Invalidate(TRUE);
    return index;
}

int CHeaderTab::SelectItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return -1;
    if (index == m_nSel)
        return index;
    const int previous = m_nSel;
    // The old window is hidden before the new one is shown, as both would occupy the same area.
    // Its handle may have died since insertion, hence the test.
    if (previous >= 0 && ::IsWindow(m_aItems[static_cast<size_t>(previous)]->window))
        ::ShowWindow(m_aItems[static_cast<size_t>(previous)]->window, SW_HIDE);
    m_nSel = index;
    ShowTab();
    return previous;
}

BOOL CHeaderTab::SetItemData(int index, long data)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    m_aItems[static_cast<size_t>(index)]->data = data;
    return TRUE;
}

long CHeaderTab::GetItemData(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_aItems[static_cast<size_t>(index)]->data : 0;
}

// The new colour shows at the next paint; nothing is invalidated here.
COLORREF CHeaderTab::SetBkColor(COLORREF color)
{
    const COLORREF old = m_crBk;
    m_crBk = color;
    return old;
}

COLORREF CHeaderTab::SetTextColor(COLORREF color)
{
    const COLORREF old = m_crText;
    m_crText = color;
    return old;
}

// The area inside the frame: OnEraseBkgnd draws two lines at the left and top but one at the right
// and bottom, hence 2 against 1.
CRect CHeaderTab::Inner() const
{
    CRect r;
    GetClientRect(&r);
    return CRect(2, 2, r.Width() - 1, r.Height() - 1);
}

// Headers up to the selected one are counted from the top, later ones back from the bottom. With a
// 200 by 300 client area, font height 13 (strips of 19) and item 1 of four selected, the tops are
// 2, 21, 261 and 280, and GetCurWndRect spans 40 to 261. The index is not checked.
CRect CHeaderTab::GetItemRect(int index) const
{
    const CRect inner = Inner();
    const int height = m_nHeaderHeight + 6;
    const int top = index <= m_nSel ? inner.top + index * height : inner.bottom - (GetItemCount() - index) * height;
    return CRect(inner.left, top, inner.right, top + height);
}

CRect CHeaderTab::GetCurWndRect() const
{
    const CRect inner = Inner();
    const int height = m_nHeaderHeight + 6;
    return CRect(inner.left, inner.top + (m_nSel + 1) * height, inner.right,
                 inner.bottom - (GetItemCount() - m_nSel - 1) * height);
}

void CHeaderTab::ShowTab()
{
    // A resize can arrive before any item exists.
    if (m_nSel < 0)
        return;
    Invalidate(TRUE);
    const HWND window = m_aItems[static_cast<size_t>(m_nSel)]->window;
    const CRect r = GetCurWndRect();
    if (::IsWindow(window))
        ::SetWindowPos(window, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_SHOWWINDOW | SWP_NOZORDER);
}

void CHeaderTab::OnPaint()
{
    CPaintDC dc(this);
    CFont* old = SelectAnsiFont(dc, m_font);
    // Measured with the font just selected, and kept. If the measurement fails the height stays 0
    // and the next paint tries again.
    if (m_nHeaderHeight == 0) {
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        m_nHeaderHeight = tm.tmHeight;
    }
    if (m_aItems.empty()) {
        const CRect inner = Inner();
        dc.FillSolidRect(&inner, ::GetSysColor(COLOR_WINDOW));
    } else {
        for (int i = 0; i < GetItemCount(); ++i) {
            CRect r = GetItemRect(i);
            dc.Draw3dRect(&r, ::GetSysColor(COLOR_3DHILIGHT), kBlack);
            r.DeflateRect(1, 1);
            dc.FillSolidRect(&r, m_crBk);
            dc.SetTextColor(m_crText);
            dc.SetBkColor(m_crBk);
            dc.DrawText(m_aItems[static_cast<size_t>(i)]->caption, &r,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        // Done once, now that the height is known. ShowTab invalidates the control, so calling it
        // on every paint would make painting never end.
        if (!m_bShown) {
            ShowTab();
            m_bShown = TRUE;
        }
    }
    if (old)
        dc.SelectObject(old);
}

BOOL CHeaderTab::OnEraseBkgnd(CDC* dc)
{
    if (m_bFramed) {
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, m_crBk);
        dc->Draw3dRect(&r, kBlack, ::GetSysColor(COLOR_3DHILIGHT));
        // Moving only the left and top edges makes the second frame share its right and bottom
        // lines with the first.
        r.left += 1;
        r.top += 1;
        dc->Draw3dRect(&r, kBlack, ::GetSysColor(COLOR_3DHILIGHT));
    }
    return static_cast<BOOL>(Default());
}

// Reacts to the button's release. A click on the selected header changes nothing, and the message
// goes on to default handling in each case.
void CHeaderTab::OnLButtonUp(UINT, CPoint point)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (!GetItemRect(i).PtInRect(point))
            continue;
        if (i != m_nSel) {
            if (m_nSel >= 0 && ::IsWindow(m_aItems[static_cast<size_t>(m_nSel)]->window))
                ::ShowWindow(m_aItems[static_cast<size_t>(m_nSel)]->window, SW_HIDE);
            m_nSel = i;
            ShowTab();
        }
        break;
    }
    Default();
}

void CHeaderTab::OnSize(UINT, int, int)
{
    ShowTab();
    Default();
}
