/*
 * Runs a time entry built from two or three small edits and an up-down, all children of one
 * control window. Printable characters, caret keys, clicks and pastes in an edit are reported to
 * the control by synchronous messages; an answer of zero lets the edit go on, non-zero means the
 * control has dealt with it. The control turns the sender's id into a part number, puts characters
 * to the typing run and moves the focus between the edits. Create has to succeed before the entry
 * is usable, because it picks the id block that the part numbers are counted from and makes the
 * edits.
 */
#include "Stagenet/TimeEdit.h"

#include "Widgetry/FrameMessages.h"
#include "Window/App.h"
#include "Window/DC.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A text of digits only (1 or 2 of them) read as a number; -1 otherwise.
int Number(const CString& text)
{
    // Nothing is trimmed here, so " 7" gives -1 while "7" gives 7 and "07" gives 7. The limit of
    // two characters keeps atoi far from overflow, and -1 lies below the start of each range the
    // callers compare with.
    const std::string& s = text.Str();
    if (s.empty() || s.size() > 2)
        return -1;
    // Checked by hand because atoi would accept a sign: "-5" and "+5" are turned away.
    for (char c : s)
        if (c < '0' || c > '9')
            return -1;
    return std::atoi(s.c_str());
}

// 7 becomes "07"; a value of three digits is written whole, not cut.
CString TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return CString(text);
}

std::string Upper(std::string s)
{
    // The cast matters for characters above 0x7F: where char is signed they are negative, and
    // toupper is undefined for such values.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether a window under root, at any depth, has the id.
bool IdInUse(CWnd* root, int id, int depth = 0)
{
    // The depth count bounds the recursion: children of root are depth 0 and the last level looked
    // at is depth 8.
    for (CWnd* child = root->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (child->GetDlgCtrlID() == id || (depth < 8 && IdInUse(child, id, depth + 1)))
            return true;
    }
    return false;
}

// The first block of ids from first on that no window of the dialog uses; -1 when none is left.
int FreeIdBlock(CWnd* dialog, int first, int size)
{
    // Blocks are tried in steps of size, so from 1100 with size 4 the next one is 1104. One used
    // id rules out its whole block. The upper limit is there because WM_COMMAND carries a control
    // id in 16 bits.
    for (int base = first; base + size - 1 <= 0xFFFF; base += size) {
        bool used = false;
        for (int k = 0; k < size && !used; ++k)
            used = IdInUse(dialog, base + k);
        if (!used)
            return base;
    }
    return -1;
}

}  // namespace

// ---- one field ----

BEGIN_MESSAGE_MAP(CTimeFieldEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_LAYER_PASTE, OnPaste)
    ON_MESSAGE(WM_FIELD_TYPED_BY_COMMAND, OnTypedByCommand)
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

UINT CTimeFieldEdit::OnGetDlgCode()
{
    // DLGC_WANTTAB makes the dialog code hand Tab to the field as a key. With Shift down (the high
    // bit of GetKeyState) it is not asked for, so Shift+Tab stays with the dialog and goes back
    // out of the control.
    UINT code = static_cast<UINT>(Default());
    if (!(::GetKeyState(VK_SHIFT) & 0x8000))
        code |= DLGC_WANTTAB;
    return code;
}

LRESULT CTimeFieldEdit::ToControl(UINT message, LPARAM lParam)
{
    // SendMessage returns after the control has acted, so the focus or the texts may have changed
    // when this comes back. Without a parent the answer is 0, which callers read as leave to go
    // on.
    CWnd* control = GetParent();
    return control ? control->SendMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), lParam) : 0;
}

int CTimeFieldEdit::CaretIndex() const
{
    // The end of the selection stands for the caret, so 0 also means that nothing is selected.
    int start = 0, end = 0;
    GetSel(start, end);
    return end;
}

void CTimeFieldEdit::Range(int& low, int& high) const
{
    // AM/PM is numbered so that it can serve as an up-down position: 0 is AM and 1 is PM. In
    // 12-hour form the hours start at 1, so 0 is no value there.
    switch (m_kind) {
    case kHours:
        low = m_b24 ? 0 : 1;
        high = m_b24 ? 23 : 12;
        break;
    case kMinutes:
        low = 0;
        high = 59;
        break;
    case kAmPm:
        low = 0;
        high = 1;
        break;
    }
}

bool CTimeFieldEdit::Holds(const CString& text) const
{
    // An empty text passes so that a user can move through unfilled parts; IsValid is the test
    // that asks for a complete time. Number's -1 for a text that is no number fails the range
    // test, as low is never below 0.
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return true;
    if (m_kind == kAmPm) {
        const std::string upper = Upper(trimmed.Str());
        return upper == "AM" || upper == "PM";
    }
    int low = 0, high = 0;
    Range(low, high);
    const int value = Number(trimmed);
    return value >= low && value <= high;
}

void CTimeFieldEdit::Entered()
{
    // Taken when the field gets the focus and again after SetTime has filled it, so that Leave
    // goes back to the newer of the two.
    GetWindowText(m_entered);
}

