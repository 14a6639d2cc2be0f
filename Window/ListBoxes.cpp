// List boxes, check list boxes and combo boxes.
#include "Window/Controls.h"

#include "Window/Backend.h"
#include "Window/ControlsImpl.h"
#include "Window/DC.h"
#include "Window/Image.h"
#include "Window/Resources.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace window {
namespace {

// ---- List boxes and combo boxes ----

ListState& Ls(WindowData& w)
{
    // The state is made on first use, so the first message to reach the control finds an empty
    // list.
    if (!w.control)
        w.control = std::make_unique<ListState>();
    return *w.State<ListState>();
}

// Searches from the entry after startAfter, wraps round and tries startAfter itself last. With
// four entries and startAfter 2 the order is 3, 0, 1, 2. A startAfter that is negative or past the
// end begins at 0. Case is ignored, and without exact the text only has to be a prefix.
int FindItem(const ListState& s, int startAfter, const char* text, bool exact)
{
    if (!text)
        return -1;
    const int n = static_cast<int>(s.items.size());
    if (n == 0)
        return -1;
    const size_t len = std::strlen(text);
    int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        const std::string& t = s.items[static_cast<size_t>(i)].text;
        if (exact ? ::strcasecmp(t.c_str(), text) == 0 : ::strncasecmp(t.c_str(), text, len) == 0)
            return i;
    }
    return -1;
}

// Answers the index where the entry landed, or -1 when the index lies past the end. A negative
// index appends.
int InsertItem(ListState& s, int index, const char* text, bool sorted)
{
    ListItem it;
    it.text = text ? text : "";
    if (index < 0 || sorted) {
        index = static_cast<int>(s.items.size());
        // The entry goes before the first one that is greater, so equal texts keep their order of
        // arrival. Into "Ant", "cat" the text "bee" goes at 1. The scan relies on the entries
        // already being in order.
        if (sorted)
            for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
                if (::strcasecmp(it.text.c_str(), s.items[static_cast<size_t>(i)].text.c_str()) < 0) {
                    index = i;
                    break;
                }
    }
    if (index > static_cast<int>(s.items.size()))
        return -1;
    s.items.insert(s.items.begin() + index, it);
    // Keeps the same entry selected: with cur 2, an insertion at 1 makes it 3. No selection is -1,
    // which is below every index and stays as it is.
    if (s.cur >= index)
        ++s.cur;
    return index;
}

int ItemHeight(WindowData& w)
{
    // The lower bound also keeps the height above zero, because the click handler divides by it.
    return std::max<int>(Backend().Metrics(FontOf(w.font)).tmHeight, 13);
}

