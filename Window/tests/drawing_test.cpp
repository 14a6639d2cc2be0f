// Drawing: a painted control's display list, the fixed text metrics, text layout, dialog units,
// system colours and device capabilities.
#include "WindowTest.h"

#include <cstring>
#include <vector>

namespace {

using window::DrawKind;
using window::DrawOp;

// A gauge-like control: a black background with a sunken edge, a bar and its number.
class Gauge : public CWnd {
public:
    // Both the bar's height in pixels and the percentage printed above it.
    int value = 0;
    CFont font;

protected:
    // The test reads the resulting display list by index, so the order of drawing here is part of
    // what it checks. Selecting objects, setting the text colour and MoveTo add no entry of their
    // own.
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 0, 0));
        dc.Draw3dRect(&r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DHILIGHT));
        // The bar grows upwards from ten pixels above the bottom edge: in a client area 80 high, a
        // value of 50 gives top 80 - 10 - 50 = 20 and bottom 70.
        CRect bar(10, r.bottom - 10 - value, 30, r.bottom - 10);
        dc.FillSolidRect(&bar, RGB(0, 255, 0));
        CFont* old = dc.SelectObject(&font);
        CString text;
        text.Format("%d%%", value);
        CRect label(0, 0, r.Width(), 20);
        dc.SetTextColor(RGB(0, 255, 0));
        dc.DrawText(text, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(old);
        CPen pen(PS_SOLID, 1, RGB(0, 128, 0));
        CPen* oldPen = dc.SelectObject(&pen);
        dc.MoveTo(1, 40);
        dc.LineTo(r.right - 1, 40);
        // The pen is declared after the DC and so is destroyed before it; putting the old one back
        // keeps the DC from holding a deleted pen.
        dc.SelectObject(oldPen);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Gauge, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// A window that counts the erasing of its background.
class Eraser : public CWnd {
public:
    int erased = 0;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC*)
    {
        // TRUE tells the caller that the erasing is done, so the count goes up once per erase
        // message and nothing is filled.
        ++erased;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Eraser, CWnd)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class DrawingTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A failed assertion here is fatal, so the test body does not run without a parent for its
        // child windows.
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    // The child windows are locals of the test bodies, so they are destroyed before this parent.
    CWnd host;
};

