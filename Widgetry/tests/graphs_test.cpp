// The history graph (its ring, the y mapping, the scrolled strip, tracks added late) and the bar
// gauge (bars, colour bands, stored values, errors).
#include "Widgetry/GaugeCtrl.h"
#include "Widgetry/MonitorCtrl.h"
#include "WidgetryTest.h"

namespace {

using window::DrawKind;
using window::DrawOp;

// The graph window's size, border included. The one-pixel edge leaves x from 1 to 101 and y from 1
// to 48 for the curves, so expected positions count back from kW - 1 and kH - 2.
constexpr int kW = 103, kH = 50;

// Hosts a control on page 3003 and checks it through the drawing operations of its last paint. The
// controls are locals of the test bodies, so they are gone before TearDown destroys the page.
class GraphsTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        ASSERT_TRUE(CreatePage(host, 3003, nullptr));
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        host.DestroyWindow();
        WidgetryTest::TearDown();
    }
    // Repaints the whole window, then keeps the operations of one kind in paint order, which the
    // indexed checks rely on. CLR_NONE accepts any colour; a FillRect matches by its colour or its
    // fill.
    std::vector<DrawOp> Ops(CWnd& w, DrawKind kind, COLORREF color = CLR_NONE)
    {
        w.Invalidate();
        Pump();
        std::vector<DrawOp> out;
        for (const DrawOp& op : window::LastPaint(w.m_hWnd))
            if (op.kind == kind && (color == CLR_NONE || op.color == color || (kind == DrawKind::FillRect && op.fill == color)))
                out.push_back(op);
        return out;
    }
    // Both divisions truncate, first to a whole percentage and then to pixels, so their order
    // matters. With a maximum of 100, the value 30 gives 48 - 47 * 30 / 100 = 48 - 14 = 34; 0
    // gives 48 and 100 gives 1.
    static int Y(int value, int maximum) { return (kH - 2) - (kH - 3) * (value * 100 / maximum) / 100; }

    CDialog host;
};

TEST_F(GraphsTest, TheGraphDrawsTheLastSamplesRightAlignedOldestFirst)
{
    CMonitorCtrl graph;
    CRect r(0, 0, kW, kH);
    ASSERT_TRUE(graph.Create(r, &host, 500, 10, 0, 4, 100));
    ASSERT_TRUE(graph.AddTrack(RGB(255, 0, 0)));
    // Six ticks go into a ring of four, so 10 and 20 are overwritten and three segments join the
    // remaining four samples.
    for (int v : {10, 20, 30, 40, 50, 60}) {
        const int value = v;
        graph.AddTick(&value, 0);
    }
    EXPECT_EQ(graph.GetSampleCount(), 4);
    const auto lines = Ops(graph, DrawKind::Line, RGB(255, 0, 0));
    ASSERT_EQ(lines.size(), 3u);
    // A line's rectangle holds its start and end points and is not normalised: this one runs from
    // (72, 34) to (82, 30), so top is greater than bottom.
    EXPECT_EQ(lines[0].rect, CRect(kW - 31, Y(30, 100), kW - 21, Y(40, 100)));
    EXPECT_EQ(lines[1].rect, CRect(kW - 21, Y(40, 100), kW - 11, Y(50, 100)));
    EXPECT_EQ(lines[2].rect, CRect(kW - 11, Y(50, 100), kW - 1, Y(60, 100)));
}

TEST_F(GraphsTest, TheYMappingUsesWholePercentages)
{
    CMonitorCtrl graph;
    CRect r(0, 0, kW, kH);
    ASSERT_TRUE(graph.Create(r, &host, 500, 3, 10, 1024, 1024));
    ASSERT_TRUE(graph.AddTrack(RGB(0, 255, 0)));
    for (int v : {5, 1024}) {
        const int value = v;
        graph.AddTick(&value, 0);
    }
    const auto lines = Ops(graph, DrawKind::Line, RGB(0, 255, 0));
    ASSERT_EQ(lines.size(), 1u);
    // 5 * 100 / 1024 is 0 in whole numbers, so the line starts at 48, not a pixel higher.
    EXPECT_EQ(lines[0].rect.top, kH - 2);  // 5 of 1024 is 0 %: the baseline
    EXPECT_EQ(lines[0].rect.bottom, 1);    // the maximum reaches the top
}

