/*
 * Runs a rich edit control as a window procedure over a state kept per window, with a thin CWnd
 * wrapper whose setters send messages to it. Text arrives by EM_STREAMIN, WM_SETTEXT or
 * EM_REPLACESEL; each path builds a RichText first, then derives the plain copy in
 * WindowData::text, and then calls Changed, so both forms agree when the change is announced. The
 * getters for document, background and default format read the state directly instead.
 */
#include "Window/RichEditCtrl.h"

#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/Backend.h"
#include "Window/WindowImpl.h"

#include <cstring>

namespace window {
namespace {

// StreamIn clears this before anything else, so after a callback error it is empty and
// EDITSTREAM::dwError alone carries the cause.
thread_local std::string t_streamError;

struct RichState : ControlState {
    RichText doc;
    COLORREF bk = GetSysColor(COLOR_WINDOW);
    CHARFORMAT cf{sizeof(CHARFORMAT), 0, CFE_AUTOCOLOR, 0, 0, 0, 0, 0, {}};
    PARAFORMAT pf{};
    CRect format;
    DWORD eventMask = 0;
    size_t limit = 32767;
};

// Finds the state of a window and builds it with its defaults at the first call, so a getter may
// come before any message. Null for a handle Lookup does not know.
RichState* Rs(HWND h, WindowData** out = nullptr)
{
    WindowData* w = Lookup(h);
    if (out)
        *out = w;
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<RichState>();
    return w->State<RichState>();
}

const RichText& EmptyDoc()
{
    static const RichText e;
    return e;
}

// Collects all input and parses it into a local document before touching the control, so every
// early return leaves the old text standing. 0 answers both a failure and an empty text;
// es->dwError tells them apart.
LRESULT StreamIn(WindowData& w, RichState& s, UINT format, EDITSTREAM* es)
{
    t_streamError.clear();
    if (!es || !es->pfnCallback)
        return 0;
    es->dwError = 0;
    std::string data;
    std::vector<BYTE> buf(static_cast<size_t>(kRichStreamChunk));
    for (;;) {
        LONG got = 0;
        DWORD err = es->pfnCallback(es->dwCookie, buf.data(), kRichStreamChunk, &got);
        if (err != 0) {
            es->dwError = err;
            return 0;
        }
        if (got <= 0)
            break;
        // got is the callback's own claim; the cap keeps append within the bytes buf really holds.
        data.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(std::min(got, kRichStreamChunk)));
        if (data.size() > kMaxRtfBytes) {
            es->dwError = 1;
            t_streamError = "text too large";
            return 0;
        }
        if (format & SF_RTF) {
            // Reading ends where the document's outer group closes, or at once when it cannot be RTF.
            const size_t first = data.find_first_not_of(" \r\n\t");
            // The whole of data is scanned again after each chunk, so an escape or brace pair
            // split between two chunks is still seen in one piece.
            if (RtfDocumentEnd(data) != std::string::npos || (first != std::string::npos && data[first] != '{'))
                break;
        }
    }
    RichText doc;
    if (format & SF_RTF) {
        std::string error;
        if (!ParseRtf(data, doc, error)) {
            es->dwError = 1;
            t_streamError = error;
            return 0;
        }
    } else {
        doc = RichText::FromPlain(data);
    }
    s.doc = std::move(doc);
    // Derived from doc rather than data, so the line breaks are the control's own: plain "a\nb"
    // becomes "a\r\nb" and the answer is 4.
    w.text = s.doc.PlainText();
    Changed(w, ChangeContent | ChangeText);
    InvalidateAll(w);
    return static_cast<LRESULT>(w.text.size());
}

LRESULT RichProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    RichState* s = Rs(w.hwnd);
    switch (m) {
    case EM_STREAMIN:
        return StreamIn(w, *s, static_cast<UINT>(wp), reinterpret_cast<EDITSTREAM*>(lp));
    case WM_SETTEXT:
        s->doc = RichText::FromPlain(lp ? reinterpret_cast<const char*>(lp) : "");
        w.text = s->doc.PlainText();
        Changed(w, ChangeContent | ChangeText);
        InvalidateAll(w);
        return TRUE;
    // No selection is kept (EM_SETSEL does nothing), so the part replaced is the whole text.
    case EM_REPLACESEL:
        return RichProc(w, WM_SETTEXT, 0, lp);
    case EM_SETBKGNDCOLOR: {
        COLORREF old = s->bk;
        s->bk = wp ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lp);
        Changed(w, ChangeStyle);
        return static_cast<LRESULT>(old);
    }
    // The struct replaces the stored one whole, whatever wp and dwMask say; the runs in doc keep
    // their own formatting.
    case EM_SETCHARFORMAT:
        if (lp)
            s->cf = *reinterpret_cast<const CHARFORMAT*>(lp);
        return TRUE;
    case EM_GETCHARFORMAT:
        if (lp)
            *reinterpret_cast<CHARFORMAT*>(lp) = s->cf;
        return s->cf.dwMask;
    case EM_SETPARAFORMAT:
        if (lp)
            s->pf = *reinterpret_cast<const PARAFORMAT*>(lp);
        return TRUE;
    case EM_SETRECT:
        // A null lp stores the client area as it is now. A rectangle never set stays null, and
        // EM_GETRECT then answers the client area of that moment.
        s->format = lp ? CRect(reinterpret_cast<const RECT*>(lp)) : w.ClientRect();
        return 0;
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = s->format.IsRectNull() ? w.ClientRect() : s->format;
        return 0;
    case EM_SETEVENTMASK: {
        DWORD old = s->eventMask;
        s->eventMask = static_cast<DWORD>(lp);
        return old;
    }
    case EM_EXLIMITTEXT:
    case EM_LIMITTEXT:
        s->limit = (m == EM_EXLIMITTEXT ? static_cast<size_t>(lp) : static_cast<size_t>(wp));
        return 0;
    case EM_SETSEL:
        return 0;
    case EM_SETREADONLY:
        if (wp)
            w.style |= ES_READONLY;
        else
            w.style &= ~ES_READONLY;
        return TRUE;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

}  // namespace

