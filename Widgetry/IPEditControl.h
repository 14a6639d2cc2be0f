// CIPEditControl: a dotted-quad IP address field of four edit boxes (octets, child ids 254 to 257)
// with painted dots, its own caret movement between the octets ("." or a third digit moves on,
// Backspace or Left at an octet's start moves back, Home and End jump to the first and the last
// octet), and WM_IPEDIT_FOCUS_LEFT to its parent when the focus leaves all four octets. Its
// parent sees the notifications of one edit control with the field's id: EN_CHANGE when an
// octet's text changes, EN_SETFOCUS when an octet takes the focus, WM_IPEDIT_FOCUS_LEFT and then
// EN_KILLFOCUS when the focus goes elsewhere.
//
// Typing over a field replaces what was there: an octet entered going forward (the field entered,
// Tab, ".", a third digit) has its whole text selected. However the caret got where it is (the field
// entered, a click or double click, a key, a selection), what is typed from there that has nowhere
// to go (past the fourth octet, no room left in an octet, a number above 255) is an address typed
// from the first octet and is laid there again when it fits (widgetry::TypingRun). What does not fit
// even from the first octet (a number above 255 there too) and any character other than a digit,
// "." and a blank are refused: the field goes back to what it was before the typing, and the rest of
// what is typed is refused too until the caret is put somewhere. The parent hears
// WM_IPEDIT_OUT_OF_RANGE (a number above 255) or WM_FIELD_REFUSED; for a parent that does not
// answer (a dialog without a help pane) the field shows the words at the dialog's foot itself and
// beeps (widgetry::RefusalNote). A paste of a whole address sets the field; a paste of a
// number goes into the octet when it fits; any other paste is refused in the same way. Otherwise
// values are not checked: GetIP answers what was typed. User-interface thread only.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/IPOctetEdit.h"
#include "Widgetry/PartTyping.h"
#include "Widgetry/RefusalNote.h"
#include "Window/Gdi.h"
#include "Window/Wnd.h"

class CIPEditControl : public CWnd, private widgetry::TypedParts {
public:
    static constexpr int kFirstOctetId = 254;

    CIPEditControl() = default;
    ~CIPEditControl() override;

    // Replaces the parent's child id (a placeholder of the dialog template) by the field, in the
    // placeholder's place and tab order; rect is not used. Width: 15 average characters of the
    // parent's display context and 8 pixels. mask: the field holds a subnet mask. FALSE when the
    // placeholder is missing or cannot be destroyed, or a window cannot be made.
    BOOL Create(CRect rect, CWnd* parent, UINT id, BOOL readOnly, BOOL mask);
    // The octets' texts, trimmed, joined with "."; "" when all four are empty.
    CString GetIP();
    // Parts between dots (empty parts skipped, at most four, upper-cased) go to the octets, the
    // rest are emptied. When the focus is inside the field, it ends on the last empty octet.
    void SetIP(const char* address);
    void SetIP(const CString& address);
    // Makes the octets read-only (or writable) and repaints greyed (or not). Answers readOnly.
    BOOL SetReadOnly(BOOL readOnly);
    // A mask field takes the focus on the first octet that reads as 0.
    void SetAsMask(BOOL mask) { m_bMask = mask; }
    void SetFont(CFont* font, BOOL redraw = TRUE);

    CIPOctetEdit& Octet(int index) { return m_octets[index]; }
    BOOL IsGreyed() const { return m_bGreyed; }
    const CPoint& DotPosition(int index) const { return m_dots[index]; }

protected:
    // 1 to 3 characters, all digits, at most 255.
    BOOL CheckOct(CString text);

    afx_msg void OnPaint();
    afx_msg LRESULT OnTab(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShiftTab(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHome(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEnd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLooseFocus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOctetRange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTyped(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSettled(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTypedByCommand(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnEditChange(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // Octet n (1 to 4) takes the focus with the caret at character at; at -1 selects its text.
    void FocusOctet(int n, int at);
    // The octet number (1 to 4) of a child id; 0 for another id.
    static int OctetOf(WPARAM id);
    void Notify(UINT code);
    // Tells the parent what was refused (or shows it in a note when it does not answer).
    void Refuse(const widgetry::TypingRun::Answer& answer);

    // The octets as the typing run sees them (parts 0 to 3).
    int PartCount() override { return 4; }
    int FocusedPart() override;
    std::string PartText(int part) override;
    void PartSelection(int part, int& start, int& end) override;
    widgetry::PartFit Take(int part, char ch, std::string& value) override;
    bool Holds(int part, const std::string& text, bool complete) override;
    void Lay(const widgetry::PartLayout& layout) override;
    void Put(int focused, const std::vector<std::string>& texts, int start, int end) override;

    COLORREF m_crWindow = 0;
    COLORREF m_crFace = 0;
    COLORREF m_crShadow = 0;
    COLORREF m_crDarkShadow = 0;
    CFont* m_pFont = nullptr;
    CPoint m_dots[3];
    BOOL m_bGreyed = FALSE;
    BOOL m_bMask = FALSE;
    CIPOctetEdit m_octets[4];
    CIPOctetEdit* m_pLastOctet = nullptr;
    int m_nLastStart = 0;
    int m_nLastEnd = 0;
    widgetry::TypingRun m_run{3, true};
    widgetry::RefusalNote m_note;
};
