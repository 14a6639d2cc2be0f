// CGaugeCtrl: up to four vertical bars, each showing one percentage with its number below it in
// an 8-point "MS Sans Serif" font; a bar is its own colour up to 70 %, light yellow to 85 % and red
// above. A bar once shown stays until its value is overwritten. User-interface thread only.
#pragma once

#include "Window/Gdi.h"
#include "Window/Wnd.h"

class CGaugeCtrl : public CWnd {
public:
    CGaugeCtrl();
    ~CGaugeCtrl() override;

    // A visible child at rect with its font. FALSE when either cannot be made.
    BOOL Create(CRect& rect, CWnd* parent, int id);
    // Stores values (ended by a negative entry) and the colours of the same indexes, from the
    // first. E_INVALIDARG at a value above 100, E_OUTOFMEMORY at a fifth value (the values before
    // stay stored; no repaint); E_POINTER for null values. With redraw, repaints.
    HRESULT SetValue(const int* values, const COLORREF* colors, int redraw);

    int GetValue(int index) const { return index >= 0 && index < 4 ? m_nValues[index] : -1; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    CFont m_font;
    int m_nValues[4];
    COLORREF m_crColors[4];
};
