// The connection test pop-up on Qt's display (offscreen): pictured in its phases.
#include "Stagewide/TestingConnDlg.h"
#include "Stagewide/TestingConnPState.h"
#include "Testing/pages/LabelPicture.h"
#include "Platform/Clock.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>

namespace {

TRELLAN_PAGE_DISPLAY("testing_conn_display_test");

class TestingConnDisplayTest : public page_test::PageTest {
protected:
    TestingConnDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(TestingConnDisplayTest, ThePopupIsPicturedInItsPhases)
{
    UsePlugin("Stagewide");
    UsePackage(page_test::Family::Wren);
    Start("PageHarness\\End");  // the frame alone
    ASSERT_NE(Frame(), nullptr);
    CTestingConnDlg dialog(Frame());
    ASSERT_TRUE(dialog.Create(CTestingConnDlg::IDD, Frame()));
    ASSERT_EQ(dialog.Start(CTestingConnPState::kBudget, 1), S_OK);
    ASSERT_EQ(dialog.SetAnimation(0), S_OK);
    Frame()->PopUpWindow(&dialog);
    const std::string folder = std::string(TRELLAN_BIN_DIR) + "/../screenshots/Stagewide";
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        UINT status;
        int ticks;
    } phases[] = {
        {"testing-setting-up", 4530, 15},
        {"testing-verifying-ppp", 4537, 20},
        {"testing-verifying-password", 4539, 15},
    };
    for (const auto& p : phases) {
        SCOPED_TRACE(p.name);
        dialog.SetStatusText(p.status);
        for (int i = 0; i < p.ticks; ++i)
            dialog.Tick();
        Settle();
        QWidget* widget = window::qt::Current()->WidgetOf(dialog.m_hWnd);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->grab().toImage().save(QString::fromStdString(folder + "/" + p.name + ".png")));
    }
    dialog.Complete();
    while (dialog.Tick() != S_FALSE) {
    }
    Settle();
    EXPECT_EQ(dialog.Frame(), CTestingConnDlg::kLastFrame + 1);
    QWidget* widget = window::qt::Current()->WidgetOf(dialog.m_hWnd);
    EXPECT_TRUE(widget->grab().toImage().save(QString::fromStdString(folder + "/testing-completed.png")));
    // stopped: "Stopping the test.", the settings put back and no time told, however long it takes
    ASSERT_EQ(dialog.PuttingBack(4553), S_OK);
    for (int i = 0; i < 15; ++i)
        dialog.Tick();
    Settle();
    CString remaining;
    dialog.GetDlgItemText(CTestingConnDlg::kRemaining, remaining);
    EXPECT_EQ(std::string(remaining.Str()), "Putting back the settings the test changed on the router.");
    EXPECT_TRUE(widget->grab().toImage().save(QString::fromStdString(folder + "/testing-stopping.png")));
    dialog.DestroyWindow();
}

// The budget is an upper bound, not a forecast: the countdown says so until the test ends, and it
// tells the time really left however late the ticks come.
TEST_F(TestingConnDisplayTest, TheCountdownSaysItIsTheLongestTheTestMayTake)
{
    UsePlugin("Stagewide");
    UsePackage(page_test::Family::Wren);
    Start("PageHarness\\End");
    ASSERT_NE(Frame(), nullptr);
    CTestingConnDlg dialog(Frame());
    ASSERT_TRUE(dialog.Create(CTestingConnDlg::IDD, Frame()));
    auto shown = [&] {
        CString text;
        dialog.GetDlgItemText(CTestingConnDlg::kRemaining, text);
        return std::string(text.Str());
    };
    // waiting for Start, before any test ran, no time is told
    ASSERT_EQ(dialog.WaitForStart(), S_OK);
    EXPECT_EQ(shown(), "");
    // the countdown runs on the program's clock, which the test moves
    auto clock = std::make_shared<platform::ManualClock>(platform::CurrentClock()->MonotonicMs());
    platform::ScopedClock useClock(clock);
    ASSERT_EQ(dialog.Start(CTestingConnPState::kBudget, 1), S_OK);
    EXPECT_EQ(shown(), "Max: 4 Minutes, 0 Seconds Remaining");
    dialog.Tick();  // a tick without time
    EXPECT_EQ(shown(), "Max: 4 Minutes, 0 Seconds Remaining");
    clock->Advance(1000);
    dialog.Tick();
    EXPECT_EQ(shown(), "Max: 3 Minutes, 59 Seconds Remaining");
    clock->Advance(100000);  // the ticks come late: the time really left
    dialog.Tick();
    EXPECT_EQ(shown(), "Max: 2 Minutes, 19 Seconds Remaining");
    dialog.Complete();
    while (dialog.Tick() != S_FALSE) {
    }
    EXPECT_EQ(shown(), "0 Seconds Remaining");
    dialog.DestroyWindow();
}

// A shorter text replaces a longer one whole: the step before "Testing completed." and the time
// left before "0 Seconds Remaining" leave nothing behind.
TEST_F(TestingConnDisplayTest, ANewTextLeavesNothingOfTheOldOne)
{
    UsePlugin("Stagewide");
    UsePackage(page_test::Family::Wren);
    Start("PageHarness\\End");
    ASSERT_NE(Frame(), nullptr);
    CTestingConnDlg dialog(Frame());
    ASSERT_TRUE(dialog.Create(CTestingConnDlg::IDD, Frame()));
    ASSERT_EQ(dialog.Start(CTestingConnPState::kBudget, 1), S_OK);
    Frame()->PopUpWindow(&dialog);
    dialog.SetStatusText(4537);
    CWizardTopic::SetRemainingString(&dialog, nullptr, 70, CTestingConnDlg::kRemaining);
    Settle();
    dialog.Complete();
    while (dialog.Tick() != S_FALSE) {
    }
    Settle();
    for (int id : {CTestingConnDlg::kStatus, CTestingConnDlg::kRemaining})
        EXPECT_TRUE(page_test::ShowsOnlyItsText(dialog, id, [this] { Settle(); }));
    dialog.DestroyWindow();
}

}  // namespace
