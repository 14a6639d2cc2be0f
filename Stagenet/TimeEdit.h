// CTimeEdit: a time-of-day field: hours, minutes and, in 12-hour form, AM/PM, separated by colons
// in one sunken frame, with an up-down control that steps the field that has the focus. It replaces
// a placeholder control of a dialog (its id, left and top and its place in the tab order) and tells
// the dialog EN_SETFOCUS and EN_KILLFOCUS like an edit. Callers set and read 24-hour "HH:MM"
// whatever the form shown. User-interface thread only.
//
// Typing over it replaces what was there: a field entered going forward (the control entered from
// another control of its window, Tab, a separator, a second digit) has its whole text selected.
// However the caret got where it is (the control entered, a click or double click on a part, a key,
// a selection), what is typed from there that has nowhere to go (past the minutes, no room left in
// a part, a value out of the part's range; in 12-hour form a digit reaching AM/PM) is a time typed
// from the hours and is laid there again when it fits (widgetry::TypingRun). In AM/PM, A or P
// chooses the half of the day (an M after it changes nothing). What does not fit even from the
// hours, a letter anywhere else and a paste that is no time are refused: the field goes back to
// what it was before the typing, and the rest of what is typed is refused too until the caret is
// put somewhere. The dialog hears WM_FIELD_REFUSED; for a dialog that does not answer (one without
// a help pane) the control shows the words at the dialog's foot itself and beeps
// (widgetry::RefusalNote). A part left with a value out of its range (or AM/PM with another text)
// goes back to what it held when the user came into it, told the same way. A paste of a whole time
// ("H:MM" or "HH:MM", with or without AM or PM) sets the control; a paste of a number or of AM or
// PM goes into its field when it fits. The dialog hears EN_CHANGE, with the control's id, when a
// part's text changes.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/PartTyping.h"
#include "Widgetry/RefusalNote.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/Wnd.h"

// Field to its control; wParam = the field's id.
inline constexpr UINT WM_TIMEEDIT_NEXT_FIELD = WM_USER + 1;         // lParam: how it was left (below)
inline constexpr UINT WM_TIMEEDIT_PREV_FIELD = WM_USER + 2;
inline constexpr UINT WM_TIMEEDIT_HOME = WM_USER + 3;               // answer non-zero: the field handles Home
inline constexpr UINT WM_TIMEEDIT_END = WM_USER + 4;                // answer non-zero: the field handles End
inline constexpr UINT WM_TIMEEDIT_FIELD_LOST_FOCUS = WM_USER + 5;   // lParam: id of the new focus, or 0
// Before the field takes a printable character, lParam the character (':' for any separator);
// lParam 0: a key or click that puts the caret somewhere. Answer non-zero: the control laid it or
// refused it.
inline constexpr UINT WM_TIMEEDIT_TYPED = WM_USER + 6;
// A paste, lParam the text. Answer non-zero: the control took it (or refused it) whole.
inline constexpr UINT WM_TIMEEDIT_PASTE = WM_USER + 7;
// After the field took a character the control left to it (and moved on when its rules say so).
inline constexpr UINT WM_TIMEEDIT_SETTLED = WM_USER + 8;
// A value refused on leaving the field, which went back to what it held; lParam the help section
// that says why.
inline constexpr UINT WM_TIMEEDIT_REPLACED = WM_USER + 9;
// How a field was left forward: typing (a separator, a second digit), Tab, the Right arrow.
inline constexpr LPARAM kTimeLeftByTyping = 0, kTimeLeftByTab = 1, kTimeLeftByArrow = 2;

class CTimeFieldEdit : public CEdit {
public:
    enum Kind { kHours = 1, kMinutes = 2, kAmPm = 3 };
    void Setup(Kind kind, BOOL twentyFourHour, CSpinButtonCtrl* spin)
    {
        m_kind = kind;
        m_b24 = twentyFourHour;
        m_pSpin = spin;
    }
    Kind GetKind() const { return m_kind; }
    // The up-down range of the field's kind.
    void Range(int& low, int& high) const;
    // Whether the field may be left with text: empty, a number of its range, AM or PM (any case).
    bool Holds(const CString& text) const;
    // What the field holds now is what it goes back to when it is left with a value it cannot hold.
    void Entered();

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTypedByCommand(WPARAM wParam, LPARAM lParam);
    // The field takes Tab (not Shift+Tab) itself: Tab moves between the parts.
    afx_msg UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

private:
    LRESULT ToControl(UINT message, LPARAM lParam = 0);
    int CaretIndex() const;
    // Checks a non-empty text; a value out of range goes back to what the field held when the user
    // came into it (told to the control, the text selected, the focus kept) and answers false; else
    // tells the control the field was left (forward: how, one of kTimeLeftBy...).
    bool Leave(bool forward, LPARAM how = kTimeLeftByTyping);

