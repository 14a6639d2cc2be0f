// Edits: typing, selection, limits, read-only and password texts, caret positions.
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

// ---- Edits ----

struct EditState : ControlState {
    // Byte offsets into the window's text. The selection lies between them in either order, and
    // equal values mean no selection.
    size_t anchor = 0;
    size_t caret = 0;
    // Counted in bytes and checked when a character is typed; WM_SETTEXT and EM_REPLACESEL store
    // their text without consulting it.
    size_t limit = 30000;
    bool modified = false;
    char password = '*';
};

// Creates the state on first use. The result is dereferenced unchecked, so the window must be an
// edit.
EditState& Ed(WindowData& w)
{
    if (!w.control)
        w.control = std::make_unique<EditState>();
    return *w.State<EditState>();
}

// The parent may destroy the edit while handling EN_UPDATE, so the handle is saved and looked up
// again before EN_CHANGE is sent.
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

// Zeroes the whole buffer, then empties it.
void Wipe(std::string& s)
{
    // Growing to the capacity brings leftovers of an earlier, longer text into the range without
    // reallocating. explicit_bzero is used because the optimizer may drop an ordinary memset on a
    // buffer about to be discarded.
    s.resize(s.capacity());
    ::explicit_bzero(s.data(), s.size());
    s.clear();
}

// A password edit wipes the buffer it lets go of, so no copy of its text stays behind.
void StoreText(WindowData& w, std::string next)
{
    const bool secret = (w.style & ES_PASSWORD) != 0;
    // Has to come before the assignment, which may free the old buffer or take it over.
    if (secret)
        Wipe(w.text);
    w.text = std::move(next);
    if (secret)
        Wipe(next);  // what the move left there
}

// Puts the new text in place of the selection, or inserts it at the caret when there is none. With
// "hello", anchor 4 and caret 1, inserting "X" gives "hXo" and leaves both offsets at 2. With
// notify set the parent's handlers run before this returns.
void EditReplace(WindowData& w, const std::string& with, bool notify)
{
    EditState& e = Ed(w);
    size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    a = std::min(a, w.text.size());
    b = std::min(b, w.text.size());
    std::string next;
    // Reserving the final length keeps the appends from reallocating, which would leave pieces of
    // a password in freed memory.
    next.reserve(w.text.size() - (b - a) + with.size());
    next.append(w.text, 0, a).append(with).append(w.text, b, std::string::npos);
    StoreText(w, std::move(next));
    e.anchor = e.caret = a + with.size();
    if (notify)
        EditChanged(w);
}

// Gives the x of the boundary before the byte at index. With a client width of 100, a text 40 wide
// and 10 before the index, right alignment gives 69, centred 40 and left 11. Text that does not
// fit is placed as left-aligned.
int EditX(WindowData& w, size_t index)
{
    FontDesc f = FontOf(w.font);
    // One mask character stands for each byte, so byte offsets stay valid in the masked string.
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

}  // namespace

