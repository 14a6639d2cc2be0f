// The monitor's main window around a router's page, and the address the connection dialog takes:
// the window grows until the page fits above the status bar; an incomplete address is refused.
#include "MonitorHarness.h"

#include "Watchcore/MonitorIds.h"
#include "Widgetry/IPEditControl.h"

namespace {

using monitor_test::MonitorTest;

class WindowFitTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        if (HasFatalFailure())
            return;
        Record("Branch", 2301);
        Record("Depot", 2302);
        ASSERT_EQ(StartMonitor(), S_OK);
    }
    int Routers()
    {
        int count = 0;
        Host()->GetNumberOfRouters(&count);
        return count;
    }
};

TEST_F(WindowFitTest, TheMainWindowGrowsUntilThePageFitsAboveTheStatusBar)
{
    // A router window's largest page with its strip, as a maximized router window asks.
    const SIZE needed{700, 520};
    Frame()->SendMessage(WM_MON_FIT_PAGE, reinterpret_cast<WPARAM>(&needed), 0);
    CRect area, status, frame;
    ::GetClientRect(Frame()->m_hWndMDIClient, &area);
    EXPECT_GE(area.Width(), needed.cx);
    EXPECT_GE(area.Height(), needed.cy);
    // The client area ends where the status bar begins.
    ::GetClientRect(Frame()->m_hWndMDIClient, &area);
    ::ClientToScreen(Frame()->m_hWndMDIClient, reinterpret_cast<POINT*>(&area.right));
    CWnd* bar = Frame()->GetMessageBar();
    ASSERT_NE(bar, nullptr);
    bar->GetWindowRect(&status);
    EXPECT_LE(area.bottom, status.top);
    // Still on the screen.
    Frame()->GetWindowRect(&frame);
    EXPECT_GE(frame.left, 0);
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(frame.bottom, ::GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(WindowFitTest, AnIncompleteAddressIsRefusedAndNothingIsStored)
{
    for (const char* address : {"127.0..", "127.0.0", "10.300.1.1", "0.1.2.3"}) {
        SCOPED_TRACE(address);
        m_headless->ClearRecords();
        m_headless->PushModalScript([address](CDialog& d) {
            window::ScriptedUser u(&d);
            SetText(d, 3282, "Annex");
            u.Check(3284);
            static_cast<CIPEditControl*>(d.GetDlgItem(3281))->SetIP(address);
            u.Click(IDOK);
        });
        Frame()->SendMessage(WM_COMMAND, ID_MON_NEW_ROUTER, 0);
        ASSERT_EQ(m_headless->messageBoxes.size(), 1u);
        EXPECT_EQ(m_headless->messageBoxes[0].text, "Invalid Telnet Address");
        EXPECT_EQ(Routers(), 2);
    }
}

}  // namespace