TEST_F(GraphsTest, ATickScrollsThePictureAndPaintsOnlyTheNewStrip)
{
    CMonitorCtrl graph;
    CRect r(0, 0, kW, kH);
    ASSERT_TRUE(graph.Create(r, &host, 500, 3, 10, 1024, 100));
    ASSERT_TRUE(graph.AddTrack(RGB(255, 0, 0)));
    ASSERT_TRUE(graph.AddTrack(RGB(0, 0, 255)));
    // Gets the first paint after creation out of the way, so that the paints read below come from
    // the ticks.
    Pump();
    const int first[] = {10, 20};
    graph.AddTick(first, 1);
    Pump();
    // The first tick draws no line; the second one per track.
    size_t lines = 0;
    // Lines in RGB(0, 128, 0) belong to the grid and are left out of the count. One sample per
    // track has nothing to be joined to yet.
    for (const DrawOp& op : window::LastPaint(graph.m_hWnd))
        lines += op.kind == DrawKind::Line && op.color != RGB(0, 128, 0);
    EXPECT_EQ(lines, 0u);
    const int second[] = {30, 40};
    graph.AddTick(second, 1);
    // Read before the next Pump: the scroll is drawn directly inside AddTick, while the new strip
    // waits for the paint.
    const window::DisplayList& moved = window::DirectDrawing(graph.m_hWnd);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.back().kind, DrawKind::Scroll);
    EXPECT_EQ(moved.back().dx, -3);
    EXPECT_EQ(moved.back().rect, CRect(1, 1, kW - 1, kH - 1));
    Pump();
    const window::DisplayList& paint = window::LastPaint(graph.m_hWnd);
    ASSERT_FALSE(paint.empty());
    EXPECT_EQ(paint.front().kind, DrawKind::Clip);
    // The clip is the three columns freed by the scroll, x from 99 up to 102, as wide as one
    // tick's step.
    EXPECT_EQ(paint.front().rect, CRect(kW - 1 - 3, 1, kW - 1, kH - 1));
    lines = 0;
    for (const DrawOp& op : paint)
        lines += op.kind == DrawKind::Line && op.color != RGB(0, 128, 0);
    EXPECT_EQ(lines, 2u);
    // The grid's vertical lines move with the ticks.
    EXPECT_EQ(graph.GetGridPhase(), 4);
}

TEST_F(GraphsTest, ATrackAddedLateStartsWithZeroedSamples)
{
    CMonitorCtrl graph;
    CRect r(0, 0, kW, kH);
    ASSERT_TRUE(graph.Create(r, &host, 500, 10, 0, 8, 100));
    ASSERT_TRUE(graph.AddTrack(RGB(255, 0, 0)));
    const int one = 50;
    graph.AddTick(&one, 0);
    ASSERT_TRUE(graph.AddTrack(RGB(0, 0, 255)));
    // AddTick reads one value per track, so from the second AddTrack on the array needs two.
    const int two[] = {50, 80};
    graph.AddTick(two, 0);
    const auto lines = Ops(graph, DrawKind::Line, RGB(0, 0, 255));
    ASSERT_EQ(lines.size(), 1u);
    // The blue track counts as 0 for the tick before it existed: the segment runs from y = 48 up
    // to 48 - 37 = 11.
    EXPECT_EQ(lines[0].rect, CRect(kW - 11, Y(0, 100), kW - 1, Y(80, 100)));
    CMonitorCtrl none;
    // A history of zero samples is refused.
    EXPECT_FALSE(none.Create(r, &host, 501, 10, 0, 0, 100));
}

