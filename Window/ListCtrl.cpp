/*
 * Implements the list view control: columns, rows with one text per column, selection, check marks
 * and hit testing. The data sits in a ListViewState attached to the window, and both the window
 * procedure and the CListCtrl methods reach it through Lv, which starts from the handle. User
 * input and SetItemState meet in SetLvState, which asks the parent, updates the rows and reports
 * each change. Because a parent may delete rows or the window itself inside a notification, code
 * that goes on afterwards has to fetch its pointers again.
 */
#include "Window/ListCtrl.h"

#include "Window/Backend.h"
#include "Window/ImageList.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace window {

// Selects the row given in wp along the same path as a left click; -1 stands for no row.
inline constexpr UINT WM_LAYER_USERSELECT = 0x7F02;
// Reports a click on the heading of the column given in wp.
inline constexpr UINT WM_LAYER_COLUMNCLICK = 0x7F03;

namespace {

struct LvItem {
    // May be shorter than the column list; the missing texts read as empty. The first always
    // exists, and the sorted insertion reads it unchecked.
    std::vector<std::string> texts;  // one per column (at least one)
    int image = -1;
    // LVIS_ bits; the check mark is held here too, as a state image number from bit 12 up.
    UINT state = 0;
    LPARAM data = 0;
};

struct LvColumn {
    std::string heading;
    int fmt = LVCFMT_LEFT;
    int width = 100;
};

struct ListViewState : ControlState {
    std::vector<LvColumn> columns;
    std::vector<LvItem> items;
    // Indexed by the type passed to SetImageList, 0 to 2. Only handles are stored, and they are
    // validated when read back.
    HIMAGELIST lists[3] = {nullptr, nullptr, nullptr};
    DWORD exStyle = 0;
    COLORREF bk = GetSysColor(COLOR_WINDOW);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    int top = 0;
};

// Answers null for a dead window and otherwise makes the state on first use. When out is given it
// is always written, so it is null exactly when the window is gone.
ListViewState* Lv(HWND h, WindowData** out = nullptr)
{
    WindowData* w = Lookup(h);
    if (out)
        *out = w;
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<ListViewState>();
    return w->State<ListViewState>();
}

int RowHeight(WindowData& w)
{
    return std::max<int>(Backend().Metrics(FontOf(w.font)).tmHeight + 2, 18);
}

int HeaderHeight(WindowData& w)
{
    return Backend().Metrics(FontOf(w.font)).tmHeight + 8;
}

bool Report(const WindowData& w)
{
    return (w.style & LVS_TYPEMASK) == LVS_REPORT;
}

// Gives the row's place in client coordinates, for painting order and hit tests alike, from the
// font and the window width at the moment of the call.
CRect ItemRect(WindowData& w, ListViewState& s, int i)
{
    if (Report(w)) {
        int width = 0;
        for (auto& c : s.columns)
            width += c.width;
        // With a font height of 13 the header takes 21 and a row 18, so with top 2 row 4 starts at
        // 21 + 2 * 18 = 57. Rows above the top row get smaller values.
        const int top = HeaderHeight(w) + (i - s.top) * RowHeight(w);
        // A row reaches at least across the client area, so a click to the right of the last
        // column still hits it.
        return CRect(0, top, std::max(width, w.ClientRect().Width()), top + RowHeight(w));
    }
    const int cw = 76, ch = 38 + 2 * Backend().Metrics(FontOf(w.font)).tmHeight;
    const int perRow = std::max(1, w.ClientRect().Width() / cw);
    const int x = (i % perRow) * cw, y = (i / perRow) * ch;
    return CRect(x, y, x + cw, y + ch);
}

// Answers the parent's result, which callers use as a veto for LVN_ITEMCHANGING and as a request
// for silence for LVN_DELETEALLITEMS.
LRESULT Notify(WindowData& w, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, LPARAM data)
{
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = data;
    return NotifyParentEx(w, code, &nm.hdr);
}

// Changes only the state bits in mask, and answers false for a bad row, a veto or a window that
// went away meanwhile. An unchanged state succeeds without any notification.
bool SetLvState(HWND h, int i, UINT state, UINT mask)
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(h, &w);
    if (!s || i < 0 || i >= static_cast<int>(s->items.size()))
        return false;
    LvItem& it = s->items[static_cast<size_t>(i)];
    const UINT old = it.state;
    // Bits outside the mask survive: old 0x2001 (checked, focused) with state 0x2 and mask 0x3
    // becomes 0x2002, still checked but now selected instead of focused.
    const UINT next = (old & ~mask) | (state & mask);
    if (next == old)
        return true;
    // The parent is asked before anything is written, and a nonzero answer refuses the change.
    if (Notify(*w, LVN_ITEMCHANGING, i, 0, next, old, LVIF_STATE, it.data) != 0)
        return false;
    // The handler may have removed rows or the window, so the reference taken above must not be
    // used from here on; old and next are copies.
    if ((s = Lv(h, &w)) == nullptr || i >= static_cast<int>(s->items.size()))
        return false;
    // Single selection: selecting one clears the others; focus is unique.
    for (size_t k = 0; k < s->items.size(); ++k) {
        if (static_cast<int>(k) == i)
            continue;
        // A bit is taken from the other rows only if this call sets it. Ticking a focused row has
        // neither bit in the mask, so the others are left alone.
        UINT clear = 0;
        if ((w->style & LVS_SINGLESEL) && (next & LVIS_SELECTED) && (mask & LVIS_SELECTED))
            clear |= LVIS_SELECTED;
        if ((next & LVIS_FOCUSED) && (mask & LVIS_FOCUSED))
            clear |= LVIS_FOCUSED;
        if (s->items[k].state & clear) {
            UINT o = s->items[k].state;
            // Written before the notification, so a handler that asks for the state sees the row
            // already cleared. Rows losing a bit are reported before the row that gains it.
            s->items[k].state &= ~clear;
            Notify(*w, LVN_ITEMCHANGED, static_cast<int>(k), 0, s->items[k].state, o, LVIF_STATE, s->items[k].data);
            if ((s = Lv(h, &w)) == nullptr)
                return false;
        }
    }
    s->items[static_cast<size_t>(i)].state = next;
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    Notify(*w, LVN_ITEMCHANGED, i, 0, next, old, LVIF_STATE, s->items[static_cast<size_t>(i)].data);
    return true;
}

