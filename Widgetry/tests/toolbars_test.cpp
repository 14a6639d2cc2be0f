// The tool bar (cells, text size, scroll buttons, hover frame, click versus drag, selection) and
// the header tab (header geometry, selection by click, its empty look).
#include "Widgetry/FrameMessages.h"
#include "Widgetry/HeaderTab.h"
#include "Widgetry/ToolCtrl.h"
#include "WidgetryTest.h"

namespace {

using window::DrawKind;
using window::DrawOp;

// Runs the tool bar and the header tab inside a host dialog with scripted mouse input, then checks
// their geometry, selection and recorded drawing. The bar reports a click to its parent as
// WM_TOOL_ITEMCLICK, which ToolHost collects, and leaves it to the parent to call SetCurSel.
// LastPaint holds what a repaint drew, so Pump runs first; the hover frame is looked up in
// DirectDrawing instead. The header tab takes over the windows given to it and shows the selected
// one between its headers.
class ToolHost : public CDialog {
public:
    std::vector<int> clicked;

protected:
    afx_msg LRESULT OnToolClick(WPARAM wParam, LPARAM)
    {
        // wParam carries the index of the clicked item; the vector keeps the clicks in order, so a
        // repeated click would show up as well.
        clicked.push_back(static_cast<int>(wParam));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ToolHost, CDialog)
    ON_MESSAGE(WM_TOOL_ITEMCLICK, OnToolClick)
END_MESSAGE_MAP()

class ToolbarsTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        ASSERT_TRUE(CreatePage(host, 3003, nullptr));
        host.ShowWindow(SW_SHOW);
        user.SetRoot(&host);
    }
    void TearDown() override
    {
        host.DestroyWindow();
        WidgetryTest::TearDown();
    }
    // Tests the button's own style bit, so a hidden parent does not change the answer as it would
    // with IsWindowVisible.
    static bool Shown(CWnd& w) { return (w.GetStyle() & WS_VISIBLE) != 0; }
    // At most four items, the number of names. A failed ASSERT here leaves just this helper; the
    // calling test runs on.
    void Make(CToolCtrl& bar, CRect r, int items)
    {
        ASSERT_TRUE(bar.Create(r, &host, 700, 1));
        const char* names[] = {"Status", "Usage", "Calls", "Support"};
        for (int i = 0; i < items; ++i)
            ASSERT_EQ(bar.InsertItem(i, names[i], -1), i);
        bar.ShowWindow(SW_SHOW);
        bar.SetLayout(TOOL_LAYOUT_AUTO);
    }

    ToolHost host;
    window::ScriptedUser user;
};

TEST_F(ToolbarsTest, TheSelectedCaptionIsWhiteOnTheActiveCaptionColour)
{
    CToolCtrl bar;
    Make(bar, CRect(10, 10, 90, 300), 2);
    bar.SetTextColor(RGB(0, 0, 0));  // as the monitor's router list has it
    bar.SetCurSel(1);
    Pump();
    // 1 is neither of the expected colours, so a caption that was not painted at all fails the
    // checks below.
    COLORREF selected = 1, other = 1;
    for (const DrawOp& op : window::LastPaint(bar.m_hWnd)) {
        if (op.kind != DrawKind::Text)
            continue;
        if (op.text == "Usage") {
            selected = op.color;
            EXPECT_EQ(op.fill, ::GetSysColor(COLOR_ACTIVECAPTION));
        } else if (op.text == "Status") {
            other = op.color;
        }
    }
    EXPECT_EQ(selected, ::GetSysColor(COLOR_CAPTIONTEXT));
    EXPECT_EQ(other, RGB(0, 0, 0));
}