// Messages shared by list and combo boxes (base: LB_ or CB_ numbering); answers true when taken.
bool ListCommon(WindowData& w, ListState& s, bool combo, UINT m, WPARAM wp, LPARAM lp, LRESULT& r)
{
    const int n = static_cast<int>(s.items.size());
    // The index travels in an unsigned WPARAM; going through a signed type turns a passed -1 back
    // into -1.
    const int i = static_cast<int>(static_cast<intptr_t>(wp));
    const bool inRange = i >= 0 && i < n;
    const bool sorted = combo ? (w.style & CBS_SORT) != 0 : (w.style & LBS_SORT) != 0;
    const int err = -1;
    // List and combo boxes number the same requests differently, so only the number that belongs
    // to this kind of control is compared.
    auto is = [&](UINT lb, UINT cb) { return m == (combo ? cb : lb); };
    if (is(LB_ADDSTRING, CB_ADDSTRING)) {
        r = InsertItem(s, -1, reinterpret_cast<const char*>(lp), sorted);
    } else if (is(LB_INSERTSTRING, CB_INSERTSTRING)) {
        // An explicit position is honoured even in a sorted box, and -1 appends.
        r = InsertItem(s, i, reinterpret_cast<const char*>(lp), false);
    } else if (is(LB_DELETESTRING, CB_DELETESTRING)) {
        if (!inRange) {
            r = err;
        } else {
            s.items.erase(s.items.begin() + i);
            // Deleting the selected entry leaves nothing selected; deleting one above it moves the
            // index down so that it still names the same entry.
            if (s.cur == i)
                s.cur = -1;
            else if (s.cur > i)
                --s.cur;
            r = static_cast<LRESULT>(s.items.size());
        }
    } else if (is(LB_RESETCONTENT, CB_RESETCONTENT)) {
        s.items.clear();
        s.cur = -1;
        s.top = 0;
        // The low two style bits hold the combo type. The text of a drop-down list mirrors its
        // selection and goes with it, while the other types keep what was typed.
        if (combo && (w.style & 3) == CBS_DROPDOWNLIST)
            w.text.clear();
        r = 0;
    } else if (is(LB_GETCOUNT, CB_GETCOUNT)) {
        r = n;
    } else if (is(LB_GETCURSEL, CB_GETCURSEL)) {
        r = s.cur;
    } else if (is(LB_SETCURSEL, CB_SETCURSEL)) {
        // Clearing the selection answers -1 although it succeeds, the same value as a bad index,
        // so the result alone does not tell them apart.
        if (i == -1) {
            s.cur = -1;
            if (combo)
                w.text.clear();
            r = err;
        } else if (!inRange) {
            r = err;
        } else {
            // Selecting by message sends the parent no selection code; those are sent from
            // UserSelect.
            s.cur = i;
            if (combo)
                w.text = s.items[static_cast<size_t>(i)].text;
            r = i;
        }
    } else if (is(LB_GETTEXT, CB_GETLBTEXT)) {
        if (!inRange || !lp) {
            r = err;
        } else {
            const std::string& t = s.items[static_cast<size_t>(i)].text;
            // The terminator is copied too, so the caller's buffer must hold one byte more than
            // the text length request answers: "Red" answers 3 and writes 4 bytes.
            std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
            r = static_cast<LRESULT>(t.size());
        }
    } else if (is(LB_GETTEXTLEN, CB_GETLBTEXTLEN)) {
        r = inRange ? static_cast<LRESULT>(s.items[static_cast<size_t>(i)].text.size()) : err;
    } else if (is(LB_GETITEMDATA, CB_GETITEMDATA)) {
        // A stored value of -1 reads the same as a bad index.
        r = inRange ? static_cast<LRESULT>(s.items[static_cast<size_t>(i)].data) : err;
    } else if (is(LB_SETITEMDATA, CB_SETITEMDATA)) {
        if (inRange)
            s.items[static_cast<size_t>(i)].data = static_cast<DWORD_PTR>(lp);
        r = inRange ? 0 : err;
    } else if (is(LB_FINDSTRING, CB_FINDSTRING)) {
        r = FindItem(s, i, reinterpret_cast<const char*>(lp), false);
    } else if (is(LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT)) {
        r = FindItem(s, i, reinterpret_cast<const char*>(lp), true);
    } else if (is(LB_SELECTSTRING, CB_SELECTSTRING)) {
        // The entry after index i is tried first. When nothing matches, the selection and the text
        // stay as they were.
        int f = FindItem(s, i, reinterpret_cast<const char*>(lp), false);
        if (f >= 0) {
            s.cur = f;
            if (combo)
                w.text = s.items[static_cast<size_t>(f)].text;
        }
        r = f;
    } else {
        return false;
    }
    Changed(w, ChangeContent);
    InvalidateAll(w, false);
    return true;
}

// The path for a choice made by the user. State and text are stored before any notification, so a
// parent that reads the control from its handler sees the new choice. An index out of range does
// nothing.
void UserSelect(WindowData& w, ListState& s, int index, bool combo)
{
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return;
    // A parent may destroy the window while handling a notification, so the handle is kept and
    // looked up again before each further one.
    const HWND h = w.hwnd;
    const bool changed = s.cur != index;
    s.cur = index;
    if (combo)
        w.text = s.items[static_cast<size_t>(index)].text;
    Changed(w, ChangeContent);
    if (combo) {
        // Choosing the current entry again sends no CBN_SELCHANGE, but CBN_SELENDOK and
        // CBN_CLOSEUP still follow.
        if (changed)
            NotifyParent(w, CBN_SELCHANGE);
        if (WindowData* again = Lookup(h))
            NotifyParent(*again, CBN_SELENDOK);
        if (WindowData* again = Lookup(h))
            NotifyParent(*again, CBN_CLOSEUP);
    } else if (w.style & LBS_NOTIFY) {
        NotifyParent(w, LBN_SELCHANGE);
    }
}

bool IsCheckList(const WindowData& w)
{
    return ::strcasecmp(w.className.c_str(), "CheckListBox") == 0;
}

}  // namespace

