/*
 * Switches a time text between its template place and a wider one that covers the label beside it.
 */
#include "Stageverify/TimeText.h"

#include "Window/Wnd.h"

#include <algorithm>

void CTimeText::Show(CWnd* dialog, bool wide)
{
    CWnd* time = dialog && ::IsWindow(dialog->m_hWnd) ? dialog->GetDlgItem(m_timeId) : nullptr;
    CWnd* max = time ? dialog->GetDlgItem(m_maxId) : nullptr;
    // The early return also protects m_narrow: a second wide call would otherwise save the widened
    // rectangle as the template's.
    if (!max || wide == m_wide)
        return;
    if (wide) {
        CRect text, label;
        time->GetWindowRect(&text);
        dialog->ScreenToClient(&text);
        max->GetWindowRect(&label);
        dialog->ScreenToClient(&label);
        m_narrow = text;
        // Text ending at 200 and label at 240 give 240.
        text.right = std::max(text.right, label.right);
        time->MoveWindow(&text);
        max->ShowWindow(SW_HIDE);
    } else {
        time->MoveWindow(&m_narrow);
        max->ShowWindow((time->GetStyle() & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
    }
    m_wide = wide;
}
