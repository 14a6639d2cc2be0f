// Buttons and statics: push, check, radio and group buttons; text and picture statics.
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

// ---- Buttons ----

struct ButtonState : ControlState {
    int check = BST_UNCHECKED;
    bool pushed = false;
    HANDLE image = nullptr;
};

// Makes the state on first use, so a button that has had no message yet can still be read. State
// already present is taken to be a ButtonState, so the window must be known to be a button before
// this is called.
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

// A group runs from the nearest WS_GROUP sibling at or before the button up to, but not including,
// the next one. With children A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, first goes back to 0
// and last stops at 3, so A and B are examined and D keeps its check. A missing parent, or a
// parent that does not list the button, leaves everything as it is.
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
        // The class is compared before Btn is called, because other controls in the range keep a
        // different state type. Plain BS_RADIOBUTTON mates are left alone; only the automatic ones
        // are cleared.
        if (j != i && o && o->cls == w.cls && ButtonType(*o) == BS_AUTORADIOBUTTON && Btn(*o).check) {
            Btn(*o).check = BST_UNCHECKED;
            Changed(*o, ChangeState);
        }
    }
}

bool IsStatic(const WindowData& w)
{
    return ::strcasecmp(w.className.c_str(), "Static") == 0;
}

// Shared edges count as inside, so a rectangle holds itself.
bool Holds(const CRect& outer, const CRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

// The labels inside a group box drawn again: they are greyed while it is disabled.
void RepaintLabelsInside(WindowData& group)
{
    WindowData* parent = Lookup(group.parent);
    if (!parent)
        return;
    // A copy, so the loop does not depend on the parent's list staying unchanged while labels are
    // invalidated.
    const std::vector<HWND> siblings = parent->children;
    for (HWND c : siblings)
        if (WindowData* label = Lookup(c); label && c != group.hwnd && IsStatic(*label) && Holds(group.rect, label->rect))
            InvalidateAll(*label);
}

// Changes the check first and notifies the parent last, so a BN_CLICKED handler reads the new
// state. Types without automatic behaviour only notify; their check is left to the owner.
void ButtonClicked(WindowData& w)
{
    // Kept apart from w so that the window can be looked up after Changed without reading w.
    const HWND h = w.hwnd;
    switch (ButtonType(w)) {
    case BS_AUTOCHECKBOX:
        Btn(w).check = Btn(w).check ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 is 0.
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

}  // namespace

// Handles a button's messages. A mouse click is a press that sets pushed and a release that clears
// it and calls ButtonClicked; the space key calls ButtonClicked directly.
LRESULT ButtonProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    ButtonState& s = Btn(w);
    switch (m) {
    case BM_GETCHECK:
        return s.check;
    case BM_SETCHECK:
        // Push buttons have no check to set. For a radio button only this one changes: the mates
        // are cleared by a click, not by this message, so a caller that selects by code must clear
        // them itself.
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
        // Swaps only the type bits; flags such as WS_DISABLED and WS_GROUP survive.
        w.style = (w.style & ~BS_TYPEMASK) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
        Changed(w, ChangeStyle);
        if (lp)
            InvalidateAll(w);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = s.image;
        s.image = reinterpret_cast<HANDLE>(lp);
        Changed(w, ChangeContent);
        // Hands back the previous image. The button never deletes an image, so ownership stays
        // outside it.
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s.image);
    case BM_CLICK:
        // Goes through the mouse messages so that their rules hold: on a disabled button the press
        // leaves pushed unset, and the release then does nothing.
        Send(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        if (Lookup(w.hwnd))
            Send(w.hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so two quick clicks notify the parent twice rather
    // than losing the second.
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
            // Cleared before the click is reported, so another release arriving while the parent's
            // handler runs does not click again.
            s.pushed = false;
            ButtonClicked(w);
        }
        return 0;
    case WM_CHAR:
        if (wp == ' ' && !(w.style & WS_DISABLED))
            ButtonClicked(w);
        return 0;
    // Tells the dialog's keyboard handling what kind of button this is, such as which one is the
    // default and which are radio buttons.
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
        // A group box lets the mouse through to the controls it surrounds.
        return ButtonType(w) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_ENABLE:
        if (ButtonType(w) == BS_GROUPBOX)
            RepaintLabelsInside(w);
        return GenericDefProc(w, m, wp, lp);
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

namespace {

// ---- Statics ----

struct StaticState : ControlState {
    ~StaticState() override
    {
        if (templateBitmap)
            ::DeleteObject(templateBitmap);  // stale (answers FALSE) once its taker deleted it
    }
    HANDLE image = nullptr;
    bool isIcon = false;
    bool down = false;
    HBITMAP templateBitmap = nullptr;  // loaded for the template: the control's own to delete
};

// Works as Btn does, for statics: existing state is taken to be a StaticState, so only a static
// may be passed.
StaticState& St(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<StaticState>();
    return *w.State<StaticState>();
}

// A label is greyed while it is disabled or a disabled group box of its dialog holds it.
bool Greyed(const WindowData& w)
{
    if (w.style & WS_DISABLED)
        return true;
    WindowData* parent = Lookup(w.parent);
    if (!parent)
        return false;
    for (HWND c : parent->children) {
        WindowData* g = Lookup(c);
        // Only a visible, disabled group box that encloses the label completely counts. A box of
        // (10, 10, 200, 100) greys a label of (20, 20, 100, 35), but not one whose right edge is
        // at 201.
        if (g && c != w.hwnd && (g->style & WS_DISABLED) && (g->style & WS_VISIBLE) &&
            ::strcasecmp(g->className.c_str(), "Button") == 0 && (g->style & BS_TYPEMASK) == BS_GROUPBOX &&
            Holds(g->rect, w.rect))
            return true;
    }
    return false;
}

}  // namespace

// Records only who deletes the bitmap; showing it takes a separate STM_SETIMAGE.
void OwnTemplateBitmap(WindowData& w, HBITMAP bitmap)
{
    St(w).templateBitmap = bitmap;
}

LRESULT StaticProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    StaticState& s = St(w);
    const DWORD type = w.style & SS_TYPEMASK;
    switch (m) {
    case STM_SETIMAGE:
    case STM_SETICON: {
        HANDLE old = s.image;
        // STM_SETICON carries the handle in wParam; STM_SETIMAGE carries it in lParam and the
        // image type in wParam.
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
        // Without SS_NOTIFY the mouse passes through to what lies beneath, so a plain label does
        // not block it.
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
            // Font and colours are set before WM_CTLCOLORSTATIC goes out, so whatever the parent
            // sets on the DC in its handler wins.
            dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
            dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
            const LRESULT brush =
                w.parent ? Send(w.parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(w.hwnd))
                         : 0;
            if (!Lookup(w.hwnd))
                return 0;
            // The text's background first, so that nothing of an earlier, longer text is left; a
            // hollow brush lets the parent show through.
            bool hollow = false;
            const COLORREF back = brush ? BrushColor(reinterpret_cast<HBRUSH>(brush), &hollow) : GetSysColor(COLOR_BTNFACE);
            if (!hollow) {
                // FillSolidRect changes the DC's background colour, so the one in force, perhaps
                // the parent's choice, is saved and put back for the text.
                const COLORREF textBack = dc.GetBkColor();
                dc.FillSolidRect(&r, back);
                dc.SetBkColor(textBack);
            }
            // Text wraps at word breaks in all three alignments. SS_NOPREFIX prints an ampersand
            // as it is; without it, the ampersand underlines the next character.
            UINT fmt = DT_WORDBREAK | (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT) |
                       ((w.style & SS_NOPREFIX) ? DT_NOPREFIX : 0u);
            if (Greyed(w)) {
                // Etched as the disabled controls' texts: a light copy a pixel down and right, the grey over it.
                dc.SetBkMode(TRANSPARENT);
                CRect light = r;
                light.OffsetRect(1, 1);
                // From here the system colours replace any text colour the parent chose, so a
                // greyed label looks the same under every parent.
                dc.SetTextColor(GetSysColor(COLOR_3DHILIGHT));
                dc.DrawText(w.text.c_str(), -1, &light, fmt);
                dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
            }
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

namespace {


}  // namespace

}  // namespace window
