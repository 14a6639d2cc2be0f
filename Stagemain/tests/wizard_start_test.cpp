// The wizard's start in the real host: the first folder and pages, the welcome page, the router
// selection page and the hand-over to the family setup root.
#include "Stagemain/tests/StagemainHarness.h"

#include "Stagemain/SelectRouterState.h"
#include "Stagemain/SplashState.h"

namespace {

using stagemain_test::kBoth;
using stagemain_test::kHeron;
using stagemain_test::kWren;

class WizardStartTest : public stagemain_test::StagemainTest {};

TEST_F(WizardStartTest, ANewWizardShowsTheWelcomePageInTheFrameUnderFindAndConnect)
{
    Packages(kBoth);
    ASSERT_EQ(StartHost(), S_OK);
    EXPECT_EQ(Tree(), "CommonSuperState\n  SplashState\n  SelectRouterState\n");
    EXPECT_EQ(Current(), "SplashState");
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_EQ(Title(), "Welcome");
    EXPECT_TRUE(Page()->IsWindowVisible());
}

}  // namespace
