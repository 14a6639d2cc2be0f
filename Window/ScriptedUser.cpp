/*
 * Plays a user's actions against a window tree. The actions that take an id look the control up
 * below m_root, and most of them then require it to be visible and enabled. Input is mostly posted
 * to the thread's queue and then pumped until idle, so when an action returns, the handlers it set
 * off have already run and may have moved the focus, disabled controls or destroyed windows. For
 * that reason the focus is read again between keystrokes rather than remembered. A true result
 * mostly means the input was delivered, not that the control reacted as hoped.
 */
#include "Window/ScriptedUser.h"

#include "Window/Controls.h"
#include "Window/ListCtrl.h"
#include "Window/Menu.h"
#include "Window/MessageQueue.h"
#include "Window/TreeCtrl.h"
#include "Window/WindowImpl.h"

#include <strings.h>

namespace window {

// Takes the set of held modifier keys as PressKey builds it: 1 for Shift, 2 for Control, 4 for
// Alt, 0 for none.
void SetKeyModifiers(unsigned bits);
// The wParam is the entry index when Select posts it, and 1 for up or 0 for down when Spin does.
inline constexpr UINT WM_LAYER_USERSELECT = 0x7F02;
inline constexpr UINT WM_LAYER_COLUMNCLICK = 0x7F03;

namespace {

void Pump()
{
    MessageQueue::ForThisThread()->RunUntilIdle();
}

void Post(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0)
{
    ::PostMessage(h, m, w, l);
}

// Searches one level completely before going deeper, so a direct child wins over a grandchild with
// the same id. A window already being destroyed is not returned as the match. Null comes back when
// nothing matches.
CWnd* FindIn(WindowData* d, int id, int depth)
{
    // Covers both a child handle that Lookup no longer knows and a runaway nesting; the root
    // counts as depth 0.
    if (!d || depth > 32)
        return nullptr;
    for (HWND c : d->children)
        if (WindowData* w = Lookup(c); w && w->id == id && !w->destroying)
            return w->object;
    for (HWND c : d->children)
        if (CWnd* found = FindIn(Lookup(c), id, depth + 1))
            return found;
    return nullptr;
}

CPoint Centre(CWnd* w)
{
    CRect r;
    w->GetClientRect(&r);
    return CPoint(r.Width() / 2, r.Height() / 2);
}

// The menu item with the command and its pop-up.
HMENU PopupOf(HMENU menu, UINT command, int depth = 0)
{
    // Stops at a missing menu, which is also what a frame without a menu bar yields, and at more
    // than eight nested levels.
    if (!menu || depth > 8)
        return nullptr;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        // An item that opens a sub-menu is descended into and its own id is not compared. The
        // result is the menu that directly holds the command, because WM_INITMENUPOPUP has to name
        // that one; it can be the bar itself.
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (HMENU found = PopupOf(sub, command, depth + 1))
                return found;
        } else if (::GetMenuItemID(menu, i) == command) {
            return menu;
        }
    }
    return nullptr;
}

}  // namespace

CWnd* FindControl(CWnd* root, int id)
{
    return root ? FindIn(Lookup(root->m_hWnd), id, 0) : nullptr;
}

// The common gate for actions by id: null for a missing, hidden or disabled control, which callers
// turn into false before any input is posted.
CWnd* ScriptedUser::Usable(int id)
{
    CWnd* w = FindControl(m_root, id);
    if (!w || !::IsWindowVisible(w->m_hWnd) || !::IsWindowEnabled(w->m_hWnd))
        return nullptr;
    return w;
}