LRESULT ListViewProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    const HWND h = w.hwnd;
    ListViewState* s = Lv(h);
    switch (m) {
    case WM_LAYER_USERSELECT:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int i = -1;
        if (m == WM_LAYER_USERSELECT) {
            i = static_cast<int>(wp);
        } else {
            CPoint p(lp);
            // Uses the same rectangles as HitTest. A point outside all rows leaves i at -1.
            for (int k = 0; k < static_cast<int>(s->items.size()); ++k)
                if (ItemRect(w, *s, k).PtInRect(p))
                    i = k;
        }
        // Focus comes first, as its handlers may close the window; hence the lookups that follow.
        if (::GetFocus() != h)
            ::SetFocus(h);
        // A click beside the rows keeps the selection, and a right click selects like a left one.
        if (i >= 0 && Lookup(h))
            SetLvState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Sent even when no row was hit, with item -1, and also when the parent refused the
        // selection.
        if (WindowData* again = Lookup(h)) {
            NMITEMACTIVATE nm{};
            nm.iItem = i;
            nm.ptAction = CPoint(lp);
            UINT code = m == WM_RBUTTONDOWN ? NM_RCLICK : m == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK;
            NotifyParentEx(*again, code, &nm.hdr);
        }
        return 0;
    }
    case WM_LAYER_COLUMNCLICK:
        // Only passes the column on in iSubItem; the order of the rows is not changed here.
        Notify(w, LVN_COLUMNCLICK, -1, static_cast<int>(wp), 0, 0, 0, 0);
        return 0;
    case WM_KEYDOWN:
        if ((wp == VK_DOWN || wp == VK_UP) && !s->items.empty()) {
            int cur = -1;
            for (int k = 0; k < static_cast<int>(s->items.size()); ++k)
                if (s->items[static_cast<size_t>(k)].state & LVIS_FOCUSED)
                    cur = k;
            // Without a focused row cur is -1, so Down gives 0 and Up gives -2, clamped to 0. At
            // either end the same row comes out again, and SetLvState then finds nothing to change
            // if it is already selected.
            int next = std::clamp(cur + (wp == VK_DOWN ? 1 : -1), 0, static_cast<int>(s->items.size()) - 1);
            SetLvState(h, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            return 0;
        }
        return GenericDefProc(w, m, wp, lp);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        NMHDR hdr{};
        NotifyParentEx(w, m == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

}  // namespace

void RegisterListViewClass()
{
    // The name must match the one CListCtrl::Create passes.
    RegisterWindowClass({"SysListView32", &ListViewProc, []() -> CWnd* { return new CListCtrl; }, DLGC_WANTARROWS});
}

}  // namespace window

