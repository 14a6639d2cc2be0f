/*
 * Paints percentages as coloured bars on black, with the number beneath each. SetValue fills two
 * arrays and may invalidate the window; OnPaint works from those arrays. As SetValue asks for no
 * background erase, OnPaint clears each number and bar area itself before drawing there.
 */
#include "Widgetry/GaugeCtrl.h"

#include "Window/DC.h"

#include <algorithm>
#include <string>

BEGIN_MESSAGE_MAP(CGaugeCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CGaugeCtrl::CGaugeCtrl()
{
    for (int i = 0; i < 4; ++i) {
        m_nValues[i] = -1;
        m_crColors[i] = RGB(0, 255, 0);
    }
}

CGaugeCtrl::~CGaugeCtrl() = default;

BOOL CGaugeCtrl::Create(CRect& rect, CWnd* parent, int id)
{
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, static_cast<UINT>(id)))
        return FALSE;
    return m_font.CreatePointFont(80, "MS Sans Serif");
}

HRESULT CGaugeCtrl::SetValue(const int* values, const COLORREF* colors, int redraw)
{
    if (!values)
        return E_POINTER;
    // Four values still need a negative fifth entry, which the loop reads before it stops.
    for (int i = 0; values[i] >= 0; ++i) {
        if (i == 4)
            return E_OUTOFMEMORY;
        if (values[i] > 100)
            return E_INVALIDARG;
        m_nValues[i] = values[i];
        if (colors)
            m_crColors[i] = colors[i];
    }
    if (redraw)
        Invalidate(FALSE);
    return S_OK;
}

void CGaugeCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(1, 1);
    CFont* old = dc.SelectObject(&m_font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SetBkColor(RGB(0, 0, 0));
    int n = 0;
    while (n < 4 && m_nValues[n] >= 0)
        ++n;
    if (n > 0) {
        // Bars share the width left after 10 pixels at each side and 5 between neighbours: with r
        // 198 wide and four bars, (198 - 35) / 4 = 40, so they start at 11, 56, 101 and 146.
        const int bar = (r.Width() - ((n - 1) * 5 + 20)) / n;
        for (int i = 0; i < n; ++i) {
            const int v = m_nValues[i];
            const COLORREF c = m_crColors[i];
            const int left = r.left + 10 + i * (bar + 5), right = left + bar;
            CRect number(left, r.bottom - 3 - tm.tmHeight, right, r.bottom - 3);
            dc.FillSolidRect(&number, RGB(0, 0, 0));
            dc.SetTextColor(c);
            const std::string text = std::to_string(v) + "%";
            dc.DrawText(text.c_str(), -1, &number, DT_CENTER | DT_VCENTER);
            const CRect area(left, r.top + 5, right, number.top - 5);
            dc.FillSolidRect(&area, RGB(0, 128, 0));
            const int height = area.Height();
            // The same y() serves both sides of a colour boundary, so rounding opens no gap. With
            // height 200 and v = 90, the bar's own colour takes 140 pixels, yellow the next 30 and
            // red the last 10.
            auto y = [&](int q) { return area.bottom - height * q / 100; };
            dc.FillSolidRect(CRect(left, y(std::min(v, 70)), right, area.bottom), c);
            if (v > 70)
                dc.FillSolidRect(CRect(left, y(std::min(v, 85)), right, y(70)), RGB(255, 255, 128));
            if (v > 85)
                dc.FillSolidRect(CRect(left, y(v), right, y(85)), RGB(255, 0, 0));
        }
    }
    dc.SelectObject(old);
}

BOOL CGaugeCtrl::OnEraseBkgnd(CDC* dc)
{
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(0, 0, 0));
    dc->Draw3dRect(&r, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_3DHILIGHT));
    return static_cast<BOOL>(Default());
}
