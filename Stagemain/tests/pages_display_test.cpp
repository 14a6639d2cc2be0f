// The welcome and router selection pages on Qt's display (offscreen), in the frame: their
// pictures and their layout under the real font.
#include "Stagemain/SelectRouterState.h"
#include "Testing/pages/PageHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TRELLAN_PAGE_DISPLAY("pages_display_test");

class StagemainDisplayTest : public page_test::PageTest {
protected:
    StagemainDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(StagemainDisplayTest, TheWelcomeAndRouterSelectionPagesFitTheFrameAndArePictured)
{
    const struct {
        const char* state;
        const char* name;
        const char* title;
    } pages[] = {{"SplashState", "welcome", "Welcome"},
                 {"SelectRouterState", "router-selection", "Router or File Selection"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        // Every pass gets a fresh harness, so plugin, package and page of one picture do not reach
        // the next.
        UsePlugin("Stagemain");
        UsePackage(page_test::Family::Heron);
        ASSERT_EQ(Start(p.state), S_OK);
        ASSERT_NE(Page(), nullptr);
        CString title;
        Page()->GetTitle(title);
        EXPECT_EQ(title, p.title);
        const auto problems = CheckLayout(p.name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stagemain", p.name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        // gtest runs SetUp and TearDown once around the whole test body, so the loop does it by
        // hand between pages. The SetUp after the last page pairs with the TearDown gtest runs at
        // the end; leaving either out would start a page on the earlier one's host.
        TearDown();
        SetUp();
    }
}

}  // namespace
