// CRichEditCtrl: formatted text, streamed in as RTF (Window/RichText.h) or plain text.
//
// EM_STREAMIN reads through the caller's callback in chunks of kRichStreamChunk bytes until the
// callback delivers 0 bytes or, for RTF, the document's outer group has closed; a callback answer
// other than 0 ends the reading with that error in EDITSTREAM::dwError and the control keeps its
// text. RTF that does not parse leaves the text too (dwError = 1, the reason in LastStreamError).
// The answer is the number of characters taken in.
#pragma once

#include "Window/RichText.h"
#include "Window/Wnd.h"

using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb);
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};
struct CHARFORMAT {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
};
struct PARAFORMAT {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[32];
};

inline constexpr UINT EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3, EM_EXLIMITTEXT = WM_USER + 53,
                      EM_SETBKGNDCOLOR = WM_USER + 67, EM_SETCHARFORMAT = WM_USER + 68,
                      EM_SETEVENTMASK = WM_USER + 69, EM_SETPARAFORMAT = WM_USER + 71,
                      EM_STREAMIN = WM_USER + 73, EM_STREAMOUT = WM_USER + 74, EM_GETCHARFORMAT = WM_USER + 58;
inline constexpr UINT SF_TEXT = 0x1, SF_RTF = 0x2, SFF_SELECTION = 0x8000;
inline constexpr UINT SCF_DEFAULT = 0x0, SCF_SELECTION = 0x1, SCF_ALL = 0x4;
inline constexpr DWORD CFM_BOLD = 0x1, CFM_ITALIC = 0x2, CFM_UNDERLINE = 0x4, CFM_FACE = 0x20000000,
                       CFM_COLOR = 0x40000000, CFM_SIZE = 0x80000000;
inline constexpr DWORD CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4, CFE_AUTOCOLOR = 0x40000000;
inline constexpr DWORD PFM_STARTINDENT = 0x1, PFM_RIGHTINDENT = 0x2, PFM_OFFSET = 0x4, PFM_ALIGNMENT = 0x8;
inline constexpr WORD PFA_LEFT = 1, PFA_RIGHT = 2, PFA_CENTER = 3;
inline constexpr LONG kRichStreamChunk = 4096;

class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    long StreamIn(int format, EDITSTREAM& es);
    COLORREF SetBackgroundColor(BOOL useSysColor, COLORREF c);
    BOOL SetDefaultCharFormat(CHARFORMAT& cf);
    BOOL SetParaFormat(PARAFORMAT& pf);
    void SetRect(LPCRECT rect);
    void GetRect(LPRECT rect) const;
    void SetSel(long start, long end);
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    DWORD SetEventMask(DWORD mask);
    void LimitText(long max = 0);
    long GetTextLength() const;
    // The formatted text shown now.
    const window::RichText& Document() const;
    COLORREF GetBackgroundColor() const;
    const CHARFORMAT& GetDefaultCharFormat() const;
};

namespace window {
// The reason the last EM_STREAMIN of this thread refused its RTF ("" when it did not).
std::string LastStreamError();
}  // namespace window
