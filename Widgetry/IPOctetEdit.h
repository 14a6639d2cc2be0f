// CIPOctetEdit: one of the four edit boxes of a CIPEditControl (child ids 254 to 257). It moves the
// caret between the octets with its own keys, tells its field what is typed or pasted before taking
// it (the field judges it), every click or key that puts the caret somewhere, and when the focus
// leaves it.
#pragma once

#include "Window/Controls.h"

// Octet to its field; wParam = the octet's child id.
inline constexpr UINT WM_IPEDIT_TAB = WM_USER + 1;       // lParam 1: a Tab character caused it,
                                                         // kCaretKey: the Right arrow key
inline constexpr UINT WM_IPEDIT_SHIFTTAB = WM_USER + 2;
inline constexpr UINT WM_IPEDIT_HOME = WM_USER + 3;      // answer 0: the field moved the caret
inline constexpr UINT WM_IPEDIT_END = WM_USER + 4;       // answer 0: the field moved the caret
inline constexpr UINT WM_IPEDIT_OCTET_KILLFOCUS = WM_USER + 5;  // lParam = the window taking the focus
inline constexpr UINT WM_IPEDIT_OCTET_RANGE = WM_USER + 6;      // lParam = the refused value (above 255)
// Before the octet takes a printable character, lParam the character ('.' for either separator);
// lParam 0: a key or click that puts the caret somewhere. Answer non-zero: the field laid it or
// refused it; the octet takes only digits and separators the field leaves to it.
inline constexpr UINT WM_IPEDIT_TYPED = WM_USER + 7;
// A paste, lParam the text. Answer non-zero: the field took it (or refused it) whole.
inline constexpr UINT WM_IPEDIT_PASTE = WM_USER + 8;
// After the octet took a character the field left to it (and moved on when its rules say so).
inline constexpr UINT WM_IPEDIT_SETTLED = WM_USER + 9;

inline constexpr LPARAM kCaretKey = 2;

class CIPOctetEdit : public CEdit {
public:
    CIPOctetEdit() = default;
    ~CIPOctetEdit() override;

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    LRESULT ToField(UINT message, LPARAM lParam = 0);
    // The caret in client coordinates, and the character position there.
    CPoint CaretPoint() const;
    int CaretIndex() const;
};
