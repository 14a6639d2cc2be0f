#include "Window/Controls.h"

#include "Window/Backend.h"
#include "Window/DC.h"
#include "Window/Image.h"
#include "Window/Resources.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace window {

// Layer-private: a user's pick of item wParam in a list, combo, list view or tree (the scripted
// user and the display backend send it).
inline constexpr UINT WM_LAYER_USERSELECT = 0x7F02;

namespace {

void AppendUtf8(std::string& s, uint32_t cp)
{
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t PrevChar(const std::string& s, size_t i)
{
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

size_t NextChar(const std::string& s, size_t i)
{
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

bool ShiftDown()
{
    return (::GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000) != 0;
}

// ---- Buttons ----

struct ButtonState : ControlState {
    int check = BST_UNCHECKED;
    bool pushed = false;
    HANDLE image = nullptr;
};

ButtonState& Btn(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<ButtonState>();
    return *w.State<ButtonState>();
}

DWORD ButtonType(const WindowData& w)
{
    return w.style & BS_TYPEMASK;
}

bool IsRadio(DWORD t)
{
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

void UncheckGroupMates(WindowData& w)
{
    WindowData* p = Lookup(w.parent);
    if (!p)
        return;
    auto& kids = p->children;
    auto pos = std::find(kids.begin(), kids.end(), w.hwnd);
    if (pos == kids.end())
        return;
    size_t i = static_cast<size_t>(pos - kids.begin());
    size_t first = i;
    while (first > 0 && !(Lookup(kids[first])->style & WS_GROUP))
        --first;
    size_t last = i + 1;
    while (last < kids.size() && !(Lookup(kids[last])->style & WS_GROUP))
        ++last;
    for (size_t j = first; j < last; ++j) {
        WindowData* o = Lookup(kids[j]);
        if (j != i && o && o->cls == w.cls && ButtonType(*o) == BS_AUTORADIOBUTTON && Btn(*o).check) {
            Btn(*o).check = BST_UNCHECKED;
            Changed(*o, ChangeState);
        }
    }
}

void ButtonClicked(WindowData& w)
{
    const HWND h = w.hwnd;
    switch (ButtonType(w)) {
    case BS_AUTOCHECKBOX:
        Btn(w).check = Btn(w).check ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        Btn(w).check = (Btn(w).check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        Btn(w).check = BST_CHECKED;
        UncheckGroupMates(w);
        break;
    default:
        break;
    }
    Changed(w, ChangeState);
    if (Lookup(h))
        NotifyParent(w, BN_CLICKED);
}

LRESULT ButtonProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    ButtonState& s = Btn(w);
    switch (m) {
    case BM_GETCHECK:
        return s.check;
    case BM_SETCHECK:
        if (ButtonType(w) != BS_PUSHBUTTON && ButtonType(w) != BS_DEFPUSHBUTTON) {
            s.check = static_cast<int>(wp);
            Changed(w, ChangeState);
            InvalidateAll(w);
        }
        return 0;
    case BM_GETSTATE:
        return s.check | (s.pushed ? BST_PUSHED : 0) | (::GetFocus() == w.hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        s.pushed = wp != 0;
        return 0;
    case BM_SETSTYLE:
        w.style = (w.style & ~BS_TYPEMASK) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
        Changed(w, ChangeStyle);
        if (lp)
            InvalidateAll(w);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = s.image;
        s.image = reinterpret_cast<HANDLE>(lp);
        Changed(w, ChangeContent);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s.image);
    case BM_CLICK:
        Send(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        if (Lookup(w.hwnd))
            Send(w.hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (w.style & WS_DISABLED)
            return 0;
        if (ButtonType(w) != BS_GROUPBOX) {
            s.pushed = true;
            if (::GetFocus() != w.hwnd)
                ::SetFocus(w.hwnd);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.pushed && Lookup(w.hwnd)) {
            s.pushed = false;
            ButtonClicked(w);
        }
        return 0;
    case WM_CHAR:
        if (wp == ' ' && !(w.style & WS_DISABLED))
            ButtonClicked(w);
        return 0;
    case WM_GETDLGCODE: {
        DWORD t = ButtonType(w);
        if (t == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (t == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(t))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
        return ButtonType(w) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

// ---- Edits ----

struct EditState : ControlState {
    size_t anchor = 0;
    size_t caret = 0;
    size_t limit = 30000;
    bool modified = false;
    char password = '*';
};

EditState& Ed(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<EditState>();
    return *w.State<EditState>();
}

void EditChanged(WindowData& w)
{
    const HWND h = w.hwnd;
    Ed(w).modified = true;
    Changed(w, ChangeText);
    InvalidateAll(w);
    NotifyParent(w, EN_UPDATE);
    if (WindowData* again = Lookup(h))
        NotifyParent(*again, EN_CHANGE);
}

void EditReplace(WindowData& w, const std::string& with, bool notify)
{
    EditState& e = Ed(w);
    size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    a = std::min(a, w.text.size());
    b = std::min(b, w.text.size());
    w.text.replace(a, b - a, with);
    e.anchor = e.caret = a + with.size();
    if (notify)
        EditChanged(w);
}

int EditX(WindowData& w, size_t index)
{
    FontDesc f = FontOf(w.font);
    const std::string shown = (w.style & ES_PASSWORD) ? std::string(w.text.size(), Ed(w).password) : w.text;
    index = std::min(index, shown.size());
    const int before = static_cast<int>(Backend().Extent(f, shown.substr(0, index)).cx);
    const int all = static_cast<int>(Backend().Extent(f, shown).cx);
    const int width = w.ClientRect().Width();
    if ((w.style & ES_RIGHT) && all < width)
        return width - 1 - all + before;
    if ((w.style & ES_CENTER) && all < width)
        return (width - all) / 2 + before;
    return 1 + before;
}

LRESULT EditProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    EditState& e = Ed(w);
    const bool readOnly = (w.style & ES_READONLY) != 0;
    switch (m) {
    case WM_SETTEXT: {
        w.text = lp ? reinterpret_cast<const char*>(lp) : "";
        e.anchor = e.caret = 0;
        EditChanged(w);
        if (WindowData* again = Lookup(w.hwnd))
            Ed(*again).modified = false;
        return TRUE;
    }
    case WM_CHAR: {
        const uint32_t ch = static_cast<uint32_t>(wp);
        if (readOnly) {
            if (ch >= 0x20)
                Backend().Beep(0);
            return 0;
        }
        if (ch == VK_BACK) {
            if (e.anchor == e.caret) {
                if (e.caret == 0)
                    return 0;
                e.anchor = PrevChar(w.text, e.caret);
            }
            EditReplace(w, "", true);
            return 0;
        }
        if (ch == VK_RETURN && (w.style & ES_MULTILINE)) {
            EditReplace(w, "\r\n", true);
            return 0;
        }
        if (ch < 0x20)
            return 0;
        if ((w.style & ES_NUMBER) && (ch < '0' || ch > '9')) {
            Backend().Beep(0);
            return 0;
        }
        std::string add;
        uint32_t c = ch;
        if ((w.style & ES_UPPERCASE) && c < 0x80)
            c = static_cast<uint32_t>(std::toupper(static_cast<int>(c)));
        if ((w.style & ES_LOWERCASE) && c < 0x80)
            c = static_cast<uint32_t>(std::tolower(static_cast<int>(c)));
        AppendUtf8(add, c);
        const size_t sel = std::max(e.anchor, e.caret) - std::min(e.anchor, e.caret);
        if (w.text.size() - sel + add.size() > e.limit) {
            NotifyParent(w, EN_MAXTEXT);
            return 0;
        }
        EditReplace(w, add, true);
        return 0;
    }
    case WM_KEYDOWN: {
        const bool shift = ShiftDown();
        size_t to = e.caret;
        switch (wp) {
        case VK_LEFT:
            to = (!shift && e.anchor != e.caret) ? std::min(e.anchor, e.caret) : PrevChar(w.text, e.caret);
            break;
        case VK_RIGHT:
            to = (!shift && e.anchor != e.caret) ? std::max(e.anchor, e.caret) : NextChar(w.text, e.caret);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = w.text.size();
            break;
        case VK_DELETE:
            if (readOnly)
                return 0;
            if (e.anchor == e.caret) {
                if (e.caret >= w.text.size())
                    return 0;
                e.caret = NextChar(w.text, e.caret);
            }
            EditReplace(w, "", true);
            return 0;
        default:
            return GenericDefProc(w, m, wp, lp);
        }
        e.caret = to;
        if (!shift)
            e.anchor = to;
        Changed(w, ChangeState);
        return 0;
    }
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(std::min(e.anchor, e.caret)), b = static_cast<DWORD>(std::max(e.anchor, e.caret));
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = a;
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = b;
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
        const long start = static_cast<long>(static_cast<intptr_t>(wp)), end = static_cast<long>(lp);
        const size_t n = w.text.size();
        if (start == -1) {
            e.anchor = e.caret;
        } else {
            e.anchor = std::min<size_t>(static_cast<size_t>(std::max(0L, start)), n);
            e.caret = end < 0 ? n : std::min<size_t>(static_cast<size_t>(end), n);
        }
        Changed(w, ChangeState);
        return 0;
    }
    case EM_REPLACESEL:
        EditReplace(w, lp ? reinterpret_cast<const char*>(lp) : "", true);
        return 0;
    case EM_LIMITTEXT:
        e.limit = wp == 0 ? 0x7FFFFFFE : static_cast<size_t>(wp);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(e.limit);
    case EM_SETREADONLY:
        if (wp)
            w.style |= ES_READONLY;
        else
            w.style &= ~ES_READONLY;
        Changed(w, ChangeStyle);
        InvalidateAll(w);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        if (wp) {
            w.style |= ES_PASSWORD;
            e.password = static_cast<char>(wp);
        } else {
            w.style &= ~ES_PASSWORD;
        }
        Changed(w, ChangeStyle);
        return 0;
    case EM_GETPASSWORDCHAR:
        return (w.style & ES_PASSWORD) ? e.password : 0;
    case EM_GETMODIFY:
        return e.modified;
    case EM_SETMODIFY:
        e.modified = wp != 0;
        return 0;
    case EM_GETLINECOUNT:
        return 1 + static_cast<LRESULT>(std::count(w.text.begin(), w.text.end(), '\n'));
    case EM_SCROLLCARET:
    case EM_CANUNDO:
        return 0;
    case EM_POSFROMCHAR:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(EditX(w, static_cast<size_t>(wp))), 1));
    case EM_CHARFROMPOS: {
        const int x = GET_X_LPARAM(lp);
        size_t best = 0;
        int bestDist = INT32_MAX;
        for (size_t i = 0;; i = NextChar(w.text, i)) {
            int d = std::abs(EditX(w, i) - x);
            if (d < bestDist)
                bestDist = d, best = i;
            if (i >= w.text.size())
                break;
        }
        return static_cast<LRESULT>(best);
    }
    case WM_LBUTTONDOWN:
        if (w.style & WS_DISABLED)
            return 0;
        if (::GetFocus() != w.hwnd)
            ::SetFocus(w.hwnd);
        if (Lookup(w.hwnd)) {
            e.caret = e.anchor = static_cast<size_t>(EditProc(w, EM_CHARFROMPOS, 0, lp));
        }
        return 0;
    case WM_SETFOCUS:
        NotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if ((w.style & ES_MULTILINE) && (w.style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

// ---- Statics ----

struct StaticState : ControlState {
    HANDLE image = nullptr;
    bool isIcon = false;
    bool down = false;
};

StaticState& St(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<StaticState>();
    return *w.State<StaticState>();
}

LRESULT StaticProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    StaticState& s = St(w);
    const DWORD type = w.style & SS_TYPEMASK;
    switch (m) {
    case STM_SETIMAGE:
    case STM_SETICON: {
        HANDLE old = s.image;
        s.image = reinterpret_cast<HANDLE>(m == STM_SETICON ? wp : lp);
        s.isIcon = m == STM_SETICON || wp == IMAGE_ICON;
        Changed(w, ChangeContent);
        InvalidateAll(w);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s.image);
    case WM_NCHITTEST:
        return (w.style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        s.down = true;
        return 0;
    case WM_LBUTTONUP:
        if (s.down && (w.style & SS_NOTIFY)) {
            s.down = false;
            NotifyParent(w, STN_CLICKED);
        }
        s.down = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        if (w.style & SS_NOTIFY)
            NotifyParent(w, STN_DBLCLK);
        return 0;
    case WM_PAINT: {
        CPaintDC dc(w.object);
        if (!Lookup(w.hwnd))
            return 0;
        CRect r = w.ClientRect();
        if (s.image && (type == SS_BITMAP || type == SS_ICON)) {
            DrawOp op{s.isIcon ? DrawKind::Icon : DrawKind::Image, r};
            op.handle = s.image;
            if (!s.isIcon)
                if (auto img = BitmapImage(s.image))
                    op.rect = CRect(0, 0, img->width, img->height);
            dc.Record(op);
            return 0;
        }
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
            if (w.font)
                dc.SelectObject(w.font);
            dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
            dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
            if (w.parent)
                Send(w.parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(w.hwnd));
            if (!Lookup(w.hwnd))
                return 0;
            UINT fmt = DT_WORDBREAK | (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT);
            dc.DrawText(w.text.c_str(), -1, &r, fmt);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

// ---- List boxes and combo boxes ----

struct ListItem {
    std::string text;
    DWORD_PTR data = 0;
    bool selected = false;
    int check = 0;
    bool enabled = true;
};

struct ListState : ControlState {
    std::vector<ListItem> items;
    int cur = -1;
    int top = 0;
    bool dropped = false;
    size_t limit = 0;
};

ListState& Ls(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<ListState>();
    return *w.State<ListState>();
}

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

int InsertItem(ListState& s, int index, const char* text, bool sorted)
{
    ListItem it;
    it.text = text ? text : "";
    if (index < 0 || sorted) {
        index = static_cast<int>(s.items.size());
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
    if (s.cur >= index)
        ++s.cur;
    return index;
}

int ItemHeight(WindowData& w)
{
    return std::max<int>(Backend().Metrics(FontOf(w.font)).tmHeight, 13);
}

// Messages shared by list and combo boxes (base: LB_ or CB_ numbering); answers true when taken.
bool ListCommon(WindowData& w, ListState& s, bool combo, UINT m, WPARAM wp, LPARAM lp, LRESULT& r)
{
    const int n = static_cast<int>(s.items.size());
    const int i = static_cast<int>(static_cast<intptr_t>(wp));
    const bool inRange = i >= 0 && i < n;
    const bool sorted = combo ? (w.style & CBS_SORT) != 0 : (w.style & LBS_SORT) != 0;
    const int err = -1;
    auto is = [&](UINT lb, UINT cb) { return m == (combo ? cb : lb); };
    if (is(LB_ADDSTRING, CB_ADDSTRING)) {
        r = InsertItem(s, -1, reinterpret_cast<const char*>(lp), sorted);
    } else if (is(LB_INSERTSTRING, CB_INSERTSTRING)) {
        r = InsertItem(s, i, reinterpret_cast<const char*>(lp), false);
    } else if (is(LB_DELETESTRING, CB_DELETESTRING)) {
        if (!inRange) {
            r = err;
        } else {
            s.items.erase(s.items.begin() + i);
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
        if (combo && (w.style & 3) == CBS_DROPDOWNLIST)
            w.text.clear();
        r = 0;
    } else if (is(LB_GETCOUNT, CB_GETCOUNT)) {
        r = n;
    } else if (is(LB_GETCURSEL, CB_GETCURSEL)) {
        r = s.cur;
    } else if (is(LB_SETCURSEL, CB_SETCURSEL)) {
        if (i == -1) {
            s.cur = -1;
            if (combo)
                w.text.clear();
            r = err;
        } else if (!inRange) {
            r = err;
        } else {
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
            std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
            r = static_cast<LRESULT>(t.size());
        }
    } else if (is(LB_GETTEXTLEN, CB_GETLBTEXTLEN)) {
        r = inRange ? static_cast<LRESULT>(s.items[static_cast<size_t>(i)].text.size()) : err;
    } else if (is(LB_GETITEMDATA, CB_GETITEMDATA)) {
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

void UserSelect(WindowData& w, ListState& s, int index, bool combo)
{
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return;
    const HWND h = w.hwnd;
    const bool changed = s.cur != index;
    s.cur = index;
    if (combo)
        w.text = s.items[static_cast<size_t>(index)].text;
    Changed(w, ChangeContent);
    if (combo) {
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
        const int h = ItemHeight(w);
        *reinterpret_cast<RECT*>(lp) = CRect(0, (i - s.top) * h, w.ClientRect().Width(), (i - s.top + 1) * h);
        return 0;
    }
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
        WindowData* again = Lookup(h);
        if (!again)
            return 0;
        const int rowH = ItemHeight(*again);
        const int i = s.top + GET_Y_LPARAM(lp) / rowH;
        if (i < 0 || i >= static_cast<int>(s.items.size()))
            return 0;
        if (IsCheckList(*again) && GET_X_LPARAM(lp) < rowH && s.items[static_cast<size_t>(i)].enabled) {
            s.items[static_cast<size_t>(i)].check = s.items[static_cast<size_t>(i)].check ? 0 : 1;
            UserSelect(*again, s, i, false);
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
            int i = s.cur < 0 ? 0 : s.cur + (wp == VK_DOWN ? 1 : -1);
            if (i >= 0 && i < n)
                UserSelect(w, s, i, false);
            return 0;
        }
        if (wp == VK_SPACE && IsCheckList(w) && s.cur >= 0) {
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
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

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
        s.limit = static_cast<size_t>(wp);
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (s.dropped != (wp != 0)) {
            s.dropped = wp != 0;
            NotifyParent(w, s.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped;
    case CB_GETEDITSEL:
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
                int f = FindItem(s, s.cur, buf, false);
                if (f >= 0)
                    UserSelect(w, s, f, true);
            }
            return 0;
        }
        if (wp == VK_BACK) {
            if (!w.text.empty())
                w.text.erase(PrevChar(w.text, w.text.size()));
        } else if (wp >= 0x20) {
            if (s.limit && w.text.size() >= s.limit)
                return 0;
            AppendUtf8(w.text, static_cast<uint32_t>(wp));
        } else {
            return 0;
        }
        Changed(w, ChangeText);
        NotifyParent(w, CBN_EDITCHANGE);
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            int i = s.cur < 0 ? 0 : s.cur + (wp == VK_DOWN ? 1 : -1);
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

// ---- Progress bars ----

struct ProgressState : ControlState {
    int lower = 0, upper = 100, pos = 0, step = 10;
};

ProgressState& Pg(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<ProgressState>();
    return *w.State<ProgressState>();
}

LRESULT ProgressProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    ProgressState& s = Pg(w);
    auto setPos = [&](int p) {
        int old = s.pos;
        s.pos = std::clamp(p, std::min(s.lower, s.upper), std::max(s.lower, s.upper));
        if (old != s.pos) {
            Changed(w, ChangeContent);
            InvalidateAll(w, false);
        }
        return old;
    };
    switch (m) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s.lower), static_cast<WORD>(s.upper)));
        if (m == PBM_SETRANGE)
            s.lower = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))), s.upper = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp)));
        else
            s.lower = static_cast<int>(static_cast<intptr_t>(wp)), s.upper = static_cast<int>(lp);
        setPos(s.pos);
        return old;
    }
    case PBM_GETRANGE:
        if (lp) {
            reinterpret_cast<int*>(lp)[0] = s.lower;
            reinterpret_cast<int*>(lp)[1] = s.upper;
        }
        return wp ? s.lower : s.upper;
    case PBM_SETPOS:
        return setPos(static_cast<int>(static_cast<intptr_t>(wp)));
    case PBM_DELTAPOS:
        return setPos(s.pos + static_cast<int>(static_cast<intptr_t>(wp)));
    case PBM_SETSTEP: {
        int old = s.step;
        s.step = static_cast<int>(static_cast<intptr_t>(wp));
        return old;
    }
    case PBM_STEPIT: {
        int old = s.pos;
        int next = s.pos + s.step;
        if (next > s.upper)
            next = s.lower + (next - s.upper);
        if (next < s.lower)
            next = s.upper - (s.lower - next);
        setPos(next);
        return old;
    }
    case PBM_GETPOS:
        return s.pos;
    case WM_PAINT: {
        CPaintDC dc(w.object);
        CRect r = w.ClientRect();
        dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        const int span = s.upper - s.lower;
        if (span > 0) {
            CRect bar = r;
            bar.right = r.left + static_cast<int>(static_cast<long long>(r.Width()) * (s.pos - s.lower) / span);
            dc.FillSolidRect(&bar, GetSysColor(COLOR_HIGHLIGHT));
        }
        return 0;
    }
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

// ---- Up-down controls ----

struct UpDownState : ControlState {
    int lower = 100, upper = 0, pos = 0;
    HWND buddy = nullptr;
};

UpDownState& Ud(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<UpDownState>();
    return *w.State<UpDownState>();
}

void UpdateBuddy(WindowData& w, UpDownState& s)
{
    if ((w.style & UDS_SETBUDDYINT) && Lookup(s.buddy)) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d", s.pos);
        ::SetWindowText(s.buddy, buf);
    }
}

LRESULT UpDownProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    UpDownState& s = Ud(w);
    const int lo = std::min(s.lower, s.upper), hi = std::max(s.lower, s.upper);
    switch (m) {
    case UDM_SETRANGE:
        s.upper = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp)));
        s.lower = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp)));
        return 0;
    case UDM_SETRANGE32:
        s.lower = static_cast<int>(static_cast<intptr_t>(wp));
        s.upper = static_cast<int>(lp);
        return 0;
    case UDM_GETRANGE:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s.upper), static_cast<WORD>(s.lower)));
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = s.pos;
        int p = m == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))) : static_cast<int>(lp);
        s.pos = std::clamp(p, lo, hi);
        UpdateBuddy(w, s);
        Changed(w, ChangeContent);
        return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32:
        if ((w.style & UDS_SETBUDDYINT) && Lookup(s.buddy)) {
            char buf[32] = {};
            ::GetWindowText(s.buddy, buf, sizeof buf);
            char* end = nullptr;
            long v = std::strtol(buf, &end, 10);
            if (end != buf && v >= lo && v <= hi)
                s.pos = static_cast<int>(v);
        }
        return m == UDM_GETPOS ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s.pos), 0)) : s.pos;
    case UDM_SETBUDDY: {
        HWND old = s.buddy;
        s.buddy = reinterpret_cast<HWND>(wp);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s.buddy);
    case WM_LAYER_USERSELECT: {
        // A click on an arrow: wParam 1 up, 0 down.
        struct NMUPDOWN {
            NMHDR hdr;
            int iPos;
            int iDelta;
        } nm{{}, s.pos, wp ? 1 : -1};
        if (s.lower > s.upper)
            nm.iDelta = -nm.iDelta;
        const HWND h = w.hwnd;
        if (NotifyParentEx(w, UDN_DELTAPOS, &nm.hdr) != 0 || !Lookup(h))
            return 0;
        int p = s.pos + nm.iDelta;
        if (p > hi)
            p = (w.style & UDS_WRAP) ? lo : hi;
        if (p < lo)
            p = (w.style & UDS_WRAP) ? hi : lo;
        s.pos = p;
        UpdateBuddy(w, s);
        if (Lookup(h) && w.parent)
            Send(w.parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)), reinterpret_cast<LPARAM>(h));
        return 0;
    }
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

