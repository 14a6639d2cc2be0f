/*
 * Filters an octet's keyboard, mouse, focus and paste messages and passes what concerns the whole
 * address to the parent window through ToField. In OnChar and OnPaste the parent is asked first,
 * and the edit's own handling runs only when the answer is 0. Caret tests in OnChar and OnKeyDown
 * then decide when to ask the parent to move to a neighbouring octet. The class holds no state of
 * its own: text, selection and caret are read from the window each time.
 */
#include "Widgetry/IPOctetEdit.h"

#include <algorithm>
#include <string>

BEGIN_MESSAGE_MAP(CIPOctetEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_LAYER_PASTE, OnPaste)
END_MESSAGE_MAP()

CIPOctetEdit::~CIPOctetEdit() = default;

LRESULT CIPOctetEdit::ToField(UINT message, LPARAM lParam)
{
    // The child id in wParam tells the field which octet is speaking. Without a parent the result
    // is 0, which OnChar and OnPaste read as "the octet may take it".
    CWnd* field = GetParent();
    return field ? field->SendMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), lParam) : 0;
}

CPoint CIPOctetEdit::CaretPoint() const
{
    POINT p{0, 0};
    // GetCaretPos reports whichever caret the thread has, so it counts only while this octet has
    // the focus; otherwise the end of the selection stands in.
    if (CWnd::GetFocus() == this && ::GetCaretPos(&p))
        return CPoint(p);
    int start = 0, end = 0;
    GetSel(start, end);
    return PosFromChar(static_cast<UINT>(end));
}

int CIPOctetEdit::CaretIndex() const
{
    return CharFromPos(CaretPoint());
}

void CIPOctetEdit::OnChar(UINT ch, UINT, UINT)
{
    if (ch == '\t') {
        ToField(WM_IPEDIT_TAB, 1);
        return;
    }
    // Control characters (Backspace's among them), and anything typed into a read-only octet, are
    // the edit's.
    if (ch < 0x20 || ch == 0x7F || (GetStyle() & ES_READONLY)) {
        Default();
        return;
    }
    const LPARAM typed = ch == ' ' ? '.' : static_cast<LPARAM>(ch);
    // The field sees the character before the text changes, so a non-zero answer must end the
    // handling here or the character would be taken twice.
    if (ToField(WM_IPEDIT_TYPED, typed) != 0)
        return;
    if (typed == '.') {
        // An octet just entered (its whole text selected) takes the dot typed after the previous
        // octet's third digit moved on: the dot moves no further.
        int start = 0, end = 0;
        GetSel(start, end);
        const int length = GetWindowTextLength();
        const bool entered = length > 0 && start == 0 && end >= length;
        if (!entered && CaretPoint().x != 0 && length > 0)
            ToField(WM_IPEDIT_TAB, 0);
    } else if (ch >= '0' && ch <= '9') {
        Default();
        // Default() may have notified the parent, so the handle is tested before it is used again.
        // A third digit typed at the end, as 2 after 19, moves on; a 1 typed before 92 also makes
        // three digits but leaves the caret at 1, so the octet keeps it.
        if (::IsWindow(m_hWnd) && GetWindowTextLength() == 3 && CaretIndex() == 3)
            ToField(WM_IPEDIT_TAB, 0);
    } else {
        return;  // the field takes no other character
    }
    if (::IsWindow(m_hWnd))
        ToField(WM_IPEDIT_SETTLED);
}

void CIPOctetEdit::OnKeyDown(UINT key, UINT, UINT)
{
    // Length and caret are read before the field hears of the key, because the field may move the
    // caret in answer.
    const int length = GetWindowTextLength();
    // The caret stands before the first character of the right-aligned text.
    const bool atStart = CaretIndex() == 0;
    const bool atEnd = CaretIndex() == length;
    switch (key) {
    case VK_BACK:
    case VK_DELETE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
        ToField(WM_IPEDIT_TYPED, 0);
        break;
    default:
        break;
    }
    switch (key) {
    case VK_BACK:
    case VK_LEFT:
        if (atStart)
            ToField(WM_IPEDIT_SHIFTTAB);
        Default();
        break;
    case VK_RIGHT:
        if (atEnd)
            ToField(WM_IPEDIT_TAB, kCaretKey);
        Default();
        break;
    case VK_HOME:
        if (ToField(WM_IPEDIT_HOME) != 0)
            Default();
        break;
    case VK_END:
        if (ToField(WM_IPEDIT_END) != 0)
            Default();
        break;
    default:
        Default();
        break;
    }
}

void CIPOctetEdit::OnSetFocus(CWnd*)
{
    Default();
    CWnd* field = GetParent();
    CWnd* page = field ? field->GetParent() : nullptr;
    // The page gets EN_SETFOCUS under the field's id and handle, not the octet's, so it sees the
    // whole field as one control.
    if (field && page)
        page->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(field->GetDlgCtrlID()), EN_SETFOCUS),
                          reinterpret_cast<LPARAM>(field->m_hWnd));
}

void CIPOctetEdit::OnKillFocus(CWnd* next)
{
    if (next)
        ToField(WM_IPEDIT_OCTET_KILLFOCUS, reinterpret_cast<LPARAM>(next->m_hWnd));
    Default();
}

void CIPOctetEdit::OnMouseMove(UINT flags, CPoint point)
{
    if (CWnd* field = GetParent())
        field->SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

void CIPOctetEdit::OnLButtonDown(UINT, CPoint)
{
    // The field hears of the click before Default() places the caret.
    ToField(WM_IPEDIT_TYPED, 0);
    Default();
}

void CIPOctetEdit::OnLButtonDblClk(UINT, CPoint)
{
    ToField(WM_IPEDIT_TYPED, 0);
    Default();
}

LRESULT CIPOctetEdit::OnPaste(WPARAM, LPARAM lParam)
{
    if (ToField(WM_IPEDIT_PASTE, lParam) != 0)
        return 0;
    return Default();
}