bool CTimeFieldEdit::Leave(bool forward, LPARAM how)
{
    CString text;
    GetWindowText(text);
    text.Trim();
    // With "09" in m_entered and "13" in a 12-hour hours field, "09" comes back selected and the
    // focus stays. The remembered text is tested too, as it may itself be unfit; the field is then
    // emptied.
    if (!Holds(text)) {
        // Never a value the user did not type: what the field held when the user came into it.
        SetWindowText(Holds(m_entered) ? m_entered : CString());
        SetSel(0, -1);
        SetFocus();
        ToControl(WM_TIMEEDIT_REPLACED, m_kind == kAmPm ? kNotATimeHelpId : kTimeRangeHelpId);
        return false;
    }
    // SetWindowText resets the caret, so the selection is read before the rewrite and put back
    // after it.
    if (m_kind == kAmPm && !text.IsEmpty()) {
        const std::string upper = Upper(text.Str());
        if (upper != text.Str()) {
            int start = 0, end = 0;
            GetSel(start, end);
            SetWindowText(CString(upper.c_str()));  // "am" is AM
            SetSel(start, end);
        }
    }
    // Sent last, since the control moves the focus while handling it. Going back carries no manner
    // of leaving, because the caret then lands at the end of the previous part in all cases.
    ToControl(forward ? WM_TIMEEDIT_NEXT_FIELD : WM_TIMEEDIT_PREV_FIELD, forward ? how : 0);
    return true;
}

void CTimeFieldEdit::OnChar(UINT ch, UINT, UINT)
{
    if (ch == '\t')
        return;  // taken on its key (OnKeyDown)
    // Control characters (Backspace's among them), and anything typed into a read-only field, are
    // the edit's.
    if (ch < 0x20 || ch == 0x7F || (GetStyle() & ES_READONLY)) {
        Default();
        return;
    }
    const bool separator = ch == ' ' || ch == '.' || ch == ':';
    // Asked before the edit changes anything, so the typing run judges the character against the
    // text as it stood. On a non-zero answer the character has been laid or refused, and entering
    // it here would use it twice.
    if (ToControl(WM_TIMEEDIT_TYPED, separator ? ':' : static_cast<LPARAM>(ch)) != 0)
        return;
    if (separator) {
        // A field just entered (its whole text selected) takes the separator typed after the
        // previous field moved on: the separator moves no further.
        int start = 0, end = 0;
        // Example: "12" fills the hours and the focus moves to minutes holding "30", all selected.
        // A ":" typed now finds start 0 and end 2 and is swallowed. With empty minutes the caret
        // index is 0, which keeps the focus there as well.
        GetSel(start, end);
        const int length = GetWindowTextLength();
        const bool entered = length > 0 && start == 0 && end >= length;
        if (!entered && CaretIndex() > 0)
            Leave(true);
    } else if (ch >= '0' && ch <= '9') {
        // The edit inserts the digit first, then the result is measured. Both the length and the
        // caret must be 2: a digit put in front of another one leaves the caret at 1, and the user
        // stays in the part. The window is tested because Default can run the dialog's EN_CHANGE
        // handler, which may destroy it.
        Default();
        if (::IsWindow(m_hWnd) && GetWindowTextLength() == 2 && CaretIndex() == 2)
            Leave(true);
    } else if (m_kind == kAmPm) {
        // A or P chooses the half of the day; the M after it changes nothing.
        const int letter = std::toupper(static_cast<int>(ch));
        if (letter == 'A' || letter == 'P') {
            SetWindowText(letter == 'A' ? "AM" : "PM");
            SetSel(2, 2);
        }
    } else {
        return;  // the control takes no other character
    }
    // Comes after any move to the next part, so the run meets the fields in the state this
    // character left them in.
    if (::IsWindow(m_hWnd))
        ToControl(WM_TIMEEDIT_SETTLED);
}

void CTimeFieldEdit::OnKeyDown(UINT key, UINT, UINT)
{
    // These keys place the caret or edit outside the typing, so the run is restarted before they
    // act. Tab is not among them.
    switch (key) {
    case VK_BACK:
    case VK_DELETE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
        ToControl(WM_TIMEEDIT_TYPED, 0);
        break;
    default:
        break;
    }
    switch (key) {
    case VK_TAB:
        Leave(true, kTimeLeftByTab);
        break;
    case VK_BACK:
    case VK_LEFT:
        // At the left edge the control puts the caret at the end of the previous part. From the
        // hours there is no previous part and the focus stays.
        if (CaretIndex() == 0)
            Leave(false);
        Default();
        break;
    case VK_RIGHT:
        // An empty part has caret 0 and length 0, so Right crosses it at once. The arrow is passed
        // on so that the next part gets a caret at its start instead of a full selection.
        if (CaretIndex() == GetWindowTextLength())
            Leave(true, kTimeLeftByArrow);
        Default();
        break;
    case VK_HOME:
        // Non-zero means this is already the first part and the edit moves its own caret;
        // otherwise the control has moved the focus to the hours. End works the same way towards
        // the last part.
        if (ToControl(WM_TIMEEDIT_HOME) != 0)
            Default();
        break;
    case VK_END:
        if (ToControl(WM_TIMEEDIT_END) != 0)
            Default();
        break;
    default:
        Default();
        break;
    }
}