using namespace window;

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("SysListView32", nullptr, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int col, LPCSTR heading, int format, int width, int)
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (!s || col < 0)
        return -1;
    LvColumn c;
    c.heading = heading ? heading : "";
    c.fmt = format;
    // Negative stands for unspecified and gives 100, while 0 is kept as a real width.
    c.width = width < 0 ? 100 : width;
    col = std::min(col, static_cast<int>(s->columns.size()));
    s->columns.insert(s->columns.begin() + col, c);
    // Texts from col on move right to stay under their headings: a, b, c with col 1 becomes a,
    // empty, b, c. Shorter rows need nothing, since missing texts read as empty. An insertion at
    // column 0 leaves the row texts in place.
    for (LvItem& it : s->items)
        if (static_cast<int>(it.texts.size()) > col && col > 0)
            it.texts.insert(it.texts.begin() + col, std::string());
    Changed(*w, ChangeContent);
    return col;
}

int CListCtrl::InsertColumn(int col, const LVCOLUMN* column)
{
    if (!column)
        return -1;
    // Members not named in the mask are not read; the width then becomes -1, which selects the
    // default.
    return InsertColumn(col, (column->mask & LVCF_TEXT) ? column->pszText : "", (column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT,
                        (column->mask & LVCF_WIDTH) ? column->cx : -1);
}

BOOL CListCtrl::DeleteColumn(int col)
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size()))
        return FALSE;
    s->columns.erase(s->columns.begin() + col);
    // The last text of a row is kept even when its column goes, because every row must have one.
    for (LvItem& it : s->items)
        if (col < static_cast<int>(it.texts.size()) && it.texts.size() > 1)
            it.texts.erase(it.texts.begin() + col);
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    ListViewState* s = Lv(m_hWnd);
    return s ? static_cast<int>(s->columns.size()) : 0;
}

int CListCtrl::GetColumnWidth(int col) const
{
    ListViewState* s = Lv(m_hWnd);
    return s && col >= 0 && col < static_cast<int>(s->columns.size()) ? s->columns[static_cast<size_t>(col)].width : 0;
}

BOOL CListCtrl::SetColumnWidth(int col, int cx)
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size()))
        return FALSE;
    s->columns[static_cast<size_t>(col)].width = cx;
    Changed(*w, ChangeContent);
    return TRUE;
}