TEST_F(DrawingTest, APaintedControlsDisplayListHoldsItsOperations)
{
    Gauge g;
    ASSERT_TRUE(g.font.CreatePointFont(80, "MS Sans Serif"));
    ASSERT_TRUE(g.Create(nullptr, nullptr, WS_VISIBLE, CRect(10, 10, 110, 90), &host, 1002));
    // Uses up the paint caused by the creation, so that the next one comes from the Invalidate
    // below.
    Pump();
    g.value = 50;
    g.Invalidate(FALSE);  // no background erase: only the control's own drawing
    Pump();
    const window::DisplayList& ops = window::LastPaint(g.m_hWnd);
    // One clip entry put there by the paint itself, then the five drawing calls of OnPaint.
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[0].kind, DrawKind::Clip);
    // The rectangle is in client coordinates: 110 - 10 wide and 90 - 10 high, starting at the
    // origin.
    EXPECT_EQ(ops[0].rect, CRect(0, 0, 100, 80));
    EXPECT_EQ(ops[1].kind, DrawKind::FillRect);
    EXPECT_EQ(ops[1].fill, RGB(0, 0, 0));
    EXPECT_EQ(ops[2].kind, DrawKind::Edge3d);
    EXPECT_EQ(ops[2].color, GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(ops[2].fill, GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(ops[3].kind, DrawKind::FillRect);
    EXPECT_EQ(ops[3].rect, CRect(10, 20, 30, 70));
    EXPECT_EQ(ops[4].kind, DrawKind::Text);
    EXPECT_EQ(ops[4].text, "50%");
    EXPECT_EQ(ops[4].color, RGB(0, 255, 0));
    EXPECT_EQ(ops[4].font.face, "MS Sans Serif");
    // 80 tenths are 8 points, which at 96 dots per inch is 10.67 pixels, rounded to 11.
    EXPECT_EQ(ops[4].font.height, 11);
    EXPECT_EQ(ops[4].flags, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(ops[5].kind, DrawKind::Line);
    // A line's rectangle holds its two end points rather than an area, so top and bottom are equal
    // for a level line.
    EXPECT_EQ(ops[5].rect, CRect(1, 40, 99, 40));
    EXPECT_EQ(ops[5].color, RGB(0, 128, 0));
    const int paints = window::PaintCount(g.m_hWnd);
    Pump();
    EXPECT_EQ(window::PaintCount(g.m_hWnd), paints);  // nothing invalid: no paint
    g.ShowWindow(SW_HIDE);
    g.Invalidate();
    Pump();
    EXPECT_EQ(window::PaintCount(g.m_hWnd), paints);  // hidden windows wait
    g.ShowWindow(SW_SHOW);
    Pump();
    // The invalidation made while hidden was kept, and showing the window adds exactly one paint,
    // not one for each cause.
    EXPECT_EQ(window::PaintCount(g.m_hWnd), paints + 1);
}

TEST_F(DrawingTest, TextExtentsFollowTheFixedMetrics)
{
    // Widths are characters times the average width: "Routers" is 7 * 5 = 35 and bold "ab" is 2 *
    // 6 = 12. In "a\tb" the tab moves on to 8 * 5 = 40 and the last letter ends at 45. Empty text
    // still has the height of a line.
    struct Case {
        int tenthPoints;  // 0: no font selected (the system font)
        const char* face;
        int weight;
        const char* text;
        SIZE extent;
        LONG aveWidth;
    } cases[] = {
        {0, nullptr, 0, "192", {21, 16}, 7},
        {80, "MS Sans Serif", FW_NORMAL, "Routers", {35, 13}, 5},
        {80, "MS Sans Serif", FW_BOLD, "ab", {12, 13}, 6},
        {100, "Arial", FW_NORMAL, "\xC3\xA9t\xC3\xA9", {15, 15}, 5},  // three characters of UTF-8
        {80, "MS Sans Serif", FW_NORMAL, "a\tb", {45, 13}, 5},        // the tab stops at 8 widths
        {80, "MS Sans Serif", FW_NORMAL, "", {0, 13}, 5},
    };
    CClientDC dc(&host);
    for (const Case& c : cases) {
        CFont font;
        if (c.tenthPoints) {
            LOGFONT lf{};
            // For CreatePointFontIndirect this field holds tenths of a point, not the logical
            // units it holds elsewhere.
            lf.lfHeight = c.tenthPoints;
            lf.lfWeight = c.weight;
            std::strcpy(lf.lfFaceName, c.face);
            ASSERT_TRUE(font.CreatePointFontIndirect(&lf));
        }
        CFont* old = c.tenthPoints ? dc.SelectObject(&font) : nullptr;
        // A length of -1 measures up to the terminating null.
        EXPECT_EQ(dc.GetTextExtent(c.text, -1), CSize(c.extent)) << c.text;
        TEXTMETRIC tm;
        dc.GetTextMetrics(&tm);
        EXPECT_EQ(tm.tmAveCharWidth, c.aveWidth) << c.text;
        // The font ends with this pass of the loop while the DC lives on, so it must be deselected
        // first.
        if (old)
            dc.SelectObject(old);
    }
}

TEST_F(DrawingTest, DrawTextLaysOutLinesAndEllipses)
{
    CClientDC dc(&host);
    CFont font;
    font.CreatePointFont(80, "MS Sans Serif");
    dc.SelectObject(&font);
    // 35 pixels hold seven characters of 5 pixels. "Add a New" would need 45, so the text breaks
    // after "Add a". DT_CALCRECT draws nothing: it narrows the rectangle to the widest line, 5 * 5
    // = 25, and returns the height, 3 * 13 = 39.
    CRect r(0, 0, 35, 200);
    EXPECT_EQ(dc.DrawText("Add a New Wren", &r, DT_CALCRECT | DT_WORDBREAK), 39);
    EXPECT_EQ(r, CRect(0, 0, 25, 39));  // "Add a" / "New" / "Wren"
    r = CRect(0, 0, 40, 13);
    // 40 pixels hold eight characters, and the three dots count among them, which leaves five
    // letters.
    dc.DrawText("Technical Support", &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(dc.Recorded().back().text, "Techn...");
    r = CRect(0, 0, 100, 13);
    // A single ampersand marks the next character and disappears; a doubled one is shown as one.
    dc.DrawText("E&xit && go", &r, DT_SINGLELINE);
    EXPECT_EQ(dc.Recorded().back().text, "Exit & go");
}

TEST_F(DrawingTest, DrawTextMarksTheMnemonicsCharacterForItsUnderline)
{
    CClientDC dc(&host);
    // The mnemonic is an index into the text as shown, not as passed, and -1 means none. In "Save
    // & Exit" the x is at 8 because the doubled ampersand has already shrunk to one. Line breaks
    // count too: "Primary" and its break take 0 to 7, so the D is at 8.
    struct Case {
        const char* text;
        UINT format;
        const char* shown;
        int mnemonic;
    } cases[] = {{"&Name:", DT_SINGLELINE, "Name:", 0},
                 {"Save && E&xit", DT_SINGLELINE, "Save & Exit", 8},
                 {"Fish && chips", DT_SINGLELINE, "Fish & chips", -1},
                 {"&Name:", DT_SINGLELINE | DT_NOPREFIX, "&Name:", -1},
                 {"Trailing&", DT_SINGLELINE, "Trailing", -1},
                 {"Primary &DNS server address", DT_WORDBREAK, "Primary\nDNS\nserver\naddress", 8},
                 {"A long &label", DT_SINGLELINE | DT_END_ELLIPSIS, "A ...", -1}};  // cut away
    for (const Case& c : cases) {
        // The system font is 7 pixels wide, so 40 pixels hold five characters: "A " and three
        // dots. "Primary" needs 49 and still stays whole on its line.
        CRect r(0, 0, 40, 60);
        dc.DrawText(c.text, &r, c.format);
        EXPECT_EQ(dc.Recorded().back().text, c.shown) << c.text;
        EXPECT_EQ(dc.Recorded().back().mnemonic, c.mnemonic) << c.text;
    }
}

TEST_F(DrawingTest, DialogUnitsFollowTheDialogFont)
{
    // The base width is not the average character width: this font has 5 in its text metrics but 6
    // here, while the height of 13 agrees. Dialog templates count in quarters of the width and
    // eighths of the height, so 50 units across are 50 * 6 / 4 = 75 pixels.
    EXPECT_EQ(DialogBaseUnits("MS Sans Serif", 8), CSize(6, 13));
    EXPECT_EQ(DialogBaseUnits("MS Sans Serif", 10), CSize(7, 15));
    EXPECT_EQ(DialogBaseUnits("System", 10), CSize(8, 16));
}

TEST_F(DrawingTest, SystemColoursMetricsAndCapabilities)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(0, 0, 0));
    // An unknown index gives 0, the same value as black, so the result alone cannot show that the
    // index was wrong.
    EXPECT_EQ(GetSysColor(999), 0u);
    EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 18);
    CClientDC dc(&host);
    EXPECT_EQ(dc.GetDeviceCaps(NUMCOLORS), -1);
    // The override is set apart from any DC, and the DC that is already open reports it at once.
    window::SetDeviceCapsOverride(NUMCOLORS, 20);
    EXPECT_EQ(dc.GetDeviceCaps(NUMCOLORS), 20);
    // Put back because the override does not belong to this DC and would otherwise outlast it.
    window::SetDeviceCapsOverride(NUMCOLORS, -1);
    EXPECT_EQ(dc.GetDeviceCaps(NUMCOLORS), -1);
}