void CTimeFieldEdit::OnSetFocus(CWnd*)
{
    Default();
    Entered();
    // The dialog is told under the control's id, not the part's. This goes out on a move between
    // parts too, whereas EN_KILLFOCUS waits until the focus leaves the control.
    CWnd* control = GetParent();
    CWnd* dialog = control ? control->GetParent() : nullptr;
    if (control && dialog)
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->GetDlgCtrlID()), EN_SETFOCUS),
                            reinterpret_cast<LPARAM>(control->m_hWnd));
    // The up-down is created after the fields, so a field can exist before it does.
    if (!m_pSpin || !::IsWindow(m_pSpin->m_hWnd))
        return;
    Range(m_nMin, m_nMax);
    CString text;
    GetWindowText(text);
    // The up-down starts from the part's value; the text stays as the user left it (an empty part
    // stays empty) until they type or step.
    int position = m_nMin;
    if (m_kind == kAmPm) {
        const std::string upper = Upper(text.Str());
        position = upper == "PM" ? 1 : 0;
    } else if (const int value = Number(text); value >= m_nMin && value <= m_nMax) {
        position = value;
    }
    // The range must come before the position, because the up-down cuts a position to its current
    // range. Coming from AM/PM (0 to 1), a position of 45 for the minutes would otherwise end as
    // 1.
    m_pSpin->SetRange32(m_nMin, m_nMax);
    m_pSpin->SetBuddy(nullptr);  // no buddy to write the position into
    m_pSpin->SetPos(position);
    // The up-down serves all parts in turn, so it is tied to the field that has just taken the
    // focus; its arrow keys then work on this one.
    m_pSpin->SetBuddy(this);
}

void CTimeFieldEdit::OnKillFocus(CWnd* next)
{
    // Told before the padding below, because the control saves this field's selection when the
    // focus leaves it, and rewriting the text would reset that selection.
    ToControl(WM_TIMEEDIT_FIELD_LOST_FOCUS, next ? next->GetDlgCtrlID() : 0);
    if (m_kind != kAmPm && ::IsWindow(m_hWnd)) {
        CString text;
        GetWindowText(text);
        // "7" becomes "07". The write raises EN_CHANGE like any other, so the dialog may hear of a
        // change while the focus is leaving.
        if (text.GetLength() == 1)
            SetWindowText("0" + text);
    }
    Default();
}

void CTimeFieldEdit::OnMouseMove(UINT flags, CPoint point)
{
    // The point is passed on unconverted, so it is still in the field's client coordinates. The
    // WORD casts keep the low 16 bits, which preserves small negative values.
    if (CWnd* control = GetParent())
        control->SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

void CTimeFieldEdit::OnLButtonDown(UINT, CPoint)
{
    // The run is restarted before the edit moves the caret. A second quick press arrives as a
    // double click, not as another button-down, so that handler does the same.
    ToControl(WM_TIMEEDIT_TYPED, 0);
    Default();
}

void CTimeFieldEdit::OnLButtonDblClk(UINT, CPoint)
{
    ToControl(WM_TIMEEDIT_TYPED, 0);
    Default();
}

LRESULT CTimeFieldEdit::OnTypedByCommand(WPARAM, LPARAM)
{
    ToControl(WM_TIMEEDIT_TYPED, 0);
    return 0;
}

LRESULT CTimeFieldEdit::OnPaste(WPARAM, LPARAM lParam)
{
    // A zero answer means the text may go in at the selection, and the edit's own paste does that.
    if (ToControl(WM_TIMEEDIT_PASTE, lParam) != 0)
        return 0;
    return Default();
}

// ---- the control ----

BEGIN_MESSAGE_MAP(CTimeEdit, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_TIMEEDIT_NEXT_FIELD, OnNextField)
    ON_MESSAGE(WM_TIMEEDIT_PREV_FIELD, OnPrevField)
    ON_MESSAGE(WM_TIMEEDIT_HOME, OnHome)
    ON_MESSAGE(WM_TIMEEDIT_END, OnEnd)
    ON_MESSAGE(WM_TIMEEDIT_FIELD_LOST_FOCUS, OnFieldLostFocus)
    ON_WM_SETFOCUS()
    ON_WM_ENABLE()
    ON_WM_VSCROLL()
    ON_MESSAGE(WM_TIMEEDIT_TYPED, OnTyped)
    ON_MESSAGE(WM_TIMEEDIT_SETTLED, OnSettled)
    ON_MESSAGE(WM_TIMEEDIT_REPLACED, OnReplaced)
    ON_MESSAGE(WM_TIMEEDIT_PASTE, OnPaste)
END_MESSAGE_MAP()

CTimeEdit::~CTimeEdit() = default;

// The placeholder's rectangle and its neighbour in the window order are read before it is
// destroyed, as the new control takes over both. Any FALSE after that point leaves the dialog
// without the placeholder.
BOOL CTimeEdit::Create(CWnd* dialog, UINT placeholderId, BOOL twentyFourHour, BOOL readOnly)
{
    m_b24 = twentyFourHour;
    // In 12-hour form the typing may reach AM/PM but types no digits there.
    m_run = widgetry::TypingRun(2, m_b24 != FALSE);
    CWnd* placeholder = dialog ? dialog->GetDlgItem(static_cast<int>(placeholderId)) : nullptr;
    if (!placeholder)
        return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    // The preceding sibling fixes the place in the tab order; it is null when the placeholder was
    // the first child.
    CWnd* before = placeholder->GetWindow(GW_HWNDPREV);
    const HWND beforeHwnd = before ? before->m_hWnd : nullptr;
    if (!placeholder->DestroyWindow())
        return FALSE;

    m_crWindow = ::GetSysColor(COLOR_WINDOW);
    m_crFace = ::GetSysColor(COLOR_BTNFACE);
    m_crShadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_crDarkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    m_pFont = dialog->GetFont();
    m_nID = placeholderId;
    // Chosen before the parts are made, since FieldId, SpinId and PartOf count from it. Four ids
    // are reserved in 24-hour form as well, where the third is left unused.
    m_nFirstId = FreeIdBlock(dialog, kFirstId, kIdsPerControl);
    if (m_nFirstId < 0)
        return FALSE;

    int average = 0, height = 0, widest = 0;
    {
        // The inner block releases the DC before any window is made, and the old font is selected
        // back before that. If the metrics cannot be read, the fallbacks below keep the sizes
        // above zero.
        CClientDC dc(dialog);
        CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
        TEXTMETRIC tm{};
        if (dc.GetTextMetrics(&tm)) {
            average = tm.tmAveCharWidth;
            height = tm.tmHeight;
        }
        widest = dc.GetTextExtent("PM", 2).cx;
        if (old)
            dc.SelectObject(old);
    }
    if (average <= 0)
        average = 7;
    if (height <= 0)
        height = 14;
    // Two and a half average characters, or more where "PM" is wider in the font.
    const int fieldWidth = std::max(average * 5 / 2, widest + 4);
    const int spinWidth = 12;
    const int fields = FieldCount();
    const int controlHeight = height + 6;

    // This width is provisional. The real one depends on where the up-down ends and is set by
    // SetWindowPos further down.
    CRect frame(rect.left, rect.top, rect.left + (fields + 1) * fieldWidth + height, rect.top + controlHeight);
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, frame, dialog, placeholderId))
        return FALSE;
    const WPARAM font = reinterpret_cast<WPARAM>(m_pFont ? m_pFont->m_hObject : nullptr);
    SendMessage(WM_SETFONT, font, FALSE);

    // The order matches the part numbers 0, 1 and 2; in 24-hour form the loop stops before AM/PM.
    const CTimeFieldEdit::Kind kinds[3] = {CTimeFieldEdit::kHours, CTimeFieldEdit::kMinutes, CTimeFieldEdit::kAmPm};
    // Worked example with average 7 and fieldWidth 22 in 12-hour form: fields start at 4, 33 and
    // 62, the colons at 26 and 55, and x ends at 91. The up-down then starts at 91 - 7 + 4 = 88
    // and the control is 88 + 12 - 4 + 5 = 101 wide.
    int x = 4;
    for (int n = 0; n < fields; ++n) {
        const CRect place(x, 3, x + fieldWidth, 3 + height);
        if (!m_fields[n].Create(WS_CHILD | WS_VISIBLE | ES_CENTER, place, this, static_cast<UINT>(FieldId(n))))
            return FALSE;
        m_fields[n].Setup(kinds[n], m_b24, &m_spin);
        m_fields[n].SendMessage(WM_SETFONT, font, FALSE);
        m_fields[n].SetLimitText(2);
        if (n < 2)
            m_separators[n] = x + fieldWidth;
        x += fieldWidth + average;
    }
    const int spinLeft = x - average + 4;
    // Being a child of this window, the up-down sends its WM_VSCROLL here, to OnVScroll. UDS_WRAP
    // carries the minutes from 59 round to 0.
    if (!m_spin.Create(WS_CHILD | WS_VISIBLE | UDS_WRAP | UDS_SETBUDDYINT | UDS_ARROWKEYS,
                       CRect(spinLeft, 2, spinLeft + spinWidth, height + 4), this, static_cast<UINT>(SpinId())))
        return FALSE;
    m_spin.ShowWindow(SW_SHOW);
    const int width = spinLeft + spinWidth - 4 + 5;
    // Placing the control after the saved neighbour keeps the placeholder's turn in the tab order;
    // with no neighbour it goes to the top, which is first.
    SetWindowPos(beforeHwnd ? CWnd::FromHandle(beforeHwnd) : &wndTop, rect.left, rect.top, width, controlHeight,
                 SWP_SHOWWINDOW);
    SetReadOnly(readOnly);
    return TRUE;
}