// Requests shared with combo boxes are answered by ListCommon first; the switch handles what only
// a list box knows, and the rest goes to GenericDefProc.
LRESULT ListBoxProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    ListState& s = Ls(w);
    LRESULT r = 0;
    if (ListCommon(w, s, false, m, wp, lp, r))
        return r;
    const int n = static_cast<int>(s.items.size());
    switch (m) {
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        // The bound is at least 1, so that index 0 is accepted for an empty list.
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= std::max(n, 1))
            return LB_ERR;
        s.top = static_cast<int>(wp);
        return 0;
    case LB_GETITEMHEIGHT:
        return ItemHeight(w);
    case LB_GETITEMRECT: {
        const int i = static_cast<int>(wp);
        if (i < 0 || i >= n || !lp)
            return LB_ERR;
        // Rows are placed relative to the top row: with top 3 and height 13, row 5 spans 26 to 39,
        // and row 1 gets negative coordinates.
        const int h = ItemHeight(w);
        *reinterpret_cast<RECT*>(lp) = CRect(0, (i - s.top) * h, w.ClientRect().Width(), (i - s.top + 1) * h);
        return 0;
    }
    // Here wp is the new state and lp the row, the other way round from most row messages; row -1
    // sets every entry. The current row is not moved.
    case LB_SETSEL: {
        const int i = static_cast<int>(static_cast<intptr_t>(lp));
        if (i == -1) {
            for (auto& it : s.items)
                it.selected = wp != 0;
            return 0;
        }
        if (i < 0 || i >= n)
            return LB_ERR;
        s.items[static_cast<size_t>(i)].selected = wp != 0;
        return 0;
    }
    case LB_GETSEL: {
        const int i = static_cast<int>(wp);
        if (i < 0 || i >= n)
            return LB_ERR;
        // Multiple selection keeps a flag per entry, single selection is just the current row.
        return (w.style & LBS_MULTIPLESEL) ? s.items[static_cast<size_t>(i)].selected : (s.cur == i);
    }
    case LB_GETSELCOUNT:
        if (!(w.style & LBS_MULTIPLESEL))
            return LB_ERR;
        return std::count_if(s.items.begin(), s.items.end(), [](const ListItem& it) { return it.selected; });
    case WM_LAYER_USERSELECT:
        UserSelect(w, s, static_cast<int>(wp), false);
        return 0;
    case WM_LBUTTONDOWN: {
        if (w.style & WS_DISABLED)
            return 0;
        const HWND h = w.hwnd;
        if (::GetFocus() != h)
            ::SetFocus(h);
        // Taking the focus runs handlers that may destroy the window, so it is looked up before
        // going on.
        WindowData* again = Lookup(h);
        if (!again)
            return 0;
        const int rowH = ItemHeight(*again);
        // With top 3 and row height 13, a click at y 30 gives 3 + 2 = row 5. The bound below reads
        // the size again, as the focus handlers may have changed the entries since n was taken.
        const int i = s.top + GET_Y_LPARAM(lp) / rowH;
        if (i < 0 || i >= static_cast<int>(s.items.size()))
            return 0;
        // The tick area is a square at the left edge, as wide as the row is high. A click there on
        // a disabled entry falls through to plain selection.
        if (IsCheckList(*again) && GET_X_LPARAM(lp) < rowH && s.items[static_cast<size_t>(i)].enabled) {
            s.items[static_cast<size_t>(i)].check = s.items[static_cast<size_t>(i)].check ? 0 : 1;
            UserSelect(*again, s, i, false);
            // The selection is reported before the tick, and its handler may have closed the
            // window.
            if (WindowData* still = Lookup(h))
                NotifyParent(*still, CLBN_CHKCHANGE);
            return 0;
        }
        UserSelect(*again, s, i, false);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (w.style & LBS_NOTIFY)
            NotifyParent(w, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            // With nothing selected either arrow picks the first row. At both ends the index
            // leaves the range and the key is swallowed without effect.
            int i = s.cur < 0 ? 0 : s.cur + (wp == VK_DOWN ? 1 : -1);
            if (i >= 0 && i < n)
                UserSelect(w, s, i, false);
            return 0;
        }
        // A disabled row keeps its tick, as a click leaves it.
        if (wp == VK_SPACE && IsCheckList(w) && s.cur >= 0 && s.cur < n &&
            s.items[static_cast<size_t>(s.cur)].enabled) {
            s.items[static_cast<size_t>(s.cur)].check = s.items[static_cast<size_t>(s.cur)].check ? 0 : 1;
            NotifyParent(w, CLBN_CHKCHANGE);
            return 0;
        }
        return GenericDefProc(w, m, wp, lp);
    case WM_SETFOCUS:
        if (w.style & LBS_NOTIFY)
            NotifyParent(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (w.style & LBS_NOTIFY)
            NotifyParent(w, LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        // Asks a dialog to leave arrows and characters to the control; Tab is not claimed and
        // still moves the focus.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

namespace {

}  // namespace

LRESULT ComboBoxProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    ListState& s = Ls(w);
    LRESULT r = 0;
    if (ListCommon(w, s, true, m, wp, lp, r))
        return r;
    const bool dropList = (w.style & 3) == CBS_DROPDOWNLIST;
    const int n = static_cast<int>(s.items.size());
    switch (m) {
    case WM_SETTEXT:
        // A drop-down list only takes a text equal to one of its entries, ignoring case, and then
        // stores the entry's own spelling: "red" selects "Red" and the text becomes "Red".
        if (dropList) {
            int f = FindItem(s, -1, reinterpret_cast<const char*>(lp), true);
            if (f < 0)
                return CB_ERR;
            s.cur = f;
            w.text = s.items[static_cast<size_t>(f)].text;
            Changed(w, ChangeText);
            return TRUE;
        }
        return GenericDefProc(w, m, wp, lp);
    case CB_LIMITTEXT:
        // 0 means no limit. The limit is compared with the length in bytes, so a character of two
        // bytes counts twice.
        s.limit = static_cast<size_t>(wp);
        return TRUE;
    case CB_SHOWDROPDOWN:
        // The parent hears only of real changes; asking for the state already in force sends
        // nothing.
        if (s.dropped != (wp != 0)) {
            s.dropped = wp != 0;
            NotifyParent(w, s.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped;
    case CB_GETEDITSEL:
        // Answers the whole text as selected, with start 0 in the low word and the end in the high
        // word. Each half has 16 bits, hence the clamp.
        return static_cast<LRESULT>(MAKELONG(0, static_cast<WORD>(std::min<size_t>(w.text.size(), 0xFFFF))));
    case CB_SETEDITSEL:
        return TRUE;
    case WM_LAYER_USERSELECT:
        UserSelect(w, s, static_cast<int>(wp), true);
        return 0;
    case WM_LBUTTONDOWN:
        if (!(w.style & WS_DISABLED) && ::GetFocus() != w.hwnd)
            ::SetFocus(w.hwnd);
        return 0;
    case WM_CHAR:
        if (dropList || (w.style & WS_DISABLED)) {
            // A letter selects the next entry that begins with it.
            char buf[2] = {static_cast<char>(wp), 0};
            if (dropList && wp >= 0x20) {
                // The search starts after the current entry, so repeating a letter cycles: in
                // "Ant", "Ape", "Bee" with "Ant" current, a goes to "Ape" and the next a wraps
                // back to "Ant".
                int f = FindItem(s, s.cur, buf, false);
                if (f >= 0)
                    UserSelect(w, s, f, true);
            }
            return 0;
        }
        if (wp == VK_BACK) {
            // The cut runs from the start of the last character to the end, so a character of
            // several bytes goes as a whole.
            if (!w.text.empty())
                w.text.erase(PrevChar(w.text, w.text.size()));
        } else if (wp >= 0x20) {
            if (s.limit && w.text.size() >= s.limit)
                return 0;
            AppendUtf8(w.text, static_cast<uint32_t>(wp));
        } else {
            // Other control characters change nothing and send no notification.
            return 0;
        }
        Changed(w, ChangeText);
        NotifyParent(w, CBN_EDITCHANGE);
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            int i = s.cur < 0 ? 0 : s.cur + (wp == VK_DOWN ? 1 : -1);
            // Sends CBN_SELCHANGE alone. UserSelect would add CBN_SELENDOK and CBN_CLOSEUP, which
            // belong to a choice from the list.
            if (i >= 0 && i < n && i != s.cur) {
                s.cur = i;
                w.text = s.items[static_cast<size_t>(i)].text;
                Changed(w, ChangeContent);
                NotifyParent(w, CBN_SELCHANGE);
            }
            return 0;
        }
        return GenericDefProc(w, m, wp, lp);
    case WM_SETFOCUS:
        // Combo boxes report focus changes whatever their style, while list boxes need LBS_NOTIFY.
        NotifyParent(w, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(w, CBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

namespace {


}  // namespace

// The list state of a check list box (its wrapper reads and writes checks directly).
ListState* CheckListState(HWND h)
{
    // The state is created if missing, so this works before the first message. The class is not
    // tested, so the handle must be that of a list. The pointer belongs to the window and must not
    // be kept beyond it.
    WindowData* w = Lookup(h);
    return w ? &Ls(*w) : nullptr;
}


}  // namespace window