TEST_F(DrawingTest, GdiHandlesCheckedAndStockObjectsKept)
{
    CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
    // Copied first, because deleting through the wrapper also clears its m_hObject.
    HGDIOBJ h = pen.m_hObject;
    EXPECT_TRUE(pen.DeleteObject());
    EXPECT_FALSE(DeleteObject(h));
    // Deleting a stock object reports success but leaves the object in place, as the next line
    // checks.
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH)));
    EXPECT_NE(GetStockObject(NULL_BRUSH), nullptr);
    CClientDC dc(&host);
    EXPECT_EQ(dc.SelectObject(h), nullptr);  // a stale handle selects nothing
    LOGFONT lf{};
    // The result is the number of bytes copied, so 0 means that the handle names no object.
    EXPECT_EQ(GetObject(h, sizeof lf, &lf), 0);
}

TEST_F(DrawingTest, BitmapResourcesDrawAsImages)
{
    HRSRC res = ::FindResource(nullptr, MAKEINTRESOURCE(2500), RT_BITMAP);
    const auto* info = static_cast<const BITMAPINFO*>(::LockResource(::LoadResource(nullptr, res)));
    ASSERT_NE(info, nullptr);
    // The pixels follow the header and a colour table of four entries of four bytes each.
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize + 4 * 4;
    CClientDC dc(&host);
    // The result is the number of scan lines set, here both. The target starts at (3, 4) and is 4
    // by 2, hence the rectangle 3, 4, 7, 6 below.
    EXPECT_EQ(dc.SetDIBitsToDevice(3, 4, 4, 2, 0, 0, 0, 2, bits, info, DIB_RGB_COLORS), 2);
    const DrawOp& op = dc.Recorded().back();
    EXPECT_EQ(op.kind, DrawKind::Image);
    EXPECT_EQ(op.rect, CRect(3, 4, 7, 6));
    const auto& img = op.image;
    ASSERT_NE(img, nullptr);
    // The mask drops the top byte, so the check is on the colour alone.
    EXPECT_EQ(img->At(1, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(DrawingTest, DeferredMovesApplyTogether)
{
    CWnd a, b;
    ASSERT_TRUE(a.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), &host, 1));
    ASSERT_TRUE(b.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), &host, 2));
    HDWP batch = ::BeginDeferWindowPos(2);
    // Each call's result replaces the handle, since the batch may be moved to new memory as it
    // grows.
    batch = ::DeferWindowPos(batch, a.m_hWnd, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
    batch = ::DeferWindowPos(batch, b.m_hWnd, nullptr, 30, 5, 20, 20, SWP_NOZORDER);
    CRect r;
    a.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 10);  // nothing moves before the end
    EXPECT_TRUE(::EndDeferWindowPos(batch));
    b.GetWindowRect(&r);
    // Window rectangles are in screen coordinates, while the deferred positions are relative to
    // the parent's client area.
    host.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(30, 5, 50, 25));
    // A null window makes the call fail with a null batch.
    EXPECT_EQ(::DeferWindowPos(::BeginDeferWindowPos(1), nullptr, nullptr, 0, 0, 1, 1, 0), nullptr);
}

