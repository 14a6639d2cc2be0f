// The apply-and-test page on Qt's display (offscreen) in each phase: its picture and its layout
// under the real font.
#include "Stageverify/SetupAndTestDlg.h"
#include "Testing/pages/PageHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TRELLAN_PAGE_DISPLAY("setup_and_test_display_test");

class SetupAndTestDisplayTest : public page_test::PageTest {
protected:
    SetupAndTestDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(SetupAndTestDisplayTest, EachPhaseFitsItsFrameAndIsPictured)
{
    UsePlugin("Stageverify");
    UsePackage(page_test::Family::Wren);
    RouterData().SetRouterName("Branch-7");
    ASSERT_EQ(Start("SetupTest\\SetupAndTest"), S_OK);
    auto* page = dynamic_cast<CSetupAndTestDlg*>(Page());
    ASSERT_NE(page, nullptr);
    page->SetFirstWanLabel("Serial0");
    page->SetSecondWanLabel("BRI0");
    page->SetRoutingLabel(6033);
    for (int row : {2, 3, 4})
        page->ShowRow(row, true);
    const struct {
        int phase;
        int seconds;
        const char* name;
    } phases[] = {{1, 150, "setup-and-test-sending"},
                  {2, 95, "setup-and-test-first-wan"},
                  {3, 61, "setup-and-test-second-wan"},
                  {4, 12, "setup-and-test-routing"}};
    for (const auto& p : phases) {
        SCOPED_TRACE(p.name);
        page->BeginPhase(p.phase);
        for (int i = 0; i < 40; ++i)
            page->StepAndShowRemaining(p.seconds);
        Settle();
        const auto problems = CheckLayout(p.name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        EXPECT_FALSE(Screenshot("Stageverify", p.name).empty());
    }
    page->ResetRun(false);
    page->DisplayHelpText(9008, 1, 0);
    Settle();
    const auto stopped = CheckLayout("setup-and-test-timed-out");
    EXPECT_TRUE(stopped.empty()) << window::qt::Describe(stopped);
    EXPECT_FALSE(Screenshot("Stageverify", "setup-and-test-timed-out").empty());
}

}  // namespace
