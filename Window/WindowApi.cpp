// The flat window calls (IsWindow, SendMessage, SetWindowPos, ...) and rectangle helpers.
#include "Window/Wnd.h"

#include "Platform/Clock.h"
#include "Platform/LastError.h"
#include "Window/Backend.h"
#include "Window/Controls.h"
#include "Window/DC.h"
#include "Window/Gdi.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <unordered_map>

using namespace window;

namespace {

// A maximized child's client area covers its parent's client area (its own frame lies outside);
// a maximized top-level window covers the screen.
void FitMaximized(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return;
    CRect r;
    if (WindowData* p = (w->style & WS_CHILD) ? Lookup(w->parent) : nullptr) {
        const CRect in = w->ClientInsets();
        const CRect area = p->ClientRect();
        // Growing the parent's client area by the window's own insets pushes the frame outside.
        // With insets 4, 24, 4, 4 in an 800x600 parent the result is (-4, -24, 804, 604), whose
        // client area is again 800x600. A child whose parent cannot be looked up gets the screen
        // instead.
        r = CRect(area.left - in.left, area.top - in.top, area.right + in.right, area.bottom + in.bottom);
    } else {
        const SIZE screen = Backend().ScreenSize();
        r = CRect(0, 0, screen.cx, screen.cy);
    }
    // Skipping an unchanged rectangle spares the move messages, since SetWindowPos calls back here
    // for maximized children after each size change.
    if (r != w->rect)
        ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ---- Flat calls ----

BOOL IsWindow(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    // The record stays in the table while WM_DESTROY and the teardown of the children run, so
    // Lookup still finds it then; the flag makes the window count as gone from the start of its
    // destruction.
    return w && !w->destroying;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // With no window the message goes to the calling thread's own queue. WM_QUIT is turned into
    // PostQuitMessage, so that the exit code in wParam is recorded as such.
    if (!hwnd) {
        if (message == WM_QUIT)
            PostQuitMessage(static_cast<int>(wParam));
        else
            MessageQueue::ForThisThread()->Post(MSG{nullptr, message, wParam, lParam, 0, {0, 0}});
        return TRUE;
    }
    // Holding the queue by shared pointer keeps it alive for the post below, even when the
    // window's own thread destroys the window in between.
    std::shared_ptr<MessageQueue> queue = QueueOf(hwnd);
    if (!queue) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    queue->Post(MSG{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}});
    return TRUE;
}

void PostQuitMessage(int code)
{
    MessageQueue::ForThisThread()->PostQuit(code);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    // A window timer lives in the queue of its window, under the id the caller chose. DestroyTree
    // kills it along with the window.
    if (hwnd) {
        WindowData* w = Lookup(hwnd);
        if (!w || !w->queue)
            return 0;
        w->queue->SetTimer(hwnd, id, elapseMs, proc);
        return id;
    }
    // Thread timers with no id of their own draw one from a counter shared by all threads, hence
    // the atomic: the first gets 0x7000, the next 0x7001. A nonzero id passed in is kept.
    static std::atomic<UINT_PTR> next{0x7000};
    if (id == 0)
        id = next++;
    MessageQueue::ForThisThread()->SetTimer(nullptr, id, elapseMs, proc);
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (hwnd) {
        WindowData* w = Lookup(hwnd);
        return w && w->queue && w->queue->KillTimer(hwnd, id);
    }
    // Thread timers are looked for in the calling thread's queue, so they must be killed on the
    // thread that set them.
    return MessageQueue::ForThisThread()->KillTimer(nullptr, id);
}

HWND GetDlgItem(HWND dlg, int id)
{
    WindowData* d = Lookup(dlg);
    if (!d)
        return nullptr;
    // Looks at direct children only. When several share an id, the first in the child list wins,
    // and SetWindowPos can reorder that list.
    for (HWND c : d->children)
        if (WindowData* w = Lookup(c); w && w->id == id)
            return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? w->id : 0;
}

HWND GetParent(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    // A window without a parent reports its owner, so a pop-up leads back to the window that owns
    // it. GetNextDlgTabItem climbs by this call.
    return w ? (w->parent ? w->parent : w->owner) : nullptr;
}

HWND SetFocus(HWND hwnd)
{
    // Null is allowed through and takes the focus away from whichever window has it; an unknown
    // handle leaves the focus where it is.
    if (hwnd && !Lookup(hwnd))
        return nullptr;
    return MoveFocus(hwnd);
}

HWND GetFocus()
{
    // The stored handle is checked against the table, so a window that has gone is reported as no
    // focus. GetCapture and GetActiveWindow do the same.
    return Lookup(ThisThread().focus) ? ThisThread().focus : nullptr;
}

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    // Taken before anything changes, because the return value is the earlier visibility, even when
    // a handler destroys the window on the way.
    const bool was = (w->style & WS_VISIBLE) != 0;
    const bool show = cmdShow != SW_HIDE;
    const bool wasMaximized = w->maximized;
    if (cmdShow == SW_SHOWMAXIMIZED)
        w->maximized = true, w->minimized = false;
    else if (cmdShow == SW_MINIMIZE || cmdShow == SW_SHOWMINIMIZED)
        w->minimized = true;
    else if (cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL)
        w->minimized = false, w->maximized = false;
    // A maximized window fills its parent's client area (the screen for a top-level one) and
    // follows it; restored, it takes its earlier place again.
    if (w->maximized && !wasMaximized) {
        // Saved only on the step into the maximized state. Maximizing twice would otherwise
        // overwrite the earlier place with the maximized rectangle.
        w->restored = w->rect;
        FitMaximized(hwnd);
    } else if (!w->maximized && wasMaximized) {
        // The maximized flag is already cleared here, so AtLeastSmallestSize applies the minimum
        // size again during this move.
        const CRect r = w->restored;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The moves above send messages, and a handler may have destroyed the window; the old pointer
    // must not be used after them.
    if ((w = Lookup(hwnd)) == nullptr)
        return was;
    if (was != show) {
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        // Sent after the style bit has changed, so a handler that asks for the visibility sees the
        // new state.
        Send(hwnd, WM_SHOWWINDOW, show, 0);
        if ((w = Lookup(hwnd)) == nullptr)
            return was;
        Changed(*w, ChangeVisibility);
        if (show) {
            InvalidateAll(*w);
            // Only a window without WS_CHILD becomes the thread's active window; showing a child
            // leaves the active one alone.
            if (!(w->style & WS_CHILD))
                ThisThread().active = hwnd;
        } else if (WindowData* p = Lookup(w->parent)) {
            // The parent has to draw the area that the hidden window covered.
            InvalidateAll(*p);
        }
    } else if (w) {
        // Visibility stayed the same, but the window may have been maximized, minimized or
        // restored, so the change is still reported.
        Changed(*w, ChangeState);
    }
    return was;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Asking for the state the window already has sends no WM_ENABLE and causes no repaint.
    // Enabling an enabled window compares false with false and returns here.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Both calls use the record, so they come before WM_ENABLE, whose handler may destroy the
    // window.
    Changed(*w, ChangeState);
    InvalidateAll(*w);
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowVisible(HWND hwnd)
{
    // Climbs until the first window without WS_CHILD. One hidden ancestor makes the whole branch
    // invisible, and a child whose chain breaks off before a top-level window counts as not
    // visible.
    for (WindowData* w = Lookup(hwnd); w; w = Lookup(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (!(w->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    if (!w) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    // A handler that destroys the window again during WM_DESTROY gets success, and the running
    // teardown simply goes on.
    if (w->destroying)
        return TRUE;
    // Read now, because DestroyTree frees the record that holds it.
    HWND parent = w->parent;
    DestroyTree(hwnd);
    if (WindowData* p = Lookup(parent))
        InvalidateAll(*p);
    return TRUE;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!Lookup(hwnd))
        return FALSE;
    // Goes through WM_SETTEXT rather than writing the record, so a window with its own text
    // handling can answer. A null text is sent as an empty string.
    return static_cast<BOOL>(Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowText(HWND hwnd, LPSTR buf, int max)
{
    if (!buf || max <= 0)
        return 0;
    // Sending to a window that is gone returns 0 without touching the buffer; the early terminator
    // leaves the caller a valid empty string.
    buf[0] = '\0';
    return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !rect)
        return FALSE;
    CRect r = w->rect;
    // A child's rectangle is stored relative to its parent's client area, a top-level one in
    // screen coordinates. A child at (10, 20) in a parent whose client origin is (104, 128) is
    // reported at (114, 148).
    if ((w->style & WS_CHILD))
        if (WindowData* p = Lookup(w->parent)) {
            CPoint o = p->ClientOrigin();
            r.OffsetRect(o.x, o.y);
        }
    *rect = r;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->ClientRect();
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    // The request is clipped to the client area, and a rectangle wholly outside it asks for no
    // paint at all.
    CRect client = w->ClientRect();
    CRect r = rect ? CRect(rect) : client;
    r.IntersectRect(&r, &client);
    // Invalidating all of a window with an empty client area still marks one pixel, since the
    // painter drops windows whose invalid rectangle is empty.
    if (r.IsRectEmpty() && !rect)
        r = CRect(0, 0, 1, 1);
    if (r.IsRectEmpty())
        return TRUE;
    CRect u;
    // Requests add up to one bounding rectangle until the next paint, and one request with erase
    // is enough to set the flag for all of them.
    u.UnionRect(&w->invalid, &r);
    w->invalid = u;
    w->erase = w->erase || erase;
    MarkDirty(hwnd);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    // A hidden window keeps its invalid area and its place on the dirty list, so it is painted
    // once it is shown.
    if (!w->invalid.IsRectEmpty() && IsWindowVisible(hwnd)) {
        // Taken off the list first, so that the painter does not paint the same area a second
        // time.
        ThisThread().dirty.erase(reinterpret_cast<uintptr_t>(hwnd));
        Send(hwnd, WM_PAINT, 0, 0);
        if (WindowData* again = Lookup(hwnd))
            again->invalid.SetRectEmpty();
    }
    return TRUE;
}

// Raises a requested size to the window's own minimum. That holds for top-level windows that are
// not maximized and either have a sizing frame or are no pop-ups; all others get the size back
// unchanged. A request of 100x80 against a minimum of 200x60 gives 200x80.
SIZE window::AtLeastSmallestSize(HWND hwnd, SIZE size)
{
    WindowData* w = Lookup(hwnd);
    if (!w || (w->style & WS_CHILD) || w->maximized || !((w->style & WS_THICKFRAME) || !(w->style & WS_POPUP)))
        return size;
    // Zeroed, so a window that does not answer the message sets no lower limit above 0.
    MINMAXINFO mmi{};
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return SIZE{std::max(size.cx, mmi.ptMinTrackSize.x), std::max(size.cy, mmi.ptMinTrackSize.y)};
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // Where a flag says to ignore the position or size, the current values replace the arguments,
    // so the WM_WINDOWPOSCHANGING handler sees the real geometry.
    if (flags & SWP_NOMOVE)
        wp.x = w->rect.left, wp.y = w->rect.top;
    if (flags & SWP_NOSIZE)
        wp.cx = w->rect.Width(), wp.cy = w->rect.Height();
    // The handler may rewrite any field, flags included. From here on wp holds the request, and
    // the parameter flags are no longer read.
    Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(wp.flags & SWP_NOSIZE)) {
        const SIZE kept = AtLeastSmallestSize(hwnd, SIZE{wp.cx, wp.cy});
        wp.cx = kept.cx;
        wp.cy = kept.cy;
    }
    if ((w = Lookup(hwnd)) == nullptr)
        return FALSE;
    const CRect old = w->rect;
    CRect nr(wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy));
    // Position and size are chosen separately: each comes from the old rectangle when its flag is
    // set, from wp otherwise. Negative sizes become 0, so right and bottom do not fall below left
    // and top when a new size is set.
    if (!(wp.flags & SWP_NOMOVE))
        nr = CRect(wp.x, wp.y, wp.x + (wp.flags & SWP_NOSIZE ? old.Width() : std::max(0, wp.cx)),
                   wp.y + (wp.flags & SWP_NOSIZE ? old.Height() : std::max(0, wp.cy)));
    else
        nr = CRect(old.left, old.top, old.left + (wp.flags & SWP_NOSIZE ? old.Width() : std::max(0, wp.cx)),
                   old.top + (wp.flags & SWP_NOSIZE ? old.Height() : std::max(0, wp.cy)));
    w->rect = nr;
    if (!(wp.flags & SWP_NOZORDER)) {
        // Siblings are the parent's children, or the thread's top-level windows when there is no
        // parent. The front of the list is the top of the stacking order.
        std::vector<HWND>& sib = Lookup(w->parent) ? Lookup(w->parent)->children : ThisThread().topLevel;
        auto it = std::find(sib.begin(), sib.end(), hwnd);
        if (it != sib.end()) {
            sib.erase(it);
            if (wp.hwndInsertAfter == HWND_BOTTOM)
                sib.push_back(hwnd);
            else if (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST || !wp.hwndInsertAfter)
                sib.insert(sib.begin(), hwnd);
            else {
                // Searched after the window itself has been taken out. In A, B, C, placing A after
                // B leaves B, C and then gives B, A, C. A handle that is no sibling puts the
                // window at the end.
                auto after = std::find(sib.begin(), sib.end(), wp.hwndInsertAfter);
                sib.insert(after == sib.end() ? sib.end() : std::next(after), hwnd);
            }
        }
    }
    // Runs after the new rectangle and order are stored, so the show handlers already see them.
    if (wp.flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNA);
    if (wp.flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if ((w = Lookup(hwnd)) == nullptr)
        return TRUE;
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = Lookup(hwnd)) == nullptr)
        return TRUE;
    // WM_MOVE and WM_SIZE are sent only for what really changed, after WM_WINDOWPOSCHANGED. Each
    // coordinate is cut to 16 bits, so -8 travels as 0xFFF8 and must be read back as signed.
    if (nr.TopLeft() != old.TopLeft())
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(nr.left), static_cast<WORD>(nr.top)));
    if ((w = Lookup(hwnd)) != nullptr && nr.Size() != old.Size()) {
        // WM_SIZE carries the client size, not the outer one, and wParam is 2 for a maximized
        // window.
        CRect c = w->ClientRect();
        Send(hwnd, WM_SIZE, w->maximized ? 2 : 0, MAKELPARAM(static_cast<WORD>(c.Width()), static_cast<WORD>(c.Height())));
        if ((w = Lookup(hwnd)) != nullptr) {
            // A copy, because the moves send messages whose handlers may add, reorder or destroy
            // children.
            const std::vector<HWND> children = w->children;
            for (HWND child : children)
                if (WindowData* cw = Lookup(child); cw && cw->maximized)
                    FitMaximized(child);
        }
    }
    // Compared with the rectangle from before the call, so a pure change of order or a call that
    // moves nothing does not repaint here.
    if ((w = Lookup(hwnd)) != nullptr && nr != old) {
        Changed(*w, ChangeGeometry);
        if (!(wp.flags & SWP_NOREDRAW)) {
            InvalidateAll(*w);
            // The parent redraws what the window uncovered when it moved or shrank.
            if (WindowData* p = Lookup(w->parent))
                InvalidateAll(*p);
        }
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ScreenToClient(HWND hwnd, LPPOINT p)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !p)
        return FALSE;
    CPoint o = w->ClientOrigin();
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT p)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !p)
        return FALSE;
    CPoint o = w->ClientOrigin();
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!parent)
        return FALSE;
    // Each step compares the parent, so a window is not its own child. The climb ends at the first
    // window without WS_CHILD, which keeps owned pop-ups out.
    for (WindowData* w = Lookup(hwnd); w && (w->style & WS_CHILD); w = Lookup(w->parent))
        if (w->parent == parent)
            return TRUE;
    return FALSE;
}