int CListCtrl::InsertItem(int index, LPCSTR text)
{
    return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int index, LPCSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(const LVITEM* item)
{
    if (!item)
        return -1;
    return InsertItem(item->mask, item->iItem, item->pszText, item->state, item->stateMask, item->iImage, item->lParam);
}

// The other overloads end here. Answers the row's real index, which can differ from the one asked
// for, so callers should use the result for later calls.
int CListCtrl::InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data)
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (!s || index < 0)
        return -1;
    LvItem it;
    it.texts.push_back((mask & LVIF_TEXT) && text ? text : "");
    if (mask & LVIF_IMAGE)
        it.image = image;
    if (mask & LVIF_STATE)
        it.state = state & stateMask;
    if (mask & LVIF_PARAM)
        it.data = data;
    // An index past the end appends.
    index = std::min(index, static_cast<int>(s->items.size()));
    // A sorted control ignores the requested index. The row goes before the first greater text,
    // case ignored, so equal texts stay in order of arrival.
    if (w->style & LVS_SORTASCENDING) {
        index = static_cast<int>(s->items.size());
        for (int k = 0; k < static_cast<int>(s->items.size()); ++k)
            if (::strcasecmp(it.texts[0].c_str(), s->items[static_cast<size_t>(k)].texts[0].c_str()) < 0) {
                index = k;
                break;
            }
    }
    s->items.insert(s->items.begin() + index, it);
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    // Sent after the row is in place. The index answered below is the one from before the handler
    // ran.
    Notify(*w, LVN_INSERTITEM, index, 0, 0, 0, 0, it.data);
    return index;
}

BOOL CListCtrl::DeleteItem(int index)
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()))
        return FALSE;
    LPARAM data = s->items[static_cast<size_t>(index)].data;
    // Sent while the row still exists, so the parent can read it and release what its data refers
    // to.
    Notify(*w, LVN_DELETEITEM, index, 0, 0, 0, 0, data);
    // The handler may have removed rows, so the index is checked again before the erase.
    if ((s = Lv(m_hWnd, &w)) == nullptr || index >= static_cast<int>(s->items.size()))
        return FALSE;
    s->items.erase(s->items.begin() + index);
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (!s)
        return FALSE;
    // A nonzero answer means the parent wants no LVN_DELETEITEM for the single rows.
    const bool quiet = Notify(*w, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
    // Rows go one by one from the front, so the reported index is always 0. The state is fetched
    // before and after each notification, since a handler may empty the list or destroy the
    // window.
    while ((s = Lv(m_hWnd, &w)) != nullptr && !s->items.empty()) {
        if (!quiet)
            Notify(*w, LVN_DELETEITEM, 0, 0, 0, 0, 0, s->items.front().data);
        if ((s = Lv(m_hWnd, &w)) == nullptr || s->items.empty())
            break;
        s->items.erase(s->items.begin());
    }
    // Null when the window was destroyed during the loop.
    if (w) {
        Changed(*w, ChangeContent);
        InvalidateAll(*w, false);
    }
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    ListViewState* s = Lv(m_hWnd);
    return s ? static_cast<int>(s->items.size()) : 0;
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text)
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    // The first text can be set before there are any columns; any other needs an existing column.
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()) || subItem < 0 ||
        (subItem > 0 && subItem >= static_cast<int>(s->columns.size())))
        return FALSE;
    auto& texts = s->items[static_cast<size_t>(index)].texts;
    // Grows the row only as far as needed: setting text 3 of a row with one text adds empty texts
    // 1 and 2.
    if (static_cast<int>(texts.size()) <= subItem)
        texts.resize(static_cast<size_t>(subItem) + 1);
    texts[static_cast<size_t>(subItem)] = text ? text : "";
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    return TRUE;
}

// A bad row, a missing text and an empty text all answer an empty string.
CString CListCtrl::GetItemText(int index, int subItem) const
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()) || subItem < 0)
        return CString();
    const auto& texts = s->items[static_cast<size_t>(index)].texts;
    return subItem < static_cast<int>(texts.size()) ? CString(texts[static_cast<size_t>(subItem)]) : CString();
}

