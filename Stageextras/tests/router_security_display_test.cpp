// The router security page on Qt's display (offscreen): its picture and its layout under the real
// font, with each package.
#include "Stageextras/RouterSecurityDlg.h"
#include "Testing/pages/PageHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TRELLAN_PAGE_DISPLAY("router_security_display_test");

class RouterSecurityDisplayTest : public page_test::PageTest {
protected:
    RouterSecurityDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(RouterSecurityDisplayTest, ThePageFitsItsFrameAndIsPictured)
{
    const struct {
        page_test::Family family;
        const char* name;
    } cases[] = {{page_test::Family::Wren, "router-security-wren"}, {page_test::Family::Heron, "router-security-heron"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePlugin("Stageextras");
        UsePackage(c.family);
        RouterData().SetRouterName("Branch-1");
        RouterData().SetPassword("Secret1");
        RouterData().SetEnablePassword("Enable1");
        // The package and router values are set before Start, so the page opens with its fields
        // filled and both the layout check and the picture cover them with text.
        ASSERT_EQ(Start("SetupMisc\\RouterSecurity"), S_OK);
        ASSERT_NE(Page(), nullptr);
        const auto problems = CheckLayout(std::string(c.name) + "#3701");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stageextras", c.name);
        ASSERT_FALSE(shot.empty());
        // file_size throws for a path that does not exist, so a missing picture fails the test
        // just as an empty one does.
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        // gtest calls SetUp before the body and TearDown after it, so this pair gives the next
        // package a fresh fixture and leaves the last one for gtest to end.
        TearDown();
        SetUp();
    }
}

}  // namespace