// ---- Dialog and plain windows ----

LRESULT DialogClassProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_GETDLGCODE:
        return 0;
    case WM_CLOSE:
        // A dialog's close box is Cancel.
        Send(w.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

template <class T>
CWnd* Make()
{
    return new T;
}

}  // namespace

void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterRichEditClass();
void RegisterToolTipClass();

void RegisterBuiltinClasses()
{
    RegisterWindowClass({"", nullptr, &Make<CWnd>, 0});
    RegisterWindowClass({"#32770", &DialogClassProc, &Make<CWnd>, 0});
    RegisterWindowClass({"Button", &ButtonProc, &Make<CButton>, DLGC_BUTTON});
    RegisterWindowClass({"Edit", &EditProc, &Make<CEdit>, DLGC_WANTCHARS | DLGC_HASSETSEL});
    RegisterWindowClass({"Static", &StaticProc, &Make<CStatic>, DLGC_STATIC});
    RegisterWindowClass({"ListBox", &ListBoxProc, &Make<CListBox>, DLGC_WANTARROWS});
    RegisterWindowClass({"CheckListBox", &ListBoxProc, &Make<CCheckListBox>, DLGC_WANTARROWS});
    RegisterWindowClass({"ComboBox", &ComboBoxProc, &Make<CComboBox>, DLGC_WANTARROWS});
    RegisterWindowClass({"msctls_progress32", &ProgressProc, &Make<CProgressCtrl>, 0});
    RegisterWindowClass({"msctls_updown32", &UpDownProc, &Make<CSpinButtonCtrl>, 0});
    RegisterWindowClass({"ScrollBar", nullptr, &Make<CScrollBar>, 0});
    RegisterListViewClass();
    RegisterTreeViewClass();
    RegisterRichEditClass();
    RegisterToolTipClass();
}