int CListCtrl::GetItemText(int index, int subItem, LPSTR buf, int max) const
{
    if (!buf || max <= 0)
        return 0;
    CString t = GetItemText(index, subItem);
    // Leaves room for the terminator, which is not counted in the result: "Hello" with max 4
    // writes "Hel" and answers 3.
    int n = std::min(t.GetLength(), max - 1);
    std::memcpy(buf, t.GetString(), static_cast<size_t>(n));
    buf[n] = '\0';
    return n;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()))
        return FALSE;
    s->items[static_cast<size_t>(index)].data = static_cast<LPARAM>(data);
    return TRUE;
}

// 0 is also the answer for a bad index, so it does not prove that the row exists.
DWORD_PTR CListCtrl::GetItemData(int index) const
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()))
        return 0;
    return static_cast<DWORD_PTR>(s->items[static_cast<size_t>(index)].data);
}

BOOL CListCtrl::SetItem(const LVITEM* item)
{
    if (!item)
        return FALSE;
    return SetItem(item->iItem, item->iSubItem, item->mask, item->pszText, item->iImage, item->state, item->stateMask,
                   item->lParam);
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask, LPARAM data)
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()))
        return FALSE;
    // Text comes first because it can be refused, and then nothing else has been changed.
    if ((mask & LVIF_TEXT) && !SetItemText(index, subItem, text))
        return FALSE;
    if (mask & LVIF_IMAGE)
        s->items[static_cast<size_t>(index)].image = image;
    if (mask & LVIF_PARAM)
        s->items[static_cast<size_t>(index)].data = data;
    // State comes last because it notifies the parent, whose handler may invalidate s.
    if (mask & LVIF_STATE)
        return SetItemState(index, state, stateMask);
    return TRUE;
}

// Fills only the members named in the mask. The text is copied into the caller's buffer, cut to
// cchTextMax, and the state is reduced to the bits in stateMask.
BOOL CListCtrl::GetItem(LVITEM* item) const
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || !item || item->iItem < 0 || item->iItem >= static_cast<int>(s->items.size()))
        return FALSE;
    const LvItem& it = s->items[static_cast<size_t>(item->iItem)];
    if ((item->mask & LVIF_TEXT) && item->pszText)
        GetItemText(item->iItem, item->iSubItem, item->pszText, item->cchTextMax);
    if (item->mask & LVIF_IMAGE)
        item->iImage = it.image;
    if (item->mask & LVIF_PARAM)
        item->lParam = it.data;
    if (item->mask & LVIF_STATE)
        item->state = it.state & item->stateMask;
    return TRUE;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    if (index == -1) {
        BOOL ok = TRUE;
        // The count is read again each round, as handlers may delete rows. The call stands left of
        // the && so that a refused row does not stop the remaining ones from being set.
        for (int i = 0; i < GetItemCount(); ++i)
            ok = SetLvState(m_hWnd, i, state, mask) && ok;
        return ok;
    }
    return SetLvState(m_hWnd, index, state, mask);
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()))
        return 0;
    return s->items[static_cast<size_t>(index)].state & mask;
}

// Looks strictly after start, so -1 begins at the first row. A row must meet every flag given;
// with neither flag the next row is taken.
int CListCtrl::GetNextItem(int start, int flags) const
{
    ListViewState* s = Lv(m_hWnd);
    if (!s)
        return -1;
    for (int i = start + 1; i < static_cast<int>(s->items.size()); ++i) {
        const UINT st = s->items[static_cast<size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(st & LVIS_SELECTED))
            continue;
        if ((flags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED))
            continue;
        return i;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    ListViewState* s = Lv(m_hWnd);
    if (!s)
        return 0;
    return static_cast<UINT>(std::count_if(s->items.begin(), s->items.end(), [](const LvItem& it) { return (it.state & LVIS_SELECTED) != 0; }));
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    int i = GetNextItem(-1, LVNI_SELECTED);
    // A position is the row index plus one, so that row 0 differs from null, which means the end.
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(i) + 1);
}