// Delivers a whole click at a point in target's client coordinates. The checks are made before
// anything is posted, so a refused click leaves no trace in the queue.
bool ScriptedUser::Mouse(CWnd* target, UINT down, UINT up, CPoint at, bool twice)
{
    if (!target || !::IsWindowVisible(target->m_hWnd) || !::IsWindowEnabled(target->m_hWnd))
        return false;
    // A negative x, as in the default (-1, -1), asks for the middle: a client area of 80 by 20
    // gives (40, 10).
    if (at.x < 0)
        at = Centre(target);
    // A window that lets the mouse through hands the click to its parent.
    while (target->SendMessage(WM_NCHITTEST, 0, 0) == HTTRANSPARENT && target->GetParent()) {
        CWnd* parent = target->GetParent();
        // The point must be converted before target changes, since it is relative to the window it
        // is sent to. The loop climbs until a window accepts the hit or there is no parent left.
        target->MapWindowPoints(parent, &at, 1);
        target = parent;
    }
    POINT screen = at;
    target->ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    // The handle is kept by value so the messages below all go to the same window.
    const HWND h = target->m_hWnd;
    const LPARAM pos = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    ::SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE)));
    // Queued together and pumped once at the end, so the handlers see move, press and release in
    // the order a real mouse gives.
    Post(h, WM_MOUSEMOVE, 0, pos);
    Post(h, down, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, pos);
    Post(h, up, 0, pos);
    if (twice) {
        // The second press of a left double click arrives as WM_LBUTTONDBLCLK in place of another
        // button-down, giving down, up, double click, up.
        Post(h, down == WM_LBUTTONDOWN ? WM_LBUTTONDBLCLK : down, MK_LBUTTON, pos);
        Post(h, up, 0, pos);
    }
    // The context menu message carries screen coordinates, unlike the mouse messages before it,
    // and it follows the release of the button.
    if (down == WM_RBUTTONDOWN)
        Post(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    Pump();
    return true;
}

bool ScriptedUser::Click(int id, CPoint at)
{
    return Mouse(Usable(id), WM_LBUTTONDOWN, WM_LBUTTONUP, at, false);
}

bool ScriptedUser::Click(CWnd* wnd, CPoint at)
{
    return Mouse(wnd, WM_LBUTTONDOWN, WM_LBUTTONUP, at, false);
}

bool ScriptedUser::DoubleClick(int id, CPoint at)
{
    return Mouse(Usable(id), WM_LBUTTONDOWN, WM_LBUTTONUP, at, true);
}

bool ScriptedUser::DoubleClick(CWnd* wnd, CPoint at)
{
    return Mouse(wnd, WM_LBUTTONDOWN, WM_LBUTTONUP, at, true);
}

bool ScriptedUser::RightClick(int id, CPoint at)
{
    return Mouse(Usable(id), WM_RBUTTONDOWN, WM_RBUTTONUP, at, false);
}

bool ScriptedUser::Focus(int id)
{
    CWnd* w = Usable(id);
    if (!w)
        return false;
    ::SetFocus(w->m_hWnd);
    Pump();
    // Reads the focus back after pumping, because a handler may have moved it elsewhere; only then
    // is the answer true.
    return ::GetFocus() == w->m_hWnd;
}

// Decodes the text as UTF-8 and posts one WM_CHAR for each code point. If the focus is lost midway
// it returns false, though the characters before that point have already been delivered.
bool ScriptedUser::TypeText(const std::string& text)
{
    HWND target = ::GetFocus();
    if (!target)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // These go through PressKey as keys, so a tab can move the focus and the characters after
        // it land in the next control.
        if (c == '\t' || c == '\n') {
            PressKey(c == '\t' ? VK_TAB : VK_RETURN);
            continue;
        }
        uint32_t cp = c;
        size_t extra = 0;
        // The lead byte tells how many continuation bytes follow and which of its own bits count.
        // For the bytes C3 A9, C3 leaves 3 with one extra byte, and (3 << 6) | 0x29 gives 0xE9.
        if (c >= 0xF0)
            cp = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            cp = c & 0x1F, extra = 1;
        // Stops at the end of the text, so a sequence cut short there yields a character from the
        // bytes at hand.
        for (size_t k = 0; k < extra && i + 1 < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
        // Asked anew for each character, since handling the previous one may have moved the focus.
        HWND focus = ::GetFocus();
        if (!focus)
            return false;
        Post(focus, WM_CHAR, cp, 1);
        Pump();
    }
    return true;
}