    CSpinButtonCtrl* m_pSpin = nullptr;
    int m_nMin = 0;
    int m_nMax = 0;
    Kind m_kind = kHours;
    BOOL m_b24 = TRUE;
    CString m_entered;
};

class CTimeEdit : public CWnd, private widgetry::TypedParts {
public:
    // The parts' ids: hours, minutes, AM/PM and the up-down control take a block of four. The
    // first control of a dialog takes 1100-1103; another one takes the next block that no window
    // of the dialog uses, so that every part of the dialog has an id of its own.
    static constexpr int kFirstId = 1100, kIdsPerControl = 4;

    CTimeEdit() = default;
    ~CTimeEdit() override;

    // Builds the control in the place of the dialog's placeholder. FALSE when the placeholder is
    // missing or cannot be destroyed, or a part cannot be made.
    BOOL Create(CWnd* dialog, UINT placeholderId, BOOL twentyFourHour, BOOL readOnly);
    // Shows a 24-hour "HH:MM" time (in 12-hour form as hours, minutes and AM/PM).
    void SetTime(const char* time);
    void SetTime(const CString& time);
    // The time shown as 24-hour "HH:MM"; meaningful while IsValid.
    CString GetTime();
    // TRUE when the fields hold a complete time.
    BOOL IsValid();
    BOOL SetReadOnly(BOOL readOnly);
    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL Is24Hour() const { return m_b24; }
    CTimeFieldEdit& Field(int index) { return m_fields[index]; }
    // The id of part index (0 hours, 1 minutes, 2 AM/PM) and of the up-down control.
    int FieldId(int index) const { return m_nFirstId + index; }
    int SpinId() const { return m_nFirstId + 3; }

protected:
    afx_msg void OnPaint();
    afx_msg LRESULT OnNextField(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPrevField(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHome(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEnd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFieldLostFocus(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnTyped(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSettled(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnReplaced(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    enum Place { kAtStart, kAtEnd, kWhole };
    int FieldCount() const { return m_b24 ? 2 : 3; }
    // The part of an id of this control: 0 hours, 1 minutes, 2 AM/PM; -1 for another id.
    int PartOf(int id) const { return id >= m_nFirstId && id < m_nFirstId + FieldCount() ? id - m_nFirstId : -1; }
    // The field that has the focus, or null.
    CTimeFieldEdit* FocusedField();
    void FocusField(int index, Place place);
    // Tells the dialog the refusal (help section helpId), or shows it in a note when it does not
    // answer.
    void Refuse(UINT helpId);

    // The fields as the typing run sees them (parts 0 to FieldCount() - 1).
    int PartCount() override { return FieldCount(); }
    int FocusedPart() override;
    std::string PartText(int part) override;
    void PartSelection(int part, int& start, int& end) override;
    widgetry::PartFit Take(int part, char ch, std::string& value) override;
    bool Holds(int part, const std::string& text, bool complete) override;
    // The hours and minutes from the first get the laid texts (a part passed with one digit gets
    // its "0"), the later ones are emptied; the field reached takes the focus with the caret at its
    // end (the AM/PM field keeps its text, selected).
    void Lay(const widgetry::PartLayout& layout) override;
    void Put(int focused, const std::vector<std::string>& texts, int start, int end) override;
    void Notify(UINT code);
    void NextTabItem();

    BOOL m_b24 = TRUE;
    COLORREF m_crWindow = 0, m_crFace = 0, m_crShadow = 0, m_crDarkShadow = 0;
    CFont* m_pFont = nullptr;
    int m_separators[2] = {0, 0};
    BOOL m_bReadOnly = FALSE;
    UINT m_nID = 0;
    int m_nFirstId = kFirstId;
    CTimeFieldEdit m_fields[3];
    CSpinButtonCtrl m_spin;
    CTimeFieldEdit* m_pReturnField = nullptr;
    int m_nReturnStart = 0;
    int m_nReturnEnd = 0;
    widgetry::TypingRun m_run{2, true};
    widgetry::RefusalNote m_note;
};