TEST_F(ToolbarsTest, ScrollButtonsShowWhenTheItemsDoNotFit)
{
    CToolCtrl bar;
    Make(bar, CRect(0, 0, 60, 100), 4);
    CRect cell;
    bar.GetItemRect(0, cell);
    // Makes sure the test has its starting condition: four cells with a gap of 6 each must be
    // higher than the 100 pixels of the bar.
    ASSERT_GT((cell.Height() + 6) * 4, 100);
    EXPECT_TRUE(Shown(bar.DownButton()));
    EXPECT_FALSE(Shown(bar.UpButton()));
    EXPECT_TRUE(user.Click(CToolCtrl::kDownButtonId));
    EXPECT_EQ(bar.GetFirstVisible(), 1);
    EXPECT_TRUE(Shown(bar.UpButton()));
    bar.GetItemRect(0, cell);
    EXPECT_TRUE(cell.IsRectEmpty());  // before the first visible item
    EXPECT_TRUE(user.DoubleClick(CToolCtrl::kUpButtonId));
    EXPECT_EQ(bar.GetFirstVisible(), 0);  // two presses, the first stops at 0
    user.Click(CToolCtrl::kDownButtonId);
    // Room for all: back to the first item, no buttons.
    bar.MoveWindow(0, 0, 60, 400);
    EXPECT_EQ(bar.GetFirstVisible(), 0);
    EXPECT_FALSE(Shown(bar.UpButton()));
    EXPECT_FALSE(Shown(bar.DownButton()));
    const int cx = ::GetSystemMetrics(SM_CXHSCROLL), cy = ::GetSystemMetrics(SM_CYHSCROLL);
    CRect down;
    bar.DownButton().GetWindowRect(&down);
    bar.ScreenToClient(&down);
    // The button stands one and a half scroll bar sizes in from the right and bottom edges. With a
    // size of 16 that is 60 - 16 - 8 = 36 from the left.
    EXPECT_EQ(down.TopLeft(), CPoint(60 - cx - cx / 2, 400 - cy - cy / 2));
}

TEST_F(ToolbarsTest, APressAndReleaseWithoutMovingIsAClick)
{
    CToolCtrl bar;
    Make(bar, CRect(0, 0, 300, 80), 3);
    CRect cell;
    bar.GetItemRect(1, cell);
    // The left margin is 2, and a cell is as wide as the text but at least 32, plus 1. A text
    // width of 35 puts the second cell at 2 + 35 + 1 = 38.
    EXPECT_EQ(cell.left, 2 + std::max<int>(bar.GetTextSize().cx, 32) + 1);
    const CPoint at(cell.left + cell.Width() / 2, cell.top + 10);
    EXPECT_TRUE(user.Click(&bar, at));
    EXPECT_EQ(host.clicked, (std::vector<int>{1}));
    // A move between press and release: no click.
    const LPARAM p = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, p);
    // The move goes to the same point as the press: the message itself cancels the click, not the
    // distance.
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, p);
    bar.SendMessage(WM_LBUTTONUP, 0, p);
    EXPECT_EQ(host.clicked, (std::vector<int>{1}));
    // The parent answers with the selection: highlighted and framed.
    bar.SetCurSel(1);
    Pump();
    bool highlight = false, focus = false;
    for (const DrawOp& op : window::LastPaint(bar.m_hWnd)) {
        highlight = highlight || (op.kind == DrawKind::FillRect && op.fill == ::GetSysColor(COLOR_ACTIVECAPTION));
        focus = focus || op.kind == DrawKind::FocusRect;
    }
    EXPECT_TRUE(highlight);
    EXPECT_TRUE(focus);
}

TEST_F(ToolbarsTest, TheHoverFrameFollowsTheMouseAndGoesWhenItLeaves)
{
    CToolCtrl bar;
    Make(bar, CRect(0, 0, 300, 80), 3);
    CRect cell;
    bar.GetItemRect(0, cell);
    const CPoint on(cell.left + cell.Width() / 2, cell.top + 10);
    Pump();
    user.Hover(&bar, on);
    EXPECT_EQ(bar.GetHoverItem(), 0);
    // Guards the back() below, which must not be called on an empty list.
    ASSERT_FALSE(window::DirectDrawing(bar.m_hWnd).empty());
    const DrawOp frame = window::DirectDrawing(bar.m_hWnd).back();
    EXPECT_EQ(frame.kind, DrawKind::Edge3d);
    EXPECT_EQ(frame.color, RGB(192, 192, 192));  // raised: light at top and left
    // The text width of 35 plus 1, the same step that separates one cell from the next.
    EXPECT_EQ(frame.rect.Width(), 36);
    // Off the items inside the bar: gone at once.
    user.Hover(&bar, CPoint(290, 70));
    // Three cells of 36 starting at 2 end at 110, so x = 290 is inside the bar but past the last
    // item.
    EXPECT_EQ(bar.GetHoverItem(), -1);
    // Out of the bar straight from an item: gone at the next tick.
    user.Hover(&bar, on);
    ::SetCursorPos(5000, 5000);
    // Moving the cursor this far sends the bar no mouse message, so the frame can go away just by
    // a timer that looks at the cursor position.
    RunFor(1000);
    EXPECT_EQ(bar.GetHoverItem(), -1);
}