// Sent rather than posted: text's buffer is only borrowed, so it has to be consumed before this
// call returns.
bool ScriptedUser::Paste(const std::string& text)
{
    const HWND focus = ::GetFocus();
    if (!focus)
        return false;
    ::SendMessage(focus, WM_LAYER_PASTE, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Pump();
    return true;
}

bool ScriptedUser::Type(int id, const std::string& text)
{
    CWnd* w = Usable(id);
    if (!w)
        return false;
    // The focus stays put when it is already on the control or on a window inside it, such as the
    // edit field of a combo box.
    if (::GetFocus() != w->m_hWnd && !::IsChild(w->m_hWnd, ::GetFocus())) {
        ::SetFocus(w->m_hWnd);
        Pump();
    }
    return TypeText(text);
}

namespace {

// Focuses the control as Tab would: the control taking the focus (the control or one inside it)
// has its text selected.
bool FocusSelected(CWnd* w)
{
    if (!w)
        return false;
    if (::GetFocus() != w->m_hWnd && !::IsChild(w->m_hWnd, ::GetFocus()))
        ::SetFocus(w->m_hWnd);
    const HWND focus = ::GetFocus();
    // Only a control that reports DLGC_HASSETSEL understands EM_SETSEL. Anything else answers
    // false here, so Replace and Clear then send no keys to it.
    if (!focus || !(::SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        return false;
    ::SendMessage(focus, EM_SETSEL, 0, -1);
    Pump();
    return true;
}

}  // namespace

bool ScriptedUser::Replace(int id, const std::string& text)
{
    // The typed characters fall on the selected text and so take its place; nothing is typed when
    // the selection could not be made.
    return FocusSelected(Usable(id)) && TypeText(text);
}

bool ScriptedUser::Clear(int id)
{
    return FocusSelected(Usable(id)) && PressKey(VK_DELETE);
}

// Falls back to the active window when nothing has the focus. The modifiers stay set through both
// pumps, so handlers of key down and key up see them, and are cleared before returning.
bool ScriptedUser::PressKey(UINT vk, UINT modifiers)
{
    HWND target = ::GetFocus();
    if (!target)
        target = ::GetActiveWindow();
    if (!target)
        return false;
    // Translates to the bits SetKeyModifiers takes: MK_SHIFT with kAlt gives 1 + 4 = 5.
    SetKeyModifiers((modifiers & MK_SHIFT ? 1u : 0u) | (modifiers & MK_CONTROL ? 2u : 0u) | (modifiers & kAlt ? 4u : 0u));
    Post(target, WM_KEYDOWN, vk, 1);
    Pump();
    // The key down may have moved the focus, as Tab does, or closed the window, as Enter can in a
    // dialog. The key up therefore goes to the present focus, and is dropped when no window
    // remains.
    if (HWND now = ::GetFocus() ? ::GetFocus() : target; ::IsWindow(now))
        Post(now, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    Pump();
    SetKeyModifiers(0);
    return true;
}

bool ScriptedUser::Check(int id, bool checked)
{
    CWnd* w = Usable(id);
    if (!w)
        return false;
    // Anything other than BST_CHECKED counts as unchecked, so an indeterminate box already
    // satisfies checked = false and is not clicked.
    if ((w->SendMessage(BM_GETCHECK) == BST_CHECKED) != checked)
        return Click(id);
    return true;
}

// Sets the focus first, as picking an entry by hand would. The index is passed on without a range
// check, and true says only that the pick was delivered.
bool ScriptedUser::Select(int id, int index)
{
    CWnd* w = Usable(id);
    if (!w)
        return false;
    if (::GetFocus() != w->m_hWnd)
        ::SetFocus(w->m_hWnd);
    Post(w->m_hWnd, WM_LAYER_USERSELECT, static_cast<WPARAM>(index), 0);
    Pump();
    return true;
}

bool ScriptedUser::SelectText(int id, const std::string& text)
{
    CWnd* w = Usable(id);
    if (!w)
        return false;
    int index = -1;
    // A list view is searched here, by the text of its first column, and the first match wins.
    // Other controls search for themselves.
    if (auto* lc = dynamic_cast<CListCtrl*>(w)) {
        for (int i = 0; i < lc->GetItemCount() && index < 0; ++i)
            if (::strcasecmp(lc->GetItemText(i, 0).GetString(), text.c_str()) == 0)
                index = i;
    } else {
        const bool combo = ::strcasecmp(w->GetClassName().GetString(), "ComboBox") == 0;
        // Starting at -1 searches the whole list. A failed search gives a negative number, which
        // the last line rejects.
        index = static_cast<int>(w->SendMessage(combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(text.c_str())));
    }
    return index >= 0 && Select(id, index);
}

// Calls the tree directly instead of posting, so the result can tell whether the selection was
// refused. A missing control and one that is not a tree both end as null in the cast.
bool ScriptedUser::SelectTreeItem(int id, HTREEITEM item)
{
    auto* t = dynamic_cast<CTreeCtrl*>(Usable(id));
    if (!t)
        return false;
    if (::GetFocus() != t->m_hWnd)
        ::SetFocus(t->m_hWnd);
    const bool ok = t->UserSelect(item) != FALSE;
    Pump();
    return ok;
}

bool ScriptedUser::ClickColumn(int id, int column)
{
    CWnd* w = Usable(id);
    if (!w)
        return false;
    Post(w->m_hWnd, WM_LAYER_COLUMNCLICK, static_cast<WPARAM>(column), 0);
    Pump();
    return true;
}

bool ScriptedUser::Spin(int id, bool up)
{
    CWnd* w = Usable(id);
    if (!w)
        return false;
    Post(w->m_hWnd, WM_LAYER_USERSELECT, up ? 1 : 0, 0);
    Pump();
    return true;
}

// Requires visibility but not an enabled window, so the pointer can also rest over a disabled
// control.
bool ScriptedUser::Hover(CWnd* w, CPoint at)
{
    if (!w || !::IsWindowVisible(w->m_hWnd))
        return false;
    if (at.x < 0)
        at = Centre(w);
    POINT screen = at;
    w->ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessage(w->m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->m_hWnd), MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE)));
    Post(w->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
    Pump();
    return true;
}

bool ScriptedUser::Hover(int id, CPoint at)
{
    // FindControl is used instead of Usable for the same reason: a disabled control can still be
    // hovered.
    CWnd* w = FindControl(m_root, id);
    return w && Hover(w, at);
}

bool ScriptedUser::ChooseMenuCommand(CWnd* frame, UINT command)
{
    if (!frame || !::IsWindowEnabled(frame->m_hWnd))
        return false;
    // The pop-up gets WM_INITMENUPOPUP before its state is read, because handlers enable or grey
    // the items at that moment; read earlier, the state could be stale.
    HMENU popup = PopupOf(::GetMenu(frame->m_hWnd), command);
    if (!popup)
        return false;
    ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    if (::GetMenuState(popup, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))
        return false;
    Post(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    Pump();
    return true;
}

UINT ScriptedUser::MenuItemState(CWnd* frame, UINT command)
{
    // Minus one has every flag bit set, so callers must compare against it before testing single
    // flags.
    if (!frame)
        return static_cast<UINT>(-1);
    HMENU popup = PopupOf(::GetMenu(frame->m_hWnd), command);
    if (!popup)
        return static_cast<UINT>(-1);
    ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    return ::GetMenuState(popup, command, MF_BYCOMMAND);
}

bool ScriptedUser::Close(CWnd* wnd)
{
    if (!wnd || !::IsWindow(wnd->m_hWnd))
        return false;
    // Only asks for the close. A handler may refuse it, so true does not mean the window is gone,
    // while after the pump wnd may no longer exist.
    Post(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    return true;
}

// Reads hidden and disabled controls too. A missing control gives an empty string, the same as one
// without text.
CString ScriptedUser::Text(int id)
{
    CString s;
    if (CWnd* w = FindControl(m_root, id))
        w->GetWindowText(s);
    return s;
}

}  // namespace window