TEST_F(DrawingTest, ScrollingMovesThePictureAndPaintsOnlyTheNewStrip)
{
    CWnd graph;
    ASSERT_TRUE(graph.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 100, 50), &host, 1000));
    Pump();
    CRect inner(1, 1, 99, 49);
    graph.ScrollWindow(-3, 0, &inner, nullptr);
    CRect strip(inner.right - 3, inner.top, inner.right, inner.bottom);
    graph.InvalidateRect(&strip, FALSE);
    // The scroll is recorded at once, outside any paint, so it is looked for before the next Pump.
    ASSERT_FALSE(window::DirectDrawing(graph.m_hWnd).empty());
    const DrawOp& scroll = window::DirectDrawing(graph.m_hWnd).back();
    EXPECT_EQ(scroll.kind, DrawKind::Scroll);
    EXPECT_EQ(scroll.dx, -3);
    EXPECT_EQ(scroll.rect, inner);
    Pump();
    // The first entry of a paint is its clip: here the strip 96, 1, 99, 49, not the whole client
    // area.
    EXPECT_EQ(window::LastPaint(graph.m_hWnd).front().rect, strip);
}

TEST_F(DrawingTest, TheAreaAScrollUncoversIsErasedAndPaintedAgain)
{
    Eraser view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 100, 50), &host, 1001));
    Pump();
    const CRect inner(1, 1, 99, 49);
    // The expected rectangle is the part that the moved picture no longer covers. Moving left by 3
    // frees 99 - 3 = 96 to 99 at the right; moving up by 5 frees 49 - 5 = 44 to 49 at the bottom.
    // A shift of 200 exceeds the height of 48, so the whole inner rectangle is freed.
    struct Case {
        int dx, dy;
        CRect painted;
    } cases[] = {
        {-3, 0, CRect(96, 1, 99, 49)},
        {4, 0, CRect(1, 1, 5, 49)},
        {0, -5, CRect(1, 44, 99, 49)},
        {0, 200, inner},  // all of it moved away
    };
    for (const Case& c : cases) {
        view.erased = 0;
        // No separate Invalidate follows: the scroll itself marks the freed area for erasing and
        // painting.
        view.ScrollWindow(c.dx, c.dy, &inner, nullptr);
        Pump();
        EXPECT_EQ(view.erased, 1) << c.dx << "," << c.dy;
        ASSERT_FALSE(window::LastPaint(view.m_hWnd).empty());
        EXPECT_EQ(window::LastPaint(view.m_hWnd).front().rect, c.painted) << c.dx << "," << c.dy;
    }
}

}  // namespace
