// CRichControlDlg: the read-only help pane of a wizard page. It takes no caret, selection or keys
// (mouse presses and keys are swallowed); its scroll bar still works.
#pragma once

#include "Window/RichEditCtrl.h"

class CRichControlDlg : public CRichEditCtrl {
public:
    static constexpr UINT kControlId = 10002;

    // Creates the pane as a visible read-only multi-line child with a vertical scroll bar and a
    // border at rect: background RGB(204, 236, 255), text RGB(155, 150, 55). E_POINTER for a null
    // argument; E_FAIL when the window cannot be made.
    HRESULT Init(RECT* rect, CWnd* parent);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnLButtonDown(UINT flags, CPoint point) {}
    afx_msg void OnRButtonDown(UINT flags, CPoint point) {}
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) {}
    DECLARE_MESSAGE_MAP()
};