TEST_F(ToolbarsTest, TheTextSizeOfANarrowerLaterCaptionWins)
{
    CToolCtrl bar;
    ASSERT_TRUE(bar.Create(CRect(0, 0, 300, 80), &host, 700, 1));
    bar.InsertItem(0, "Status", -1);
    EXPECT_EQ(bar.GetTextSize().cx, 6 * 7);
    bar.InsertItem(1, "Usage", -1);
    // The size is that of the caption inserted last, not the largest: 5 letters of 7 pixels
    // replace the 42 of "Status".
    EXPECT_EQ(bar.GetTextSize(), CSize(5 * 7, 16));
    EXPECT_EQ(bar.InsertItem(5, "x", -1), -1);
    EXPECT_FALSE(bar.DeleteItem(2));
    EXPECT_TRUE(bar.SetItemData(1, 42));
    EXPECT_EQ(bar.GetItemData(1), 42);
    // A wrong index gives 0, the same value as an item whose data is 0.
    EXPECT_EQ(bar.GetItemData(7), 0);
    // SetLayout returns the layout it replaces, here the one a new bar starts with.
    EXPECT_EQ(bar.SetLayout(TOOL_LAYOUT_VERTICAL), TOOL_LAYOUT_AUTO);
    CRect cell;
    bar.GetItemRect(1, cell);
    // Margin 6, a first cell of text height 16 plus 35, and a gap of 6 put the second item at 63.
    EXPECT_EQ(cell.top, 6 + (16 + 35) + 6);
}

TEST_F(ToolbarsTest, HeaderTabKeepsTheSelectedWindowBetweenTheHeaders)
{
    CHeaderTab tabs;
    ASSERT_TRUE(tabs.Create(CRect(0, 0, 200, 150), &host, 710, 1));
    tabs.ShowWindow(SW_SHOW);
    CStatic pages[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pages[i].Create("page", WS_CHILD, CRect(0, 0, 10, 10), &host, 720 + i));
        EXPECT_EQ(tabs.InsertItem(i, ("Router " + std::to_string(i + 1)).c_str(), &pages[i]), i);
        // InsertItem makes the tab the parent of a page that was created under the host.
        EXPECT_EQ(pages[i].GetParent(), &tabs);
    }
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // SelectItem returns the previous selection, so the first call gives 0 and the repeated one 1.
    // An index out of range gives -1 and leaves page 1 selected.
    EXPECT_EQ(tabs.SelectItem(1), 0);
    EXPECT_EQ(tabs.SelectItem(1), 1);
    EXPECT_EQ(tabs.SelectItem(3), -1);
    Pump();
    // A header is its text height plus 6, so 13 + 6 = 19. In a client area of 200 by 150, headers
    // 0 and 1 start at 2 and 21, header 2 at 149 - 19 = 130, and the page gets the rows from 40 to
    // 130.
    const int h = tabs.GetHeaderHeight() + 6;
    EXPECT_EQ(tabs.GetHeaderHeight(), 13);  // the 8-point font's text height
    CRect client;
    tabs.GetClientRect(&client);
    const int bottom = client.Height() - 1;
    EXPECT_EQ(tabs.GetItemRect(0).top, 2);
    EXPECT_EQ(tabs.GetItemRect(1).top, 2 + h);
    EXPECT_EQ(tabs.GetItemRect(2).top, bottom - h);
    CRect shown;
    pages[1].GetWindowRect(&shown);
    tabs.ScreenToClient(&shown);
    EXPECT_EQ(shown, CRect(2, 2 + 2 * h, client.Width() - 1, bottom - h));
    EXPECT_TRUE(pages[1].IsWindowVisible());

    // A click on header 3 moves it up under header 2 and shows its window.
    const CRect third = tabs.GetItemRect(2);
    user.Click(&tabs, third.CenterPoint());
    EXPECT_EQ(tabs.GetCurSel(), 2);
    // With the last item selected all headers stand at the top: 2 + 2 * 19 = 40.
    EXPECT_EQ(tabs.GetItemRect(2).top, 2 + 2 * h);
    EXPECT_FALSE(pages[1].IsWindowVisible());
    EXPECT_TRUE(pages[2].IsWindowVisible());
}

TEST_F(ToolbarsTest, AnEmptyHeaderTabPaintsTheWindowColour)
{
    CHeaderTab tabs;
    ASSERT_TRUE(tabs.Create(CRect(0, 0, 200, 150), &host, 710, 1));
    tabs.ShowWindow(SW_SHOW);
    Pump();
    // The variable hides the namespace of the same name, but window:: below still compiles,
    // because a name before :: is looked up among namespaces and types.
    bool window = false;
    for (const DrawOp& op : window::LastPaint(tabs.m_hWnd))
        window = window || (op.kind == DrawKind::FillRect && op.fill == ::GetSysColor(COLOR_WINDOW) &&
                            op.rect == CRect(2, 2, 199, 149));
    EXPECT_TRUE(window);
}

}  // namespace
