#include "Widgetry/RefusalNote.h"

#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Window/App.h"
#include "Window/DC.h"

#include <algorithm>

namespace widgetry {

bool RefusalNote::Showing() const
{
    return ::IsWindow(m_text.m_hWnd) && m_text.IsWindowVisible();
}

void RefusalNote::Hide()
{
    if (Showing())
        m_text.ShowWindow(SW_HIDE);
}

bool RefusalNote::Place(CWnd& dialog, const CString& words)
{
    // Under the lowest control (another note aside), as wide as the controls' margin leaves.
    CRect client;
    dialog.GetClientRect(&client);
    int lowest = 0, left = client.right;
    for (CWnd* child = dialog.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (child->GetDlgCtrlID() == static_cast<int>(kId) || !child->IsWindowVisible())
            continue;
        CRect r;
        child->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        lowest = std::max(lowest, static_cast<int>(r.bottom));
        left = std::min(left, static_cast<int>(r.left));
    }
    if (left <= 0 || left * 4 >= client.Width())
        left = 8;
    CFont* font = dialog.GetFont();
    CRect text(0, 0, client.Width() - 2 * left, 0);
    int line = 13;
    {
        CClientDC dc(&dialog);
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        TEXTMETRIC tm{};
        if (dc.GetTextMetrics(&tm) && tm.tmHeight > 0)
            line = tm.tmHeight;
        dc.DrawText(words, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        if (old)
            dc.SelectObject(old);
    }
    // Room for the longest words the fields have, however this one wraps.
    const int tall = std::max(static_cast<int>(text.Height()), line) + line;
    const CRect rect(left, lowest + line / 2, client.right - left, lowest + line / 2 + tall);
    if (!m_text.Create("", WS_CHILD | SS_LEFT | SS_NOPREFIX, rect, &dialog, kId))
        return false;
    if (font)
        m_text.SetFont(font, FALSE);
    const int missing = static_cast<int>(rect.bottom) + line / 2 - static_cast<int>(client.bottom);
    if (missing > 0 && !(dialog.GetStyle() & WS_CHILD)) {
        CRect outer;
        dialog.GetWindowRect(&outer);
        dialog.SetWindowPos(nullptr, 0, 0, outer.Width(), outer.Height() + missing,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

void RefusalNote::Tell(CWnd& field, UINT textId)
{
    CWnd* parent = field.GetParent();
    const LRESULT heard = parent ? parent->SendMessage(WM_FIELD_REFUSED, static_cast<WPARAM>(field.GetDlgCtrlID()),
                                                        static_cast<LPARAM>(textId))
                                 : 0;
    if (!heard)
        Show(field, textId);
}

void RefusalNote::Show(CWnd& field, UINT textId)
{
    ::MessageBeep(MB_ICONEXCLAMATION);
    CWnd* dialog = field.GetParent();
    const CString words = LoadText(textId);
    if (!dialog || words.IsEmpty())
        return;
    // One note at a time: another field's gives way.
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (child->GetDlgCtrlID() == static_cast<int>(kId) && child->m_hWnd != m_text.m_hWnd)
            child->ShowWindow(SW_HIDE);
    if (!::IsWindow(m_text.m_hWnd) && !Place(*dialog, words))
        return;
    m_text.SetWindowText(words);
    m_text.ShowWindow(SW_SHOW);
}

}  // namespace widgetry