// Answers the row that pos stands for and moves pos to the next selected one. With rows 0 and 3
// selected, pos 1 answers 0 and becomes 4, then answers 3 and becomes null. Call it only with a
// non-null position.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
    return i;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (!s || !compare)
        return FALSE;
    // The callback receives the data values of two rows, not their indexes or texts, so each row
    // needs its data set beforehand. Whole rows move, taking texts, state and image along, and
    // rows that compare equal keep their order.
    std::stable_sort(s->items.begin(), s->items.end(), [&](const LvItem& a, const LvItem& b) {
        return compare(a.data, b.data, static_cast<LPARAM>(data)) < 0;
    });
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    return TRUE;
}

// Answers the wrapper of the previous list, or null if there was none or it has been destroyed.
// The control keeps just the handle, so the caller still has to keep the list alive.
CImageList* CListCtrl::SetImageList(CImageList* list, int type)
{
    ListViewState* s = Lv(m_hWnd);
    if (!s || type < 0 || type > 2)
        return nullptr;
    HIMAGELIST old = s->lists[type];
    s->lists[type] = list ? list->m_hImageList : nullptr;
    return CImageList::FromHandle(old);
}

CImageList* CListCtrl::GetImageList(int type) const
{
    ListViewState* s = Lv(m_hWnd);
    return s && type >= 0 && type <= 2 ? CImageList::FromHandle(s->lists[type]) : nullptr;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL)
{
    return index >= 0 && index < GetItemCount();
}

int CListCtrl::HitTest(CPoint p, UINT* flags) const
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (flags)
        *flags = LVHT_NOWHERE;
    if (!s)
        return -1;
    for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
        if (ItemRect(*w, *s, i).PtInRect(p)) {
            // Reported for any point in the row's rectangle, not just over its text.
            if (flags)
                *flags = LVHT_ONITEMLABEL;
            return i;
        }
    return -1;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT) const
{
    WindowData* w = nullptr;
    ListViewState* s = Lv(m_hWnd, &w);
    if (!s || !rect || index < 0 || index >= static_cast<int>(s->items.size()))
        return FALSE;
    *rect = ItemRect(*w, *s, index);
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    ListViewState* s = Lv(m_hWnd);
    if (!s)
        return 0;
    DWORD old = s->exStyle;
    // Replaces the whole style, so to add a bit a caller must combine it with GetExtendedStyle.
    s->exStyle = style;
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    ListViewState* s = Lv(m_hWnd);
    return s ? s->exStyle : 0;
}

BOOL CListCtrl::SetBkColor(COLORREF c)
{
    ListViewState* s = Lv(m_hWnd);
    if (!s)
        return FALSE;
    s->bk = c;
    return TRUE;
}

BOOL CListCtrl::SetTextColor(COLORREF c)
{
    ListViewState* s = Lv(m_hWnd);
    if (!s)
        return FALSE;
    s->text = c;
    return TRUE;
}

int CListCtrl::GetStringWidth(LPCSTR text) const
{
    WindowData* w = Lookup(m_hWnd);
    return w && text ? static_cast<int>(Backend().Extent(FontOf(w->font), text).cx) : 0;
}

int CListCtrl::GetTopIndex() const
{
    ListViewState* s = Lv(m_hWnd);
    return s ? s->top : 0;
}

int CListCtrl::GetCountPerPage() const
{
    WindowData* w = Lookup(m_hWnd);
    // Counts only complete rows: height 200 with header 21 and row height 18 gives 179 / 18 = 9. A
    // window lower than its header gives 0.
    return w ? std::max(0, (w->ClientRect().Height() - HeaderHeight(*w)) / RowHeight(*w)) : 0;
}

BOOL CListCtrl::SetCheck(int index, BOOL check)
{
    // State image 2 is checked and 1 unchecked, stored as 0x2000 and 0x1000. As a state change it
    // notifies the parent, who may refuse it.
    return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int index) const
{
    // 0x2000 gives 2 - 1 = 1, checked. A row whose check was never set gives 0 - 1, which wraps
    // round in unsigned arithmetic and so reads as unchecked.
    return ((GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}
