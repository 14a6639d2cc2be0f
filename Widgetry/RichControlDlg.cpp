#include "Widgetry/RichControlDlg.h"

#include "Window/DC.h"

BEGIN_MESSAGE_MAP(CRichControlDlg, CRichEditCtrl)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

HRESULT CRichControlDlg::Init(RECT* rect, CWnd* parent)
{
    if (!rect || !parent)
        return E_POINTER;
    if (!Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | ES_READONLY | ES_MULTILINE, *rect, parent,
                kControlId))
        return E_FAIL;
    SetBackgroundColor(FALSE, RGB(204, 236, 255));
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = RGB(155, 150, 55);
    SetDefaultCharFormat(cf);
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_STARTINDENT | PFM_ALIGNMENT;
    pf.dxStartIndent = 0;
    pf.wAlignment = PFA_LEFT;
    SetParaFormat(pf);
    return S_OK;
}

int CRichControlDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (static_cast<int>(Default()) == -1)
        return -1;
    // Text keeps half an average character away from the right edge.
    int half = 0;
    if (CDC* dc = GetDC()) {
        TEXTMETRIC tm{};
        if (dc->GetTextMetrics(&tm))
            half = tm.tmAveCharWidth / 2;
        ReleaseDC(dc);
    }
    CRect r;
    GetClientRect(&r);
    r.right -= half;
    SetRect(&r);
    return 0;
}
