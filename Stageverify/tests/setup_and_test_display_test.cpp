// The apply-and-test page on Qt's display (offscreen) in each phase: its picture and its layout
// under the real font.
#include "Stageverify/SetupAndTestDlg.h"
#include "Testing/pages/PageHarness.h"
#include "Window/Controls.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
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

// The picture follows the run in each mode of destinations: every step shows a picture, the
// steps of a phase advance it, and no picture of one phase stands for another, so that the user
// sees which test is under way (also the second line's test to the one destination).
TEST_F(SetupAndTestDisplayTest, ThePictureShowsWhichStepIsUnderWayInEachMode)
{
    UsePlugin("Stageverify");
    UsePackage(page_test::Family::Wren);
    ASSERT_EQ(Start("SetupTest\\SetupAndTest"), S_OK);
    auto* page = dynamic_cast<CSetupAndTestDlg*>(Page());
    ASSERT_NE(page, nullptr);
    CWnd* picture = page->GetDlgItem(CSetupAndTestDlg::kPicture);
    ASSERT_NE(picture, nullptr) << "the page has no picture";
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        page->ResetRun(true);
        page->SetPictureMode(mode);
        for (int row : {2, 3, 4})
            page->ShowRow(row, true);
        const UINT waiting = page->ShownBitmap();
        std::map<int, std::set<UINT>> shown;  // phase -> its pictures
        for (int phase : {1, 2, 3, 4}) {
            page->BeginPhase(phase);
            for (int seconds = phase == 3 ? 120 : 180; seconds > 0; --seconds) {
                page->StepAndShowRemaining(seconds);
                ASSERT_NE(picture->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "phase " << phase;
                shown[phase].insert(page->ShownBitmap());
            }
        }
        page->ShowCompleted();
        const UINT done = page->ShownBitmap();
        EXPECT_NE(waiting, 0u);
        EXPECT_NE(done, 0u);
        for (int phase : {1, 2, 4})
            EXPECT_GT(shown[phase].size(), 1u) << "phase " << phase << " does not advance";
        for (const auto& [a, pictures] : shown) {
            EXPECT_FALSE(pictures.count(waiting) || pictures.count(done)) << "phase " << a;
            for (const auto& [b, others] : shown)
                for (UINT id : pictures)
                    EXPECT_TRUE(a == b || !others.count(id)) << "phases " << a << " and " << b << " share " << id;
        }
    }
}

}  // namespace
