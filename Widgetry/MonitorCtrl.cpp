/*
 * Draws a scrolling graph from one ring of samples per track, all sharing a single write index and
 * sample count. Create must succeed before AddTrack, since it sets the ring size the tracks are
 * allocated with. AddTick stores a value in each ring, moves the grid phase, scrolls the existing
 * picture and invalidates the strip uncovered at the right. OnPaint then redraws the grid and the
 * curve segments that touch the clip box.
 */
#include "Widgetry/MonitorCtrl.h"

#include "Window/DC.h"

#include <algorithm>
#include <new>

namespace {

// The black background with a one-pixel sunken edge of both drawing controls.
void PaintGraphBackground(CWnd& wnd, CDC* dc)
{
    CRect r;
    wnd.GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(0, 0, 0));
    dc->Draw3dRect(&r, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_3DHILIGHT));
}

}  // namespace

BEGIN_MESSAGE_MAP(CMonitorCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMonitorCtrl::~CMonitorCtrl() = default;

BOOL CMonitorCtrl::Create(CRect& rect, CWnd* parent, int id, int step, int gridSpacing, int capacity, int maximum)
{
    if (capacity < 1 || maximum < 1)
        return FALSE;
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, static_cast<UINT>(id)))
        return FALSE;
    m_nCapacity = capacity;
    m_nStep = step;
    m_nGrid = gridSpacing;
    m_nGridPhase = gridSpacing;
    m_nMaximum = maximum;
    m_penGrid.CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
    return TRUE;
}

BOOL CMonitorCtrl::AddTrack(COLORREF color)
{
    auto track = std::unique_ptr<Track>(new (std::nothrow) Track{});
    if (!track)
        return FALSE;
    // Samples of the ticks before the track existed read as 0.
    track->values.assign(static_cast<size_t>(std::max(m_nCapacity, 0)), 0);
    track->color = color;
    m_aTracks.push_back(std::move(track));
    return TRUE;
}

void CMonitorCtrl::AddTick(const int* values, int redraw)
{
    if (m_nCapacity < 1)
        return;
    // The phase moves with the picture so that newly drawn grid lines meet the scrolled ones. With
    // grid 30 and step 10 it runs 30, 20, 10, 0, then -10 + 30 = 20. One addition is enough while
    // the step is no larger than the grid.
    m_nGridPhase -= m_nStep;
    if (m_nGridPhase < 0)
        m_nGridPhase += m_nGrid;
    if (m_nSamples < m_nCapacity)
        ++m_nSamples;
    // A non-null array must hold at least one value per track.
    for (size_t i = 0; i < m_aTracks.size(); ++i)
        m_aTracks[i]->values[static_cast<size_t>(m_nWrite)] = values ? values[i] : 0;
    m_nWrite = (m_nWrite + 1) % m_nCapacity;
    if (redraw && ::IsWindow(m_hWnd)) {
        CRect inside;
        GetClientRect(&inside);
        // The one-pixel edge is left out of the scroll, or it would be dragged along with the
        // curves.
        inside.DeflateRect(1, 1);
        ScrollWindow(-m_nStep, 0, &inside, nullptr);
        const CRect strip(inside.right - m_nStep, inside.top, inside.right, inside.bottom);
        InvalidateRect(&strip, FALSE);
    }
}

void CMonitorCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    CRect area;
    dc.GetClipBox(&area);
    if (area.IsRectEmpty())
        area = client;
    // Keeps the pen the DC came with, whether the grid or the first track replaces it, so that it
    // can be put back at the end.
    CPen* oldPen = nullptr;
    if (m_nGrid > 0) {
        oldPen = dc.SelectObject(&m_penGrid);
        for (int y = 2 + m_nGrid; y < h - 1; y += m_nGrid) {
            dc.MoveTo(1, y);
            dc.LineTo(w - 1, y);
        }
        for (int x = 2 + m_nGridPhase; x < w - 1; x += m_nGrid) {
            if (x < area.left || x >= area.right)
                continue;
            dc.MoveTo(x, 1);
            dc.LineTo(x, h - 1);
        }
    }
    // In a full ring the next slot to be overwritten holds the oldest sample; before that, the
    // samples start at slot 0.
    const int oldest = m_nSamples == m_nCapacity ? m_nWrite : 0;
    for (const auto& track : m_aTracks) {
        CPen pen;
        if (!pen.CreatePen(PS_SOLID, 1, track->color))
            break;
        CPen* previous = dc.SelectObject(&pen);
        if (!oldPen)
            oldPen = previous;
        bool drawing = false;
        for (int j = 0; j < m_nSamples; ++j) {
            // The newest sample sits at the right edge: with w 101, step 10 and three samples, x
            // is 80, 90 and 100.
            const int x = w - 1 - (m_nSamples - 1 - j) * m_nStep;
            // Only the segments that reach into the painted area are drawn.
            if (x + m_nStep < area.left || x - m_nStep >= area.right) {
                drawing = false;
                continue;
            }
            const long long v = track->values[static_cast<size_t>((oldest + j) % m_nCapacity)];
            // The 64-bit product keeps large samples from overflowing. For h 103, maximum 200 and
            // v 50, p is 25, lift is 25 and y is 101 - 25 = 76.
            const long long p = v * 100 / m_nMaximum;
            const long long lift = static_cast<long long>(h - 3) * p / 100;
            const int y = static_cast<int>((h - 2) - lift);
            if (drawing)
                dc.LineTo(x, y);
            else
                dc.MoveTo(x, y);
            drawing = true;
        }
        // The track's pen must leave the DC before it is destroyed at the end of this pass.
        dc.SelectObject(previous);
    }
    if (oldPen)
        dc.SelectObject(oldPen);
}

BOOL CMonitorCtrl::OnEraseBkgnd(CDC* dc)
{
    PaintGraphBackground(*this, dc);
    return static_cast<BOOL>(Default());
}
