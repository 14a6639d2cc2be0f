// CToolScrollButton: a scroll arrow of CToolCtrl (child id 2000 or 2001). A press and a double
// click each send WM_COMMAND with its id to the tool bar at once (a double click scrolls twice);
// the button never shows a pressed state.
#pragma once

#include "Window/Controls.h"

class CToolScrollButton : public CButton {
public:
    CToolScrollButton() = default;
    ~CToolScrollButton() override;

    // A hidden BS_BITMAP button without caption.
    BOOL Create(const CRect& rect, CWnd* parent, UINT id);

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Press();
    UINT m_nID = 0;
};