// The class names share one procedure and factory, so a dialog template may use any of them;
// Create uses "RichEdit20A".
void RegisterRichEditClass()
{
    auto make = []() -> CWnd* { return new CRichEditCtrl; };
    for (const char* n : {"RICHEDIT", "RichEdit20A", "RichEdit20W", "RICHEDIT50W"})
        RegisterWindowClass({n, &RichProc, make, DLGC_WANTCHARS});
}

std::string LastStreamError()
{
    return t_streamError;
}

}  // namespace window

using namespace window;

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("RichEdit20A", nullptr, style, rect, parent, id);
}

// es is the caller's own struct: the procedure writes dwError into it, to be read after the call.
long CRichEditCtrl::StreamIn(int format, EDITSTREAM& es)
{
    return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&es)));
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSysColor, COLORREF c)
{
    return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, useSysColor, static_cast<LPARAM>(c)));
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf)
{
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}

BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& pf)
{
    return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}

void CRichEditCtrl::SetRect(LPCRECT rect)
{
    SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(rect));
}

void CRichEditCtrl::GetRect(LPRECT rect) const
{
    SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(rect));
}

void CRichEditCtrl::SetSel(long start, long end)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end);
}

void CRichEditCtrl::ReplaceSel(LPCSTR text, BOOL canUndo)
{
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}

BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly)
{
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly));
}

DWORD CRichEditCtrl::SetEventMask(DWORD mask)
{
    return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
}

void CRichEditCtrl::LimitText(long max)
{
    SendMessage(EM_EXLIMITTEXT, 0, max);
}

long CRichEditCtrl::GetTextLength() const
{
    return static_cast<long>(SendMessage(WM_GETTEXTLENGTH));
}

// The reference points into the window's state: a later load changes what it shows, and it must
// not be kept longer than the window.
const RichText& CRichEditCtrl::Document() const
{
    RichState* s = Rs(m_hWnd);
    return s ? s->doc : EmptyDoc();
}

COLORREF CRichEditCtrl::GetBackgroundColor() const
{
    RichState* s = Rs(m_hWnd);
    return s ? s->bk : 0;
}

const CHARFORMAT& CRichEditCtrl::GetDefaultCharFormat() const
{
    // Static because the answer is a reference and has to outlive the call.
    static const CHARFORMAT none{};
    RichState* s = Rs(m_hWnd);
    return s ? s->cf : none;
}