BOOL CaretOf(HWND h, LPPOINT p)
{
    WindowData* w = Lookup(h);
    if (!w || !p || !w->State<EditState>())
        return FALSE;
    *p = POINT{EditX(*w, Ed(*w).caret), 1};
    return TRUE;
}

// The list state of a check list box (its wrapper reads and writes checks directly).
ListState* CheckListState(HWND h)
{
    WindowData* w = Lookup(h);
    return w ? &Ls(*w) : nullptr;
}

}  // namespace window

using namespace window;

BOOL GetCaretPos(LPPOINT p)
{
    if (!p)
        return FALSE;
    if (!CaretOf(::GetFocus(), p))
        *p = POINT{0, 0};
    return TRUE;
}

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Button", caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
HBITMAP CButton::SetBitmap(HBITMAP bmp) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp))); }
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
HICON CButton::SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon))); }

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Edit", nullptr, style, rect, parent, id);
}
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end); }
void CEdit::SetSel(DWORD selection, BOOL noScroll)
{
    SetSel(static_cast<SHORT>(LOWORD(selection)), static_cast<SHORT>(HIWORD(selection)), noScroll);
}
void CEdit::GetSel(int& start, int& end) const
{
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::ReplaceSel(LPCSTR text, BOOL canUndo) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
void CEdit::SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
char CEdit::GetPasswordChar() const { return static_cast<char>(SendMessage(EM_GETPASSWORDCHAR)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, modified); }
int CEdit::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
CPoint CEdit::PosFromChar(UINT ch) const
{
    LRESULT r = SendMessage(EM_POSFROMCHAR, ch);
    return CPoint(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(r))), static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(r))));
}
int CEdit::CharFromPos(CPoint p) const
{
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
}

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Static", text, style, rect, parent, id);
}
HBITMAP CStatic::SetBitmap(HBITMAP bmp) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp))); }
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
HICON CStatic::SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("ListBox", nullptr, style, rect, parent, id);
}
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)))); }
int CListBox::GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
int CListBox::SetSel(int index, BOOL select) { return static_cast<int>(SendMessage(LB_SETSEL, select, index)); }
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
int CListBox::AddString(LPCSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CListBox::InsertString(int index, LPCSTR text) { return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(index)), reinterpret_cast<LPARAM>(text))); }
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetText(int index, LPSTR buf) const { return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf))); }
void CListBox::GetText(int index, CString& text) const
{
    int n = GetTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetText(index, s.data());
    s.resize(static_cast<size_t>(n));
    text = s;
}
int CListBox::GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
DWORD_PTR CListBox::GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
int CListBox::SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
int CListBox::FindString(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CListBox::FindStringExact(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CListBox::SelectString(int startAfter, LPCSTR text) { return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
int CListBox::GetItemRect(int index, LPRECT rect) const { return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))); }
int CListBox::GetItemHeight(int index) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }

void CCheckListBox::SetCheck(int index, int check)
{
    ListState* s = CheckListState(m_hWnd);
    if (s && index >= 0 && index < static_cast<int>(s->items.size())) {
        s->items[static_cast<size_t>(index)].check = check;
        if (WindowData* w = Lookup(m_hWnd))
            Changed(*w, ChangeContent);
    }
}
int CCheckListBox::GetCheck(int index) const
{
    ListState* s = CheckListState(m_hWnd);
    return s && index >= 0 && index < static_cast<int>(s->items.size()) ? s->items[static_cast<size_t>(index)].check : -1;
}
void CCheckListBox::Enable(int index, BOOL enabled)
{
    ListState* s = CheckListState(m_hWnd);
    if (s && index >= 0 && index < static_cast<int>(s->items.size()))
        s->items[static_cast<size_t>(index)].enabled = enabled != 0;
}
BOOL CCheckListBox::IsEnabled(int index) const
{
    ListState* s = CheckListState(m_hWnd);
    return s && index >= 0 && index < static_cast<int>(s->items.size()) && s->items[static_cast<size_t>(index)].enabled;
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("ComboBox", nullptr, style, rect, parent, id);
}
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)))); }
int CComboBox::AddString(LPCSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CComboBox::InsertString(int index, LPCSTR text) { return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(index)), reinterpret_cast<LPARAM>(text))); }
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetLBText(int index, LPSTR buf) const { return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf))); }
void CComboBox::GetLBText(int index, CString& text) const
{
    int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetLBText(index, s.data());
    s.resize(static_cast<size_t>(n));
    text = s;
}
int CComboBox::GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
DWORD_PTR CComboBox::GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
int CComboBox::SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
int CComboBox::FindString(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CComboBox::FindStringExact(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CComboBox::SelectString(int startAfter, LPCSTR text) { return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
BOOL CComboBox::LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, show); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("msctls_progress32", nullptr, style, rect, parent, id);
}
void CProgressCtrl::SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper))); }
void CProgressCtrl::SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(static_cast<intptr_t>(lower)), upper); }
void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    int r[2] = {0, 0};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(r));
    lower = r[0];
    upper = r[1];
}
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<intptr_t>(pos)))); }
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(static_cast<intptr_t>(delta)))); }
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(static_cast<intptr_t>(step)))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("msctls_updown32", nullptr, style, rect, parent, id);
}
void CSpinButtonCtrl::SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower))); }
void CSpinButtonCtrl::SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(static_cast<intptr_t>(lower)), upper); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    LRESULT r = SendMessage(UDM_GETRANGE);
    upper = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(r)));
    lower = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(r)));
}
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
int CSpinButtonCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr)))); }
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