namespace {

// Every visible, enabled control in the order of the tab stops.
void CollectControls(HWND dlg, std::vector<HWND>& out)
{
    WindowData* d = Lookup(dlg);
    if (!d)
        return;
    for (HWND c : d->children) {
        WindowData* w = Lookup(c);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
            continue;
        // A WS_EX_CONTROLPARENT container is listed itself, ahead of its contents; CollectTabStops
        // lists only the contents. A hidden or disabled container takes all its contents out with
        // it.
        out.push_back(c);
        if (w->exStyle & WS_EX_CONTROLPARENT)
            CollectControls(c, out);
    }
}

// The first control of the group (WS_GROUP to WS_GROUP among its siblings) the control is in.
HWND GroupHead(HWND ctl)
{
    WindowData* w = Lookup(ctl);
    WindowData* parent = w ? Lookup(w->parent) : nullptr;
    if (!parent)
        return ctl;
    const auto& kids = parent->children;
    auto at = std::find(kids.begin(), kids.end(), ctl);
    // Walks back until a sibling with WS_GROUP or the first child. With WS_GROUP on siblings 0 and
    // 3, control 5 leads to 3 and control 2 leads to 0.
    while (at != kids.begin() && at != kids.end()) {
        WindowData* k = Lookup(*at);
        if (k && (k->style & WS_GROUP))
            break;
        --at;
    }
    return at == kids.end() ? ctl : *at;
}

bool IsRadio(HWND h)
{
    // Asks the window itself, so it also holds for any control whose handler or class reports the
    // radio button code.
    return (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

// Tab reaching a group of radio buttons lands on the one checked, when one is.
HWND CheckedOfGroup(HWND stop)
{
    if (!stop || !IsRadio(stop) || ::SendMessage(stop, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return stop;
    WindowData* w = Lookup(stop);
    WindowData* parent = w ? Lookup(w->parent) : nullptr;
    if (!parent)
        return stop;
    const auto& kids = parent->children;
    auto at = std::find(kids.begin(), kids.end(), GroupHead(stop));
    // The head of the group usually carries WS_GROUP itself, so that flag ends the walk only from
    // the second control on.
    for (bool first = true; at != kids.end(); ++at, first = false) {
        WindowData* k = Lookup(*at);
        if (!k || (!first && (k->style & WS_GROUP)))
            break;
        if ((k->style & WS_VISIBLE) && !(k->style & WS_DISABLED) && IsRadio(*at) &&
            ::SendMessage(*at, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return *at;
    }
    // With no usable checked button in the group, the focus goes to the stop itself.
    return stop;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous)
{
    std::vector<HWND> stops;
    CollectTabStops(dlg, stops);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), ctl);
    // A control inside a tab stop (the edit boxes of a composite field) moves from that stop.
    for (HWND up = ctl ? ::GetParent(ctl) : nullptr; it == stops.end() && up && up != dlg; up = ::GetParent(up))
        it = std::find(stops.begin(), stops.end(), up);
    const size_t n = stops.size();
    if (it != stops.end()) {
        const size_t i = static_cast<size_t>(it - stops.begin());
        // Adding n before subtracting keeps the unsigned index from going below 0. With 3 stops,
        // going back from stop 0 gives (0 + 3 - 1) % 3 = 2, and going forward from 2 gives 0.
        return CheckedOfGroup(stops[previous ? (i + n - 1) % n : (i + 1) % n]);
    }
    // A control that is no tab stop itself (a radio button after the first of its group): the
    // stops around its place among the controls, passing over its own group's radio buttons.
    std::vector<HWND> controls;
    CollectControls(dlg, controls);
    const auto place = std::find(controls.begin(), controls.end(), ctl);
    // Covers a null control and one outside the dialog: forward starts at the first stop, backward
    // at the last.
    if (place == controls.end())
        return CheckedOfGroup(previous ? stops.back() : stops.front());
    const size_t at = static_cast<size_t>(place - controls.begin()), count = controls.size();
    const bool radio = IsRadio(ctl);
    const HWND group = GroupHead(ctl);
    // Visits each other control once, wrapping at the ends. With 5 controls, going back from index
    // 1 tries 0, 4, 3 and 2.
    for (size_t step = 1; step < count; ++step) {
        const HWND c = controls[previous ? (at + count - step) % count : (at + step) % count];
        if (std::find(stops.begin(), stops.end(), c) == stops.end())
            continue;
        // Without this test Tab from an unchecked radio button would land on its own group again,
        // and CheckedOfGroup would keep the focus inside it.
        if (!(radio && IsRadio(c) && GroupHead(c) == group))
            return CheckedOfGroup(c);
    }
    return CheckedOfGroup(previous ? stops.back() : stops.front());
}

namespace {
// The position the program itself keeps: SetCursorPos is the one place here that writes it, and
// GetCursorPos reads it back.
POINT g_cursor{0, 0};
}

BOOL GetCursorPos(LPPOINT p)
{
    if (!p)
        return FALSE;
    *p = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    g_cursor = POINT{x, y};
    return TRUE;
}

HWND GetCapture()
{
    return Lookup(ThisThread().capture) ? ThisThread().capture : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    HWND old = GetCapture();
    // An unknown handle clears the capture instead of leaving the old one in place.
    ThisThread().capture = Lookup(hwnd) ? hwnd : nullptr;
    return old;
}

BOOL ReleaseCapture()
{
    ThisThread().capture = nullptr;
    return TRUE;
}

HWND GetActiveWindow()
{
    return Lookup(ThisThread().active) ? ThisThread().active : nullptr;
}

HWND GetDesktopWindow()
{
    return nullptr;
}

namespace window {
thread_local unsigned t_keys = 0;  // bit 0 shift, bit 1 control, bit 2 alt
void SetKeyModifiers(unsigned bits)
{
    // Kept per thread, so the modifiers must be set on the thread whose handlers will ask
    // GetKeyState.
    t_keys = bits;
}
}  // namespace window

SHORT GetKeyState(int key)
{
    unsigned bit = key == static_cast<int>(VK_SHIFT) ? 1u : key == static_cast<int>(VK_CONTROL) ? 2u : key == static_cast<int>(VK_MENU) ? 4u : 0u;
    // -32768 is 0x8000 as a 16-bit value, the high bit that callers such as DispatchQueued test
    // for a pressed key. Keys other than the three modifiers report as up.
    return (window::t_keys & bit) ? static_cast<SHORT>(-32768) : 0;
}

SHORT GetAsyncKeyState(int key)
{
    return GetKeyState(key);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return 0;
    // The class procedure comes first, and GenericDefProc serves only windows whose class has
    // none.
    if (w->cls && w->cls->proc)
        return w->cls->proc(*w, message, wParam, lParam);
    return GenericDefProc(*w, message, wParam, lParam);
}

BOOL GetMessage(LPMSG msg, HWND, UINT, UINT)
{
    // The layer has no blocking loop: pumps what waits and reports the end of the queue's work.
    auto q = MessageQueue::ForThisThread();
    if (q->QuitPosted()) {
        if (msg)
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->QuitCode()), 0, 0, {0, 0}};
        return FALSE;
    }
    // Waiting messages are dispatched inside this call, so the caller gets back an empty WM_NULL.
    // Passing that on to DispatchMessage does nothing, as Send finds no window for a null handle.
    q->RunUntilIdle();
    if (msg)
        *msg = MSG{nullptr, WM_NULL, 0, 0, 0, {0, 0}};
    return TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND, UINT, UINT, UINT remove)
{
    auto q = MessageQueue::ForThisThread();
    if (!q->HasPosted())
        return FALSE;
    if (msg)
        *msg = MSG{nullptr, WM_NULL, 0, 0, 0, {0, 0}};
    // The message is pumped here rather than handed over, so the caller's MSG holds WM_NULL in
    // either case.
    if (remove & PM_REMOVE)
        q->PumpOne();
    return TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    // DispatchQueued already sends the characters that follow a key, so there is nothing left to
    // translate.
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---- Rectangles ----

BOOL SetRect(LPRECT r, int l, int t, int rt, int b)
{
    if (!r)
        return FALSE;
    *r = RECT{l, t, rt, b};
    return TRUE;
}

BOOL PtInRect(const RECT* r, POINT p)
{
    return r && CRect(r).PtInRect(p);
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // Worked out in a local, so the output may be the same rectangle as either input.
    CRect r;
    BOOL ok = r.IntersectRect(a, b);
    *out = r;
    return ok;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    CRect r;
    BOOL ok = r.UnionRect(a, b);
    *out = r;
    return ok;
}

BOOL OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    // Each side moves by the full amount: (10, 10, 20, 20) inflated by 2 and 3 becomes (8, 7, 22,
    // 23). Negative values shrink the rectangle.
    r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* r)
{
    return !r || CRect(r).IsRectEmpty();
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && CRect(a) == *b;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Two 32-bit factors can overflow an int, so the product is formed in 64 bits before the
    // division.
    long long v = static_cast<long long>(number) * numerator;
    long long q = v / denominator;
    long long rem = v % denominator;
    // Rounds to the nearest whole number, halves away from zero. 7 * 1 / 2 leaves quotient 3 and
    // remainder 1, and 2 * 1 >= 2 makes it 4; -7 * 1 / 2 becomes -4 the same way.
    if (2 * (rem < 0 ? -rem : rem) >= (denominator < 0 ? -denominator : denominator))
        q += ((v < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

// ---- Deferred moves ----

namespace {
struct DeferBatch {
    std::vector<WINDOWPOS> moves;
};
}  // namespace

HDWP BeginDeferWindowPos(int count)
{
    // The caller holds the batch through its handle. It is freed by EndDeferWindowPos or by a
    // DeferWindowPos that meets an unknown window, and the handle must not be used after either.
    auto* b = new DeferBatch;
    // The count only sets space aside; more moves than announced can still be added.
    b->moves.reserve(static_cast<size_t>(std::max(count, 0)));
    return b;
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto* b = static_cast<DeferBatch*>(batch);
    if (!b)
        return nullptr;
    if (!Lookup(hwnd)) {
        delete b;  // as the platform does: a bad window ends the batch
        return nullptr;
    }
    b->moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return b;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    auto* b = static_cast<DeferBatch*>(batch);
    if (!b)
        return FALSE;
    // Moves run one after another in the order they were added, each with its own messages. A
    // window destroyed meanwhile is passed over, because SetWindowPos finds no record for it, and
    // the batch still reports success.
    for (const WINDOWPOS& m : b->moves)
        ::SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags);
    delete b;
    return TRUE;
}