LRESULT EditProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    EditState& e = Ed(w);
    const bool readOnly = (w.style & ES_READONLY) != 0;
    switch (m) {
    case WM_SETTEXT: {
        StoreText(w, lp ? reinterpret_cast<const char*>(lp) : "");
        e.anchor = e.caret = 0;
        EditChanged(w);
        // EditChanged has marked the text as modified, but text set by the program does not count
        // as an edit, so the flag is taken back.
        if (WindowData* again = Lookup(w.hwnd))
            Ed(*again).modified = false;
        return TRUE;
    }
    case WM_CHAR: {
        const uint32_t ch = static_cast<uint32_t>(wp);
        if (readOnly) {
            // Printable keys beep on a read-only edit, while control characters are dropped
            // silently.
            if (ch >= 0x20)
                Backend().Beep(0);
            return 0;
        }
        if (ch == VK_BACK) {
            if (e.anchor == e.caret) {
                if (e.caret == 0)
                    return 0;
                // Without a selection, the character before the caret is selected first, so
                // EditReplace can delete it like any other selection.
                e.anchor = PrevChar(w.text, e.caret);
            }
            EditReplace(w, "", true);
            return 0;
        }
        // Enter is stored as a CR LF pair. In a single-line edit it falls through to the control
        // character test and is dropped.
        if (ch == VK_RETURN && (w.style & ES_MULTILINE)) {
            EditReplace(w, "\r\n", true);
            return 0;
        }
        if (ch < 0x20)
            return 0;
        // Backspace has been handled above, so it still works in a digits-only edit.
        if ((w.style & ES_NUMBER) && (ch < '0' || ch > '9')) {
            Backend().Beep(0);
            return 0;
        }
        std::string add;
        uint32_t c = ch;
        // Case is changed for ASCII only; other characters go in as typed.
        if ((w.style & ES_UPPERCASE) && c < 0x80)
            c = static_cast<uint32_t>(std::toupper(static_cast<int>(c)));
        if ((w.style & ES_LOWERCASE) && c < 0x80)
            c = static_cast<uint32_t>(std::tolower(static_cast<int>(c)));
        AppendUtf8(add, c);
        const size_t sel = std::max(e.anchor, e.caret) - std::min(e.anchor, e.caret);
        // Compares the length after the replacement. At limit 10 with 10 bytes, 3 of them
        // selected, a two-byte character gives 9 and fits; with nothing selected it gives 12, so
        // the parent gets EN_MAXTEXT and the text stays.
        if (w.text.size() - sel + add.size() > e.limit) {
            NotifyParent(w, EN_MAXTEXT);
            return 0;
        }
        const bool secret = (w.style & ES_PASSWORD) != 0;
        EditReplace(w, add, true);
        if (secret)
            Wipe(add);
        return 0;
    }
    case WM_LAYER_PASTE: {
        // Typed in as the user would type it, each character through the window's own handling.
        if (!lp)
            return 0;
        // Each WM_CHAR can run code that destroys the edit, so handle and style flags are copied
        // out and w is not used once the loop has started.
        const HWND h = w.hwnd;
        const bool multiline = (w.style & ES_MULTILINE) != 0;
        const bool secret = (w.style & ES_PASSWORD) != 0;
        std::string text(reinterpret_cast<const char*>(lp));
        for (size_t i = 0; i < text.size() && Lookup(h);) {
            const size_t next = NextChar(text, i);
            const auto lead = static_cast<unsigned char>(text[i]);
            // Decodes one UTF-8 character: the lead byte gives its payload bits, each following
            // byte six more. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
            uint32_t cp = lead >= 0xF0 ? lead & 0x07u : lead >= 0xE0 ? lead & 0x0Fu : lead >= 0xC0 ? lead & 0x1Fu : lead;
            for (size_t k = i + 1; k < next; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[k]) & 0x3Fu);
            i = next;
            // A carriage return falls below 0x20 and is skipped, so CR LF becomes a single Enter;
            // a single-line edit drops both.
            if (cp == '\n' && multiline)
                ::SendMessage(h, WM_CHAR, VK_RETURN, 1);
            else if (cp >= 0x20 && cp != 0x7F)
                ::SendMessage(h, WM_CHAR, static_cast<WPARAM>(cp), 1);
        }
        if (secret)
            Wipe(text);
        return 0;
    }
    case WM_DESTROY:
        if (w.style & ES_PASSWORD)
            Wipe(w.text);
        return GenericDefProc(w, m, wp, lp);
    case WM_KEYDOWN: {
        const bool shift = ShiftDown();
        size_t to = e.caret;
        switch (wp) {
        case VK_LEFT:
            // Without Shift, an arrow key first collapses a selection to the end it points to;
            // otherwise the caret moves by one character.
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
        case 'A':
            // Ctrl+A selects the whole text, as the display's edits do.
            if (!(::GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000))
                return GenericDefProc(w, m, wp, lp);
            e.anchor = 0;
            e.caret = w.text.size();
            Changed(w, ChangeState);
            return 0;
        case VK_DELETE:
            if (readOnly)
                return 0;
            if (e.anchor == e.caret) {
                if (e.caret >= w.text.size())
                    return 0;
                // The mirror of Backspace: the caret moves forward to select the next character,
                // which EditReplace then removes.
                e.caret = NextChar(w.text, e.caret);
            }
            EditReplace(w, "", true);
            return 0;
        default:
            return GenericDefProc(w, m, wp, lp);
        }
        e.caret = to;
        // With Shift the anchor stays behind and the selection grows or shrinks; without it both
        // offsets meet.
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
        // The pointers receive full offsets, but the packed result has 16 bits for each: a
        // selection from 10 to 70000 returns 10 and 65535.
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
        const long start = static_cast<long>(static_cast<intptr_t>(wp)), end = static_cast<long>(lp);
        const size_t n = w.text.size();
        // A start of -1 drops the selection at the caret. A negative end means the end of the
        // text, so 0 and -1 select everything; a start beyond the end is kept, with the caret in
        // front of the anchor.
        if (start == -1) {
            e.anchor = e.caret;
        } else {
            e.anchor = std::min<size_t>(static_cast<size_t>(std::max(0L, start)), n);
            e.caret = end < 0 ? n : std::min<size_t>(static_cast<size_t>(end), n);
        }
        Changed(w, ChangeState);
        return 0;
    }
    // Program text goes in even when the edit is read-only, since that style is tested for keys.
    case EM_REPLACESEL:
        EditReplace(w, lp ? reinterpret_cast<const char*>(lp) : "", true);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, not for an edit that takes nothing.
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
        // An empty text still counts as one line.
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
        // Measures each character boundary, including the one after the last character. With
        // boundaries at 1, 9 and 17, x = 12 picks the second; at x = 13 the distances tie and the
        // earlier one stays.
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
            // The click also drops the selection, as both offsets take the hit position.
            e.caret = e.anchor = static_cast<size_t>(EditProc(w, EM_CHARFROMPOS, 0, lp));
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        // The word under the pointer is selected: the characters around it up to a blank.
        if (w.style & WS_DISABLED)
            return 0;
        const size_t at = std::min(static_cast<size_t>(EditProc(w, EM_CHARFROMPOS, 0, lp)), w.text.size());
        // In "one two" a hit at offset 5 selects 4 to 7. Only a space ends a word, so punctuation
        // is included.
        size_t from = at, to = at;
        while (from > 0 && w.text[from - 1] != ' ')
            --from;
        while (to < w.text.size() && w.text[to] != ' ')
            ++to;
        e.anchor = from;
        e.caret = to;
        Changed(w, ChangeState);
        return 0;
    }
    case WM_SETFOCUS:
        NotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        // Keeps arrows and characters from the dialog's own navigation. Enter and the other keys
        // are claimed only by a multi-line edit with ES_WANTRETURN, so elsewhere Enter can still
        // reach the default button.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if ((w.style & ES_MULTILINE) && (w.style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

namespace {


}  // namespace

// Gives the caret in client coordinates. The state is tested before Ed is called, because Ed would
// create one for a window that has none.
BOOL CaretOf(HWND h, LPPOINT p)
{
    WindowData* w = Lookup(h);
    if (!w || !p || !w->State<EditState>())
        return FALSE;
    *p = POINT{EditX(*w, Ed(*w).caret), 1};
    return TRUE;
}


}  // namespace window