BOOL CTimeEdit::SetReadOnly(BOOL readOnly)
{
    // OnPaint takes the background from this flag. Parts without a window are skipped, so an early
    // call does no harm, but Create later sets the state from its own argument.
    m_bReadOnly = readOnly;
    for (int n = 0; n < FieldCount(); ++n) {
        if (!::IsWindow(m_fields[n].m_hWnd))
            continue;
        m_fields[n].SendMessage(EM_SETREADONLY, readOnly);
        m_fields[n].Invalidate(TRUE);
    }
    // The up-down has to be disabled as well: OnVScroll writes with SetWindowText, which the
    // read-only style of an edit does not stop.
    if (::IsWindow(m_spin.m_hWnd))
        m_spin.EnableWindow(!readOnly);
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
    return readOnly;
}

// A null pointer counts as an empty text and clears the fields.
void CTimeEdit::SetTime(const char* time) { SetTime(CString(time ? time : "")); }

void CTimeEdit::SetTime(const CString& time)
{
    // Splits at the colons into at most three parts: "14:30" gives "14", "30" and "". Text after a
    // third colon is dropped.
    std::vector<std::string> parts;
    const std::string& text = time.Str();
    size_t start = 0;
    while (parts.size() < 3) {
        const size_t colon = text.find(':', start);
        parts.push_back(Upper(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    parts.resize(3);
    // A text of eight characters, such as "02:30:PM", is already in 12-hour form and is shown as
    // it stands. Shorter ones are converted: "00:15" gives 12, 15, AM; "12:05" gives 12, 05, PM;
    // "14:30" gives 2, 30, PM, and the loop below pads the 2 to "02". Empty hours get no AM or PM.
    if (!m_b24 && text.size() < 8) {
        const int h = std::atoi(parts[0].c_str());
        if (!parts[0].empty()) {
            if (h == 0) {
                parts[0] = "12";
                parts[2] = "AM";
            } else if (h < 12) {
                parts[0] = std::to_string(h);
                parts[2] = "AM";
            } else if (h == 12) {
                parts[0] = "12";
                parts[2] = "PM";
            } else {
                parts[0] = std::to_string(h - 12);
                parts[2] = "PM";
            }
        }
    }
    // While the user is inside, each part left empty takes the focus in turn, so the last empty
    // one ends up with it. From outside, filling the control does not pull the focus in.
    CWnd* focus = CWnd::GetFocus();
    const bool inside = focus && (focus == this || IsChild(focus));
    int lastEmpty = -1;
    for (int n = 0; n < FieldCount(); ++n) {
        std::string value = parts[static_cast<size_t>(n)];
        if (n < 2 && value.size() == 1)
            value = "0" + value;
        m_fields[n].SetWindowText(CString(value.c_str()));
        if (inside && value.empty()) {
            m_fields[n].SetFocus();
            lastEmpty = n;
        }
    }
    // Filled while the user is in it: typed over from the field left empty, and what a part goes
    // back to.
    for (int n = 0; n < FieldCount(); ++n)
        m_fields[n].Entered();
    // Restarted after the writes, since each changed text reaches the run through OnCommand.
    m_run.Restart();
    if (lastEmpty >= 0 && FocusedField() == &m_fields[lastEmpty])
        m_fields[lastEmpty].SetSel(0, -1);
}

CString CTimeEdit::GetTime()
{
    CString texts[3];
    std::string joined;
    bool allEmpty = true;
    for (int n = 0; n < FieldCount(); ++n) {
        m_fields[n].GetWindowText(texts[n]);
        texts[n].Trim();
        allEmpty = allEmpty && texts[n].IsEmpty();
        if (n)
            joined += ":";
        joined += texts[n].Str();
    }
    // 12 AM becomes 0, 12 PM stays 12 and other PM hours gain 12: "7", "05", "PM" gives "19:05".
    if (IsValid()) {
        // Always the full form: a part may still hold one digit ("7" typed, then Enter).
        int hours = Number(texts[0]);
        if (!m_b24) {
            if (Upper(texts[2].Str()) == "AM")
                hours = hours == 12 ? 0 : hours;
            else if (hours != 12)
                hours += 12;
        }
        return TwoDigits(hours) + ":" + TwoDigits(Number(texts[1]));
    }
    // An incomplete 24-hour entry comes back as typed, colon included: empty fields give ":" and
    // missing hours give ":30". The 12-hour form answers an empty text when all its parts are
    // empty.
    if (m_b24)
        return CString(joined.c_str());
    if (allEmpty)
        return CString();
    if (joined.size() != 8)
        return CString(joined.c_str());
    // Reached with three two-character parts that make no valid time, so the pieces are cut by
    // position. "02:75:PM" gives h = 2, then 14, and the answer is "14:75".
    int h = std::atoi(joined.substr(0, 2).c_str());
    if (Upper(joined.substr(6)) == "AM")
        h = h == 12 ? 0 : h;
    else if (h != 12)
        h += 12;
    return TwoDigits(h) + ":" + CString(joined.substr(3, 2).c_str());
}

BOOL CTimeEdit::IsValid()
{
    CString texts[3];
    for (int n = 0; n < FieldCount(); ++n) {
        m_fields[n].GetWindowText(texts[n]);
        texts[n].Trim();
    }
    // An empty part reads as -1 and fails here, unlike in the field's own Holds. One digit is
    // enough: "7" counts as a complete hour.
    const int hours = Number(texts[0]), minutes = Number(texts[1]);
    if (minutes < 0 || minutes > 59)
        return FALSE;
    if (m_b24)
        return hours >= 0 && hours <= 23;
    // The AM/PM field is read without regard to case; another text is no time.
    const std::string half = Upper(texts[2].Str());
    return hours >= 1 && hours <= 12 && (half == "AM" || half == "PM");
}

CTimeFieldEdit* CTimeEdit::FocusedField()
{
    // Compared by object and by window handle, so another CWnd object standing for the same window
    // is still recognised.
    CWnd* focus = CWnd::GetFocus();
    for (int n = 0; n < FieldCount(); ++n)
        if (focus == &m_fields[n] || (focus && focus->m_hWnd == m_fields[n].m_hWnd))
            return &m_fields[n];
    return nullptr;
}

void CTimeEdit::FocusField(int index, Place place)
{
    CTimeFieldEdit& field = m_fields[index];
    // The focus comes first and the selection last, so that the handlers run by the focus change
    // cannot disturb the caret asked for.
    field.SetFocus();
    if (place == kWhole) {
        field.SetSel(0, -1);
        return;
    }
    const int at = place == kAtEnd ? field.GetWindowTextLength() : 0;
    field.SetSel(at, at);
}

void CTimeEdit::Notify(UINT code)
{
    if (CWnd* dialog = GetParent())
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CTimeEdit::NextTabItem()
{
    // The search starts from the control, not from the part, so it finds the next control of the
    // dialog.
    if (CWnd* dialog = GetParent())
        if (CWnd* next = dialog->GetNextDlgTabItem(this, FALSE))
            next->SetFocus();
}

LRESULT CTimeEdit::OnNextField(WPARAM wParam, LPARAM lParam)
{
    // Moved on by typing or Tab: the next field is typed over; by the arrow: its caret at the start.
    const Place place = lParam == kTimeLeftByArrow ? kAtStart : kWhole;
    // From the last part only Tab goes on to the dialog's next control. A second digit or the
    // Right arrow in 24-hour minutes leaves the focus where it is.
    const int part = PartOf(static_cast<int>(wParam));
    if (part == 0)
        FocusField(1, place);
    else if (part == 1 && !m_b24)
        FocusField(2, place);
    else if ((part == 1 || part == 2) && lParam == kTimeLeftByTab)
        NextTabItem();
    return 0;
}

LRESULT CTimeEdit::OnPrevField(WPARAM wParam, LPARAM)
{
    // The caret goes to the end, so a user who came back with Backspace can go on deleting from
    // there.
    const int part = PartOf(static_cast<int>(wParam));
    if (part == 1)
        FocusField(0, kAtEnd);
    else if (part == 2)
        FocusField(1, kAtEnd);
    return 0;
}

LRESULT CTimeEdit::OnHome(WPARAM wParam, LPARAM)
{
    if (PartOf(static_cast<int>(wParam)) == 0)
        return 1;
    FocusField(0, kAtStart);
    return 0;
}

LRESULT CTimeEdit::OnEnd(WPARAM wParam, LPARAM)
{
    const int last = FieldCount() - 1;
    if (PartOf(static_cast<int>(wParam)) == last)
        return 1;
    FocusField(last, kAtEnd);
    return 0;
}

LRESULT CTimeEdit::OnFieldLostFocus(WPARAM wParam, LPARAM lParam)
{
    // An id of 0 (no new focus window) is below the id block and gives -1, so it counts as leaving
    // the control.
    if (PartOf(static_cast<int>(lParam)) >= 0)
        return 0;  // on to another part of this control
    m_run.Restart();
    const int from = PartOf(static_cast<int>(wParam));
    if (from >= 0) {
        // Remembered for OnSetFocus, and saved before the dialog is told, because its handler may
        // move the focus again.
        m_pReturnField = &m_fields[from];
        m_pReturnField->GetSel(m_nReturnStart, m_nReturnEnd);
    }
    Notify(EN_KILLFOCUS);
    return 0;
}

void CTimeEdit::OnSetFocus(CWnd* old)
{
    Default();
    // Back from another window (a message box, another program): where the user left off. Entered
    // from a control of its own window: ready to be typed over, from the first empty field.
    const bool returning = old == nullptr || old->GetTopLevelParent() != GetTopLevelParent();
    // The remembered place is used once: it is cleared before any focus change, so a later entry
    // cannot pick up an old one.
    CTimeFieldEdit* field = m_pReturnField;
    m_pReturnField = nullptr;
    m_run.Restart();
    if (field && returning) {
        field->SetFocus();
        field->SetSel(m_nReturnStart, m_nReturnEnd);
        return;
    }
    for (int n = 0; n < FieldCount(); ++n)
        if (m_fields[n].GetWindowTextLength() == 0) {
            FocusField(n, kWhole);
            return;
        }
    FocusField(0, kWhole);
}

void CTimeEdit::OnEnable(BOOL enable)
{
    // m_bReadOnly also stands for the disabled state, which gives a disabled control the grey
    // background. When the flag already agrees with the new state, the fields are left alone.
    if ((enable && m_bReadOnly) || (!enable && !m_bReadOnly)) {
        m_bReadOnly = !enable;
        for (int n = 0; n < FieldCount(); ++n) {
            m_fields[n].EnableWindow(enable);
            m_fields[n].Invalidate(TRUE);
        }
        Invalidate(TRUE);
    }
    Default();
}

void CTimeEdit::OnVScroll(UINT, UINT, CScrollBar*)
{
    // The position belongs to the focused part, because OnSetFocus gave the up-down that part's
    // range. The text is written in the part's own form: 7 becomes "07", and in AM/PM 1 becomes
    // "PM". With no part focused nothing is written.
    if (CTimeFieldEdit* field = FocusedField()) {
        const int position = m_spin.GetPos();
        if (field->GetKind() == CTimeFieldEdit::kAmPm)
            field->SetWindowText(position ? "PM" : "AM");
        else
            field->SetWindowText(TwoDigits(position));
    }
    Default();
}

void CTimeEdit::OnPaint()
{
    CPaintDC dc(this);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    CRect r;
    GetClientRect(&r);
    // Two nested one-pixel frames make the sunken edge, each followed by a step inwards, and the
    // rest is filled. The text background is set to the same colour so that the colons show no
    // box.
    dc.Draw3dRect(&r, m_crShadow, m_crWindow);
    r.DeflateRect(1, 1);
    dc.Draw3dRect(&r, m_crDarkShadow, m_crFace);
    r.DeflateRect(1, 1);
    const COLORREF back = m_bReadOnly ? m_crFace : m_crWindow;
    dc.FillSolidRect(&r, back);
    dc.SetBkColor(back);
    for (int n = 0; n < FieldCount() - 1; ++n)
        dc.TextOut(m_separators[n], 3, ":", 1);
    if (old)
        dc.SelectObject(old);
}

// ---- typing over the control ----

BOOL CTimeEdit::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A part's text changed: the dialog hears it as the control's.
    if (HIWORD(wParam) == EN_CHANGE && PartOf(LOWORD(wParam)) >= 0) {
        m_run.Changed();
        // The user changed the control (the focus is in it): a refusal's words have been read.
        if (FocusedField())
            m_note.Hide();
        // Writes made by the code come this way too, so SetTime can notify once for each part it
        // changes. TRUE ends the handling here, and the part's own id goes no further.
        Notify(EN_CHANGE);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

int CTimeEdit::FocusedPart()
{
    // FocusedField points into m_fields, so the difference of the pointers is the part number.
    CTimeFieldEdit* field = FocusedField();
    return field ? static_cast<int>(field - m_fields) : -1;
}

std::string CTimeEdit::PartText(int part)
{
    CString text;
    m_fields[part].GetWindowText(text);
    return text.Str();
}

void CTimeEdit::PartSelection(int part, int& start, int& end)
{
    m_fields[part].GetSel(start, end);
}

// Judges a character without changing the field. On kTooLarge, value holds the text that does not
// fit, and for a digit it holds the text that would result. A '.' stands for any separator.
widgetry::PartFit CTimeEdit::Take(int part, char ch, std::string& value)
{
    CTimeFieldEdit& field = m_fields[part];
    const std::string text = PartText(part);
    int start = 0, end = 0;
    field.GetSel(start, end);
    const bool entered = !text.empty() && start == 0 && end >= static_cast<int>(text.size());
    if (field.GetKind() == CTimeFieldEdit::kAmPm) {
        if (ch >= '0' && ch <= '9')
            return widgetry::PartFit::kNoRoom;  // the typing reached AM/PM
        // An M is taken only when AM or PM is already there, so typing "pm" works while a lone M
        // is turned down.
        const int letter = std::toupper(static_cast<unsigned char>(ch));
        const std::string half = Upper(text);
        if (ch == '.' || letter == 'A' || letter == 'P' || (letter == 'M' && (half == "AM" || half == "PM")))
            return widgetry::PartFit::kTakes;
        return widgetry::PartFit::kNotAPart;
    }
    if (ch == '.') {
        // A separator leaves a part that holds digits, which must then hold a value of its range;
        // the last part has nowhere to go.
        const bool leaves = !text.empty() && !entered && end > 0;
        // In 24-hour form a separator after the minutes has no part to move to; in 12-hour form it
        // goes on to AM/PM.
        if (leaves && part == FieldCount() - 1)
            return widgetry::PartFit::kNoRoom;
        if (leaves && !Holds(part, text, true)) {
            value = text;
            return widgetry::PartFit::kTooLarge;
        }
        return widgetry::PartFit::kTakes;
    }
    if (ch < '0' || ch > '9')
        return widgetry::PartFit::kNotAPart;
    // The selection is replaced by the digit: "12" with 1 to 2 selected and '5' typed gives "15",
    // while '3' typed at its end gives "123" and kNoRoom. The clamping keeps both cuts inside the
    // text.
    const size_t from = std::min(static_cast<size_t>(std::max(start, 0)), text.size());
    const size_t to = std::clamp(static_cast<size_t>(std::max(end, 0)), from, text.size());
    value = text.substr(0, from) + ch + text.substr(to);
    if (value.size() > 2)
        return widgetry::PartFit::kNoRoom;
    // Two digits leave the part: they must be a value of its range.
    return value.size() < 2 || Holds(part, value, true) ? widgetry::PartFit::kTakes : widgetry::PartFit::kTooLarge;
}

bool CTimeEdit::Holds(int part, const std::string& text, bool complete)
{
    // Stricter than the field's own test: an empty text fails, and so does "AM", which is no
    // number. An incomplete "0" passes in 12-hour hours, as it may become "07".
    const int value = Number(CString(text.c_str()));
    if (value < 0)
        return false;
    if (!complete)
        return true;  // one digit so far
    int low = 0, high = 0;
    m_fields[part].Range(low, high);
    return value >= low && value <= high;
}

void CTimeEdit::Lay(const widgetry::PartLayout& layout)
{
    // layout.texts must hold from one to FieldCount() entries, because its last index picks the
    // field that gets the focus.
    const int reached = static_cast<int>(layout.texts.size()) - 1;
    CTimeFieldEdit& focus = m_fields[reached];
    // The focus moves before the texts are written, since the part being left may pad its single
    // digit and would otherwise alter what was laid. Texts "1" and "2" end as hours "01" and
    // minutes "2" with the caret after the 2.
    focus.SetFocus();
    for (int n = 0; n < FieldCount(); ++n) {
        if (m_fields[n].GetKind() == CTimeFieldEdit::kAmPm)
            continue;
        std::string value = n <= reached ? layout.texts[static_cast<size_t>(n)] : std::string();
        if (n < reached && value.size() == 1)
            value = "0" + value;
        CString now;
        m_fields[n].GetWindowText(now);
        // An equal text is not written again, which spares the dialog an EN_CHANGE for nothing.
        if (now.Str() != value)
            m_fields[n].SetWindowText(CString(value.c_str()));
    }
    if (focus.GetKind() == CTimeFieldEdit::kAmPm) {
        focus.SetSel(0, -1);
        return;
    }
    const int at = focus.GetWindowTextLength();
    focus.SetSel(at, at);
}

void CTimeEdit::Put(int focused, const std::vector<std::string>& texts, int start, int end)
{
    // Same order as in Lay: focus, then texts, then the selection, which a rewritten text would
    // reset. With focused out of range just the texts are put back, and parts beyond the end of
    // texts keep theirs.
    if (focused >= 0 && focused < FieldCount())
        m_fields[focused].SetFocus();
    for (int n = 0; n < FieldCount() && n < static_cast<int>(texts.size()); ++n) {
        CString now;
        m_fields[n].GetWindowText(now);
        if (now.Str() != texts[static_cast<size_t>(n)])
            m_fields[n].SetWindowText(CString(texts[static_cast<size_t>(n)].c_str()));
    }
    if (focused >= 0 && focused < FieldCount())
        m_fields[focused].SetSel(start, end);
}

void CTimeEdit::Refuse(UINT helpId)
{
    m_note.Tell(*this, helpId);
}

LRESULT CTimeEdit::OnTyped(WPARAM wParam, LPARAM lParam)
{
    const int part = PartOf(static_cast<int>(wParam));
    if (part < 0 || (m_fields[part].GetStyle() & ES_READONLY))
        return 0;
    // A key or click that places the caret: no character to judge, so the run simply begins anew.
    if (lParam == 0) {
        m_run.Restart();
        return 0;
    }
    // Characters outside ASCII become '?', which Take answers with kNotAPart in each part, so they
    // cannot be mistaken for a digit or letter after narrowing.
    const char ch = lParam == ':' ? '.' : lParam > 0 && lParam < 0x80 ? static_cast<char>(lParam) : '?';
    const widgetry::TypingRun::Answer answer = m_run.Typed(*this, part, ch);
    // Zero lets the field enter the character itself. Laid and refused both answer 1, so the field
    // drops it.
    switch (answer.verdict) {
    case widgetry::TypingRun::Verdict::kPartTakes:
        return 0;
    case widgetry::TypingRun::Verdict::kLaid:
        return 1;
    case widgetry::TypingRun::Verdict::kRefused:
        break;
    }
    Refuse(answer.refusal == widgetry::Refusal::kTooLarge ? kTimeRangeHelpId : kNotATimeHelpId);
    return 1;
}

LRESULT CTimeEdit::OnSettled(WPARAM, LPARAM)
{
    m_run.Settled(*this);
    return 0;
}

LRESULT CTimeEdit::OnReplaced(WPARAM, LPARAM lParam)
{
    // The part holds what it held before, selected to be typed over: what is typed next begins anew.
    m_run.Restart();
    Refuse(static_cast<UINT>(lParam));
    return 0;
}

namespace {

// A whole time as pasted: "H:MM" or "HH:MM" of the 24-hour clock, or of the 12-hour clock followed
// by AM or PM (a blank between allowed, any case). Answers 24-hour "HH:MM", or "" for another text.
CString PastedTime(const std::string& text)
{
    // The size test guarantees two characters after the colon, which makes the cuts below valid.
    // "9:05 pm" splits into "9", "05" and " PM", and the one blank is then removed.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() < colon + 3)
        return CString();
    const std::string hours = text.substr(0, colon), minutes = text.substr(colon + 1, 2);
    std::string rest = Upper(text.substr(colon + 3));
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    int h = Number(CString(hours.c_str()));
    const int m = minutes.size() == 2 ? Number(CString(minutes.c_str())) : -1;
    if (h < 0 || m < 0 || m > 59)
        return CString();
    if (rest.empty()) {
        if (h > 23)
            return CString();
    } else if (rest == "AM" || rest == "PM") {
        if (h < 1 || h > 12)
            return CString();
        // h % 12 turns 12 into 0 before the half is added: 12 AM gives 0, 12 PM gives 12 and 9 PM
        // gives 21.
        h = h % 12 + (rest == "PM" ? 12 : 0);
    } else {
        return CString();
    }
    return TwoDigits(h) + ":" + TwoDigits(m);
}

}  // namespace

LRESULT CTimeEdit::OnPaste(WPARAM wParam, LPARAM lParam)
{
    const int part = PartOf(static_cast<int>(wParam));
    if (part < 0 || lParam == 0)
        return 0;
    // Any text pasted here ends the current typing, even when the paste is then refused.
    m_run.Restart();
    // lParam must point to a zero-terminated text. It is copied at once, so the code below works
    // on its own string.
    std::string text(reinterpret_cast<const char*>(lParam));
    const size_t first = text.find_first_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    CTimeFieldEdit& field = m_fields[part];
    if (field.GetStyle() & ES_READONLY) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        // Answering 1 keeps the edit from handling the paste after the beep.
        return 1;
    }
    if (text.empty()) {
        Refuse(kNotATimeHelpId);
        return 1;
    }
    if (text.find(':') != std::string::npos) {
        const CString time = PastedTime(text);
        if (time.IsEmpty()) {
            Refuse(kNotATimeHelpId);
            return 1;
        }
        // PastedTime has already turned the text into 24-hour form, the form SetTime expects;
        // SetTime makes the AM/PM again where the control shows it.
        SetTime(time);
        FocusField(FieldCount() - 1, kAtEnd);
        return 1;
    }
    if (field.GetKind() == CTimeFieldEdit::kAmPm) {
        const std::string half = Upper(text);
        if (half != "AM" && half != "PM") {
            Refuse(kNotATimeHelpId);
            return 1;
        }
        field.SetWindowText(CString(half.c_str()));
        field.SetSel(2, 2);
        return 1;
    }
    // A number goes into the field, replacing its selection, when it fits there whole.
    int start = 0, end = 0;
    field.GetSel(start, end);
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    // What stays plus what comes must be at most two characters. "09" with the caret at its end
    // and "5" pasted gives 2 - 0 + 1 = 3 and is refused; with all of it selected the sum is 1 and
    // it fits.
    if (!digits || field.GetWindowTextLength() - (end - start) + static_cast<int>(text.size()) > 2) {
        Refuse(kNotATimeHelpId);
        return 1;
    }
    // The edit inserts the number itself. Its range is not judged here: "75" goes into the minutes
    // and is turned back when the user leaves the field by Tab.
    return 0;
}
