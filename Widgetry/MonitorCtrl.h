// CMonitorCtrl: a scrolling history graph over a moving green grid on black. Each track (one per
// watched interface) keeps a ring of the last samples; every tick shifts the picture left by the
// step and draws only the newest strip at the right edge. A value v lies at y = (H - 2) - h with
// p = v * 100 / maximum and h = (H - 3) * p / 100 in whole numbers; values outside 0 to maximum
// run off the graph. A track added after the first tick starts with zeroed samples.
// User-interface thread only.
#pragma once

#include "Window/Gdi.h"
#include "Window/Wnd.h"

#include <memory>
#include <vector>

class CMonitorCtrl : public CWnd {
public:
    CMonitorCtrl() = default;
    ~CMonitorCtrl() override;

    // A visible child at rect (parent client coordinates). FALSE when the window cannot be made,
    // or for a capacity or maximum below 1.
    BOOL Create(CRect& rect, CWnd* parent, int id, int step, int gridSpacing, int capacity, int maximum);
    // A track of that colour with room for capacity samples. FALSE when memory runs out.
    BOOL AddTrack(COLORREF color);
    // One sample per track, in the order of the tracks (null: zeros). With redraw, the picture
    // moves left by the step and the new strip is painted.
    void AddTick(const int* values, int redraw);

    int GetSampleCount() const { return m_nSamples; }
    int GetGridPhase() const { return m_nGridPhase; }
    int GetWriteIndex() const { return m_nWrite; }
    size_t GetTrackCount() const { return m_aTracks.size(); }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    struct Track {
        std::vector<int> values;
        COLORREF color;
    };

    CPen m_penGrid;
    int m_nSamples = 0;
    int m_nGrid = 0;
    int m_nCapacity = 0;
    int m_nMaximum = 100;
    int m_nStep = 10;
    int m_nGridPhase = 10;
    int m_nWrite = 0;
    std::vector<std::unique_ptr<Track>> m_aTracks;
};
