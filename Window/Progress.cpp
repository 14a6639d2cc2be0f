// Progress bars and up-down (spin) controls.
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

// ---- Progress bars ----

struct ProgressState : ControlState {
    int lower = 0, upper = 100, pos = 0, step = 10;
};

// The state is made on the first message of any kind, so the handlers can rely on one.
ProgressState& Pg(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<ProgressState>();
    return *w.State<ProgressState>();
}

}  // namespace

// Messages that change a value answer the one before the change. Position changes go through
// setPos, which keeps pos within the range and asks for a repaint only when the value really
// moved.
LRESULT ProgressProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    ProgressState& s = Pg(w);
    auto setPos = [&](int p) {
        int old = s.pos;
        // std::clamp needs its low bound first, and lower may exceed upper, hence the min and max.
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
        // Fits the position into the new range: 80 becomes 50 after a range of 0 to 50.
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
        // Overshoot wraps round. With range 0 to 100 and step 10, position 95 gives 105 and then
        // 5; with step -10, position 5 gives -5 and then 95. What still lies outside is cut by the
        // clamp in setPos.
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
        // An empty or reversed range draws no bar, which also avoids a division by zero.
        const int span = s.upper - s.lower;
        if (span > 0) {
            CRect bar = r;
            // The product is formed in 64 bits so that a wide range cannot overflow an int. At
            // width 200, range 0 to 100 and position 25, the bar is 50 wide.
            bar.right = r.left + static_cast<int>(static_cast<long long>(r.Width()) * (s.pos - s.lower) / span);
            dc.FillSolidRect(&bar, GetSysColor(COLOR_HIGHLIGHT));
        }
        return 0;
    }
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

namespace {

// ---- Up-down controls ----

struct UpDownState : ControlState {
    // Lower starts above upper, so the up arrow counts down until another range is set.
    int lower = 100, upper = 0, pos = 0;
    HWND buddy = nullptr;
};

UpDownState& Ud(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<UpDownState>();
    return *w.State<UpDownState>();
}

// Shows the position as text in the buddy; a handle that Lookup does not find is skipped.
void UpdateBuddy(WindowData& w, UpDownState& s)
{
    if ((w.style & UDS_SETBUDDYINT) && Lookup(s.buddy)) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d", s.pos);
        ::SetWindowText(s.buddy, buf);
    }
}

}  // namespace

LRESULT UpDownProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    UpDownState& s = Ud(w);
    const int lo = std::min(s.lower, s.upper), hi = std::max(s.lower, s.upper);
    switch (m) {
    case UDM_SETRANGE:
        // The word order is the reverse of PBM_SETRANGE: upper in the low word, lower in the high
        // one.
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
        // Text in the buddy is taken over before answering, but only when it starts with a number
        // inside the range; otherwise the stored position stands.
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
        // In a reversed range, up must move towards the smaller upper: with 100 to 0, position 50
        // becomes 49.
        if (s.lower > s.upper)
            nm.iDelta = -nm.iDelta;
        const HWND h = w.hwnd;
        // The parent may change iDelta, refuse with a nonzero answer, or destroy the control. In
        // the last case w and s must not be touched, so the handle is kept in h and looked up
        // first.
        if (NotifyParentEx(w, UDN_DELTAPOS, &nm.hdr) != 0 || !Lookup(h))
            return 0;
        // Going past an end stays there or, with UDS_WRAP, jumps to the other: in 0 to 10, up from
        // 10 gives 0.
        int p = s.pos + nm.iDelta;
        if (p > hi)
            p = (w.style & UDS_WRAP) ? lo : hi;
        if (p < lo)
            p = (w.style & UDS_WRAP) ? hi : lo;
        s.pos = p;
        UpdateBuddy(w, s);
        // Setting the buddy's text can run other handlers, so the window is looked up again before
        // w.parent is read.
        if (Lookup(h) && w.parent)
            Send(w.parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)), reinterpret_cast<LPARAM>(h));
        return 0;
    }
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

namespace {


}  // namespace

}  // namespace window
