// The save-a-copy page on Qt's display (offscreen): its picture and its layout under the real
// font, with each package.
#include "Stageverify/SaveToFileDlg.h"
#include "Testing/pages/PageHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Takes the save page through both packages in one test and checks its layout twice for each:
// first with a copy asked for and a name typed, then with the name marked and a help text shown.
// Both states also leave a screenshot, named after the case. CheckLayout returns a list of
// problems, so an empty list is a pass and Describe puts the rest into the failure message.
TRELLAN_PAGE_DISPLAY("save_to_file_display_test");

class SaveToFileDisplayTest : public page_test::PageTest {
protected:
    SaveToFileDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(SaveToFileDisplayTest, ThePageFitsItsFrameAndIsPictured)
{
    const struct {
        page_test::Family family;
        const char* name;
    } cases[] = {{page_test::Family::Wren, "save-to-file-wren"}, {page_test::Family::Heron, "save-to-file-heron"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePlugin("Stageverify");
        UsePackage(c.family);
        RouterData().SetRouterName("Branch-7");
        ASSERT_EQ(Start("SetupTest\\SaveToFile"), S_OK);
        ASSERT_NE(Page(), nullptr);
        User().Click(CSaveToFileDlg::kMakeCopy);
        Page()->GetDlgItem(CSaveToFileDlg::kFileName)->SetWindowText("Copies/branch-7.cfg");
        Settle();
        const auto problems = CheckLayout(std::string(c.name) + "#3802");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stageverify", c.name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        // The refused look is set on the page directly, without Next, so no failing save is needed
        // to measure the marker and the help text.
        Page()->SetErrorIndicator(CSaveToFileDlg::kFileName, 1);
        Page()->DisplayHelpText(9026, 1, 0);
        const auto marked = CheckLayout(std::string(c.name) + "#3802 refused");
        EXPECT_TRUE(marked.empty()) << window::qt::Describe(marked);
        EXPECT_FALSE(Screenshot("Stageverify", std::string(c.name) + "-refused").empty());
        // The fixture is rebuilt by hand so that the next package starts on a fresh page. The loop
        // ends on SetUp because the test framework calls TearDown once more after the body.
        TearDown();
        SetUp();
    }
}

}  // namespace