TEST_F(GraphsTest, TheGaugeShowsBarsInColourBandsWithEightPointNumbers)
{
    CGaugeCtrl gauge;
    CRect r(0, 0, 122, 90);
    ASSERT_TRUE(gauge.Create(r, &host, 501));
    // Without values only the black background and its edge.
    EXPECT_TRUE(Ops(gauge, DrawKind::FillRect, RGB(0, 128, 0)).empty());

    // The -1 ends the list of values and is not a bar, so three colours are enough.
    const int values[] = {50, 75, 95, -1};
    const COLORREF colors[] = {RGB(0, 0, 255), RGB(0, 255, 255), RGB(255, 0, 255)};
    EXPECT_EQ(gauge.SetValue(values, colors, 1), S_OK);
    const auto bars = Ops(gauge, DrawKind::FillRect, RGB(0, 128, 0));
    ASSERT_EQ(bars.size(), 3u);
    // Two gaps of 5 between the bars and a margin of 10 at either side leave 90 pixels, 30 per
    // bar. The second bar then starts at 1 + 10 + 30 + 5 = 46.
    const int inner = 120, barWidth = (inner - (2 * 5 + 20)) / 3;
    EXPECT_EQ(bars[1].rect.left, 1 + 10 + barWidth + 5);
    EXPECT_EQ(bars[1].rect.Width(), barWidth);
    // The dark green rectangle is the bar's full scale, so percentages are measured on its height.
    const CRect area = bars[2].rect;
    auto y = [&](int q) { return area.bottom - area.Height() * q / 100; };
    // Third bar: its colour to 70 %, light yellow to 85 %, red to 95 %.
    EXPECT_EQ(Ops(gauge, DrawKind::FillRect, RGB(255, 0, 255)).at(0).rect, CRect(area.left, y(70), area.right, area.bottom));
    const auto yellow = Ops(gauge, DrawKind::FillRect, RGB(255, 255, 128));
    // 75 and 95 pass the 70 % mark, 50 does not; of the three, just 95 also passes 85 % and gets a
    // red band.
    ASSERT_EQ(yellow.size(), 2u);  // bars two and three
    EXPECT_EQ(yellow[0].rect, CRect(bars[1].rect.left, y(75), bars[1].rect.right, y(70)));
    const auto red = Ops(gauge, DrawKind::FillRect, RGB(255, 0, 0));
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].rect, CRect(area.left, y(95), area.right, y(85)));
    const auto texts = Ops(gauge, DrawKind::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "50%");
    EXPECT_EQ(texts[0].color, RGB(0, 0, 255));
    // The size is given in tenths of a point.
    EXPECT_EQ(texts[0].font.height, window::PointToPixels(80));
}

TEST_F(GraphsTest, TheGaugeKeepsWhatItStoredBeforeAnError)
{
    CGaugeCtrl gauge;
    CRect r(0, 0, 122, 90);
    ASSERT_TRUE(gauge.Create(r, &host, 501));
    const int three[] = {10, 20, 30, -1};
    ASSERT_EQ(gauge.SetValue(three, nullptr, 0), S_OK);
    // A shorter list replaces the values it names and leaves the others, giving 40, 20, 30.
    const int one[] = {40, -1};
    EXPECT_EQ(gauge.SetValue(one, nullptr, 0), S_OK);
    EXPECT_EQ(gauge.GetValue(0), 40);
    EXPECT_EQ(gauge.GetValue(2), 30);  // a bar shown stays

    Pump();
    // Taken after a Pump, so repaints still due from the calls above are not counted against the
    // failing ones.
    const int paints = window::PaintCount(gauge.m_hWnd);
    // Values are stored one by one up to the bad one: 30 replaces 40, then 120 is refused and the
    // second bar keeps 20.
    const int tooHigh[] = {30, 120, -1};
    EXPECT_EQ(gauge.SetValue(tooHigh, nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(gauge.GetValue(0), 30);
    EXPECT_EQ(gauge.GetValue(1), 20);
    // Four values fit. The fifth fails, but the first four are already stored by then, and the
    // failed call causes no paint.
    const int five[] = {1, 2, 3, 4, 5, -1};
    EXPECT_EQ(gauge.SetValue(five, nullptr, 1), E_OUTOFMEMORY);
    EXPECT_EQ(gauge.GetValue(3), 4);
    Pump();
    EXPECT_EQ(window::PaintCount(gauge.m_hWnd), paints);
    EXPECT_EQ(gauge.SetValue(nullptr, nullptr, 1), E_POINTER);
}

}  // namespace
