// Offscreen: whether a label shows its text and nothing else, beside a new label of the same place
// and font that only ever held that text (what an earlier, longer text leaves behind shows up).
#pragma once

#include "Window/Controls.h"
#include "Window/Wnd.h"
#include "WindowQt/Backend.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

namespace page_test {

inline QImage PictureOf(CWnd* wnd)
{
    QWidget* widget = wnd && window::qt::Current() ? window::qt::Current()->WidgetOf(wnd->m_hWnd) : nullptr;
    return widget ? widget->grab().toImage() : QImage();
}

// settle: runs the display (the harness's Settle).
template <class Settle>
::testing::AssertionResult ShowsOnlyItsText(CWnd& parent, int id, Settle settle)
{
    CWnd* label = parent.GetDlgItem(id);
    if (!label)
        return ::testing::AssertionFailure() << "no control " << id;
    CString text;
    label->GetWindowText(text);
    CRect place;
    label->GetWindowRect(&place);
    parent.ScreenToClient(&place);
    CStatic fresh;
    if (!fresh.Create(text, WS_CHILD | WS_VISIBLE | SS_LEFT, place, &parent, 0xFFF0))
        return ::testing::AssertionFailure() << "no label beside " << id;
    fresh.SetFont(label->GetFont());
    settle();
    const QImage shown = PictureOf(label), clean = PictureOf(&fresh);
    fresh.DestroyWindow();
    if (shown.isNull())
        return ::testing::AssertionFailure() << "control " << id << " is not on the display";
    if (shown != clean)
        return ::testing::AssertionFailure() << "control " << id << " shows more than \"" << text.GetString() << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace page_test
